// Standard-error program: evaluates the model once for each of the 154
// parameters moved by dx percent of its absolute value and writes each
// evaluation's person contributions as one line of the output file.
#include <cstdio>

#include "estimation/stdev_loop.h"
#include "model/config.h"
#include "model/estimation.h"
#include "model/startup.h"

static_assert(cfg.command_line_kind == CommandLineKind::dx_form && cfg.with_contribution_line,
              "this driver takes the step dx and writes each evaluation's contributions");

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
    stdev_loop(s.parameter_vector, dx, [out](const float* p) { return estimation(p, out); });
    std::fclose(out);
    return 0;
}
