// The simulation type and subsidy fraction of one call of estimation in the
// policy and lump-sum programs, with the factors derived from them, and the
// policy cost and utility totals that a run under them adds up.
#pragma once

#include <cstdint>

#include "model/vocabulary.h"

enum SimulationType : uint32_t {
    type_none = 0,
    type_rent = 1,
    type_wage = 2,
    type_travel_cost = 3,
    type_lump_sum = 4,
    type_future_interest = 5,
    type_married_only = 6,
};

// Scenario{} is the programs without simulation type (type none, f = 0).
struct Scenario {
    uint32_t type;
    float fraction;     // subsidy_fraction f, 0..1
    float one_minus_f;  // rent and travel-cost factor
    float one_plus_f;   // wage factor
    float six_f;        // kMonthsPerPeriod x f
};

inline Scenario make_scenario(uint32_t type, float fraction) {
    Scenario s{};
    s.type = type;
    s.fraction = fraction;
    s.one_minus_f = 1.0f - fraction;
    s.one_plus_f = 1.0f + fraction;
    s.six_f = kMonthsPerPeriod * fraction;
    return s;
}

// Regions 4 and 5 (printed 5 and 6).
inline bool is_target_region(int r) { return (r & ~1) == 4; }

// Work regions whose travel costs the travel-cost subsidy pays: 1, 2, 4, 5.
inline bool is_subsidised_column(int w) { return w == 1 || w == 2 || w == 4 || w == 5; }

struct ScenarioAccumulators {
    double total_cost;
    double utility_sum[kMaxPeriods];
    uint64_t utility_count[kMaxPeriods];
};

void scenario_clear(ScenarioAccumulators& acc);

// Adds one row's periods in the order of the simulation: draws ascending,
// periods ascending; cost and best are [d * kMaxPeriods + t].
void scenario_merge_row(ScenarioAccumulators& acc, int draws, int periods, const float* cost,
                        const float* best);
