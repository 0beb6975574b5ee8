// The start-up that every program shares: floating-point mode, start time,
// command line, sample loaders, draw tables, parameter files and the
// initialisation time line.
#pragma once

#include <cstdint>

#include "model/parameters.h"

struct TimeOfDay {
    int64_t seconds;
    int64_t microseconds;
};

TimeOfDay time_of_day();

// The difference in seconds, formed in single precision.
float elapsed_seconds(TimeOfDay start, TimeOfDay end);

// Flush-to-zero and denormals-are-zero for the whole run.
void set_floating_point_mode();

struct StartupState {
    TimeOfDay start;
    float parameter_vector[kParameters];
    DynamicIndexList dynamic_index_list;
    float dx;  // dx form only: the step in percent from the command line
    uint32_t simulation_type;  // policy and lump-sum forms
    float percent;
};

// Runs the shared start-up; returns false after printing the failure (the
// program then exits with status 255).
bool run_startup(int argc, char** argv, StartupState& s);
