// The start-up that every program shares: the file-size signal ignored,
// floating-point mode, start time, command line, sample loaders, draw
// tables, parameter files and the initialisation time line.
#pragma once

#include <cstdint>

#include "model/parameters.h"
#include "model/platform.h"

struct ScenarioHooks;

struct StartupState {
    TimeOfDay start;
    float parameter_vector[kParameters];
    DynamicIndexList dynamic_index_list;
    float dx;  // dx form only: the step in percent from the command line
    uint32_t simulation_type;  // policy and lump-sum forms
    float percent;
};

// Runs the shared start-up; returns false after printing the failure (the
// program then exits with status 255). The policy programs pass their hooks
// (the individual filter); the others pass none.
bool run_startup(int argc, char** argv, StartupState& s, const ScenarioHooks* hooks = nullptr);
