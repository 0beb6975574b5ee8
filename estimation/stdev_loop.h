// The loop of the standard-error program: one evaluation per parameter, with
// that parameter moved by dx times its absolute value and put back after.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstring>

#include "model/output_checks.h"
#include "model/parameters.h"

// evaluate(parameter_vector) runs one evaluation and returns its result.
template <class Evaluate>
void stdev_loop(float parameter_vector[kParameters], float dx, Evaluate&& evaluate) {
    for (unsigned short j = 0; j < kParameters; ++j) {
        const float old = parameter_vector[j];
        const float step = std::fabs(old) * dx;
        parameter_vector[j] = old + step;
        const double L = evaluate(parameter_vector);
        std::memcpy(&parameter_vector[j], &old, sizeof old);  // bit for bit
        std::printf("done stdev calculation for x[%hu] = %f + %f likelihood = %f\n", j,
                    static_cast<double>(old), static_cast<double>(step), L);
        flush_standard_output();
    }
}
