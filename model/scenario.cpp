/*
 * Resets and adds up the policy cost and the per-period utility totals.
 */
#include "model/scenario.h"

void scenario_clear(ScenarioAccumulators& acc) {
    acc.total_cost = 0.0;
    for (int t = 0; t < kMaxPeriods; ++t) {
        acc.utility_sum[t] = 0.0;
        acc.utility_count[t] = 0;
    }
}

void scenario_merge_row(ScenarioAccumulators& acc, int draws, int periods, const float* cost,
                        const float* best) {
    // With 2 draws and 3 periods, six costs are added and utility_count grows by 2 for t = 0 to 2;
    // later periods stay untouched.
    for (int d = 0; d < draws; ++d) {
        for (int t = 0; t < periods; ++t) {
            acc.total_cost += static_cast<double>(cost[d * kMaxPeriods + t]);
            acc.utility_sum[t] += static_cast<double>(best[d * kMaxPeriods + t]);
            acc.utility_count[t] += 1;
        }
    }
}
