// What only the policy and lump-sum programs do around the core: read the
// individual filter at start-up, print the travel-cost table and print the
// policy report. Their driver supplies the functions; the core calls them at
// fixed points outside the row loop, in the builds whose switches ask for it.
#pragma once

#include <cstdint>

#include "model/scenario.h"
#include "model/transforms.h"

struct ScenarioHooks {
    // Fills IND_FILTER_arr from the file; false after printing the fault.
    bool (*load_individual_filter)(const char* file_name);
    // The travel-cost table of the travel-cost subsidy (the scaled matrix).
    void (*print_travel_cost_table)(const Transforms& tr);
    // The policy cost and the table of average maximum utility.
    void (*report)(const ScenarioAccumulators& acc, uint32_t simulation_type);
};
