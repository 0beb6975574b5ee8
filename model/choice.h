// The choice step of a simulated period: choice_scan over the alternatives
// in their fixed order, its tie-break and the same-job flags.
#pragma once

#include <cmath>

#include "model/vocabulary.h"

// The values of one period's alternatives; index [k] is the housing region,
// [k][w] housing region and work region.
struct PeriodValues {
    float ue[7];
    float blue_new_after_ue[7];
    float blue_new[7];
    float blue_stay[7];
    float white_new_after_ue[7][7];
    float white_new[7][7];
    float white_stay[7][7];
};

struct ChoiceResult {
    int code;          // chosen choice code, 7 * q + k (-1 only if every value is -inf)
    float best_value;  // running best after the last pair
    float choice_value[kAlternatives];  // value of the last pair with each code
    // The same-job flags, set only in the last simulated period: the pair
    // that keeps the path's WHITE job (white_code(wp, h)) or BLUE job
    // (blue_code(h)) held the running best right after it was scanned. A
    // path that ends the period WHITE (BLUE) then earns the stayer's wage.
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
