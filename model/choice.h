// The choice step of a simulated period: choice_scan over the alternatives
// in their fixed order, its tie-break and the same-job flags.
#pragma once

#include <cmath>

#include "model/vocabulary.h"

// The values of one period's alternatives; index [k] is the housing region,
// [k][w] housing region and work region.
struct PeriodValues {
    float ue[kRegions];
    float blue_new_after_ue[kRegions];
    float blue_new[kRegions];
    float blue_stay[kRegions];
    float white_new_after_ue[kRegions][kRegions];
    float white_new[kRegions][kRegions];
    float white_stay[kRegions][kRegions];
};

struct ChoiceResult {
    int code;          // chosen choice code, kRegions * q + k (-1 only if every value is -inf)
    float best_value;  // running best after the last pair
    float choice_value[kAlternatives];  // value of the last pair with each code
    // The same-job flags, set only in the last simulated period: right
    // after the pair that keeps the path's WHITE job (white_code(wp, h)) or
    // BLUE job (blue_code(h)) is scanned, the running best carries that
    // pair's code. Only codes are compared, so a flag is also set when an
    // earlier pair with the same code holds the best and the keeping pair
    // does not beat it: the new WHITE offer in the same housing and work
    // region, or the move within the housing region. A path that ends the
    // period WHITE (BLUE) with its flag set earns the stayer's wage.
    bool white_flag;
    bool blue_flag;
};

// previous_occupation: 0 UE, 1 WHITE, 2 BLUE; h and wp: the path's housing
// and work region; first_period: the first period with its own rules;
// last_period: the flags are set only there. Without mobility (infinite
// moving cost) every moving pair is -inf whatever its value, and after a job
// the staying UE pair is not scanned. move_term, where given, is added to the
// value of every moving pair (net of MC) by its destination housing region.
void choice_scan(const PeriodValues& v, int previous_occupation, bool first_period, int h, int wp,
                 float MC, bool last_period, ChoiceResult& out, bool mobility = true,
                 const float* move_term = nullptr);
