// The policy cost and the table of average maximum utility of the policy and
// lump-sum programs.
#pragma once

#include <cstdint>

#include "model/scenario.h"
#include "model/transforms.h"

// The travel-cost table of the travel-cost subsidy (the scaled matrix).
void print_travel_cost_table(const Transforms& tr);

void scenario_report(const ScenarioAccumulators& acc, uint32_t type);
