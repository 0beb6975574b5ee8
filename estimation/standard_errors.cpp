// Standard-error program: evaluates the model once for each of the 154
// parameters moved by dx percent of its absolute value and writes each
// evaluation's person contributions as one line of the output file.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "model/estimation.h"
#include "model/startup.h"

int main(int argc, char** argv) {
    static StartupState s;
    if (!run_startup(argc, argv, s)) return -1;

    FILE* out = std::fopen(argv[2], "w");
    if (out == nullptr) {
        std::fflush(stdout);
        std::fprintf(stderr, "failed open output file %s\n", argv[2]);
        return -1;
    }
    const float dx = s.dx / 100.0f;
    for (unsigned short j = 0; j < kParameters; ++j) {
        const float old = s.parameter_vector[j];
        const float step = std::fabs(old) * dx;
        s.parameter_vector[j] = old + step;
        const double L = estimation(s.parameter_vector, out);
        std::memcpy(&s.parameter_vector[j], &old, sizeof old);
        std::printf("done stdev calculation for x[%hu] = %f + %f likelihood = %f\n", j,
                    static_cast<double>(old), static_cast<double>(step), L);
        std::fflush(stdout);
    }
    std::fclose(out);
    return 0;
}
