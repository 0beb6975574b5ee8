// The entries of backward_max_steps.h, compiled in the unit that includes
// this header (one per build of the pass). Include it in exactly those two
// units: backward_pass.h gives everything internal linkage, so each keeps
// the code of its own flags.
#pragma once

#include <algorithm>
#include <iterator>

#include "model/backward_pass.h"
#include "tests/model/backward_max_steps.h"

namespace {

using backward_max::MaxSteps;
using backward_max::RawFlows;
static_assert(backward_max::kLanes == kLanes);

// The flows as the pass forms them: every offer value read through not_nan,
// the padding lane closed; staying UE as it is.
struct Formed {
    float ue[kRegions];
    NotNan bnu[kRegions], bn[kRegions];
    alignas(32) NotNan wnu[kRegions][kLanes];
    alignas(32) NotNan wn[kRegions][kLanes];
};

void form(const RawFlows& raw, Formed& f) {
    for (int r = 0; r < kRegions; ++r) {
        f.ue[r] = raw.ue[r];
        f.bnu[r] = not_nan(raw.bnu[r]);
        f.bn[r] = not_nan(raw.bn[r]);
        for (int w = 0; w < kRegions; ++w) {
            f.wnu[r][w] = not_nan(raw.wnu[r][w]);
            f.wn[r][w] = not_nan(raw.wn[r][w]);
        }
        f.wnu[r][kPadLane] = kClosed;
        f.wn[r][kPadLane] = kClosed;
    }
}

float formed_max_lanes(const float (&raw)[kRegions]) {
    alignas(32) NotNan v[kLanes];
    for (int w = 0; w < kRegions; ++w) v[w] = not_nan(raw[w]);
    v[kPadLane] = kClosed;
    return max_lanes(v);
}

void formed_best_moves(const RawFlows& raw, float MC, float& ue, float& emp) {
    Formed f;
    form(raw, f);
    NotNan bmv_ue, bmv_emp;
    best_moves(f.ue, f.bnu, f.bn, f.wnu, f.wn, MC, bmv_ue, bmv_emp);
    ue = bmv_ue;
    emp = bmv_emp;
}

void formed_best_moves_lump_sum(const RawFlows& raw, float MC, const float (&ls)[kRegions],
                                float& ue, float& emp) {
    Formed f;
    form(raw, f);
    NotNan bmv_ue, bmv_emp;
    best_moves_lump_sum(f.ue, f.bnu, f.bn, f.wnu, f.wn, MC, ls, bmv_ue, bmv_emp);
    ue = bmv_ue;
    emp = bmv_emp;
}

// The staying values are sums the pass does not clean; the padding lane
// holds -inf there as in the pass.
void pad(const float (&wstay)[kRegions][kLanes], float (&v)[kRegions][kLanes]) {
    for (int d = 0; d < kRegions; ++d)
        for (int w = 0; w < kLanes; ++w) v[d][w] = w == kPadLane ? kNegInf : wstay[d][w];
}

void formed_keep(const float (&wstay)[kRegions][kLanes], float MC, float (&keep)[kLanes]) {
    alignas(32) float v[kRegions][kLanes];
    pad(wstay, v);
    NotNan kept[kLanes];
    keep_white_job(v, MC, kept);
    std::copy(std::begin(kept), std::end(kept), keep);
}

void formed_keep_lump_sum(const float (&wstay)[kRegions][kLanes], float MC,
                          const float (&ls)[kRegions], float (&keep)[kLanes]) {
    alignas(32) float v[kRegions][kLanes];
    pad(wstay, v);
    NotNan kept[kLanes];
    keep_white_job_lump_sum(v, MC, ls, kept);
    std::copy(std::begin(kept), std::end(kept), keep);
}

MaxSteps make_max_steps(const char* name) {
    return {name,           formed_max_lanes, formed_best_moves, formed_best_moves_lump_sum,
            formed_keep,    formed_keep_lump_sum};
}

}  // namespace
