// The maxima of the backward pass as each of its two builds compiles them:
// tests/model/backward_max_scalar.cpp with the flags of the build for any
// x86-64 processor, tests/model/backward_max_avx2.cpp with -mavx2. Each entry
// takes raw values, forms them as the pass does (the values the pass cleans
// where it forms them are cleaned, the padding lane is -inf) and runs the
// pass's own step functions on them.
#pragma once

#include "model/vocabulary.h"

namespace backward_max {

constexpr int kLanes = 8;

// One origin's flow values by destination housing region, before the pass
// forms them: staying UE, the BLUE offers after UE and otherwise, the WHITE
// offers by work region (lanes 0..6; lane 7 is not read).
struct RawFlows {
    float ue[kRegions];
    float bnu[kRegions];
    float bn[kRegions];
    float wnu[kRegions][kLanes];
    float wn[kRegions][kLanes];
};

struct MaxSteps {
    const char* name;
    // The tree over seven work-region lanes.
    float (*max_lanes)(const float (&raw)[kRegions]);
    // The best values of moving after UE and after a job; `ls` is the
    // lump-sum term by destination (the lump-sum layout only).
    void (*best_moves)(const RawFlows& raw, float MC, float& ue, float& emp);
    void (*best_moves_lump_sum)(const RawFlows& raw, float MC, const float (&ls)[kRegions],
                                float& ue, float& emp);
    // Keeping the WHITE job while moving house, per work-region lane, from
    // the staying values [destination][work region].
    void (*keep_white_job)(const float (&wstay)[kRegions][kLanes], float MC,
                           float (&keep)[kLanes]);
    void (*keep_white_job_lump_sum)(const float (&wstay)[kRegions][kLanes], float MC,
                                    const float (&ls)[kRegions], float (&keep)[kLanes]);
};

MaxSteps max_steps_scalar();
// Call only where the processor has AVX2.
MaxSteps max_steps_avx2();

}  // namespace backward_max
