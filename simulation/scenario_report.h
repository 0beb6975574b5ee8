// The policy cost and the table of average maximum utility of the policy and
// lump-sum programs.
#pragma once

#include <cstdint>

#include "model/transforms.h"

struct ScenarioAccumulators {
    double total_cost;
    double utility_sum[20];
    uint64_t utility_count[20];
};

void scenario_clear(ScenarioAccumulators& acc);

// Adds one row's periods in the order of the simulation: draws ascending,
// periods ascending; cost and best are [d * 20 + t].
void scenario_merge_row(ScenarioAccumulators& acc, int draws, int periods, const float* cost,
                        const float* best);

// The travel-cost table of the travel-cost subsidy (the scaled matrix).
void print_travel_cost_table(const Transforms& tr);

void scenario_report(const ScenarioAccumulators& acc, uint32_t type);
