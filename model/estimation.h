// estimation: one evaluation of the model at a parameter vector.
#pragma once

#include <cstdint>
#include <cstdio>

#include "model/parameters.h"

struct ScenarioHooks;

// Runs every phase over the 2091 rows and returns the negative simulated
// log-likelihood. contribution_file receives the contribution line in the
// builds that write one (it may be null otherwise).
double estimation(const float parameter_vector[kParameters], FILE* contribution_file = nullptr);

// The policy and lump-sum programs: one simulation under a simulation type
// and subsidy fraction, printing through their hooks; the result is not
// defined (no likelihood).
double estimation(const float parameter_vector[kParameters], uint32_t simulation_type,
                  float subsidy_fraction, const ScenarioHooks& hooks);

// Number of workers the row loop uses (the processors the process may use,
// or OMP_NUM_THREADS).
int estimation_threads();
