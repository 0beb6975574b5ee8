// Likelihood evaluator: evaluates the simulated likelihood once at the
// parameter vector assembled from the parameter files and writes the negative
// log-likelihood into the output file.
#include <cstdio>

#include "model/config.h"
#include "model/estimation.h"
#include "model/output_checks.h"
#include "model/startup.h"

static_assert(cfg.command_line_kind == CommandLineKind::tag_form && cfg.with_likelihood,
              "this driver prints and writes the likelihood of one evaluation");

int main(int argc, char** argv) {
    static StartupState s;
    if (!run_startup(argc, argv, s)) return checked_exit_status(255);

    const TimeOfDay start = time_of_day();
    const double result = estimation(s.parameter_vector);
    std::printf("estimation = %e, took: %f seconds\n", result,
                static_cast<double>(elapsed_seconds(start, time_of_day())));

    FILE* out = std::fopen(argv[2], "w");
    if (out == nullptr) {
        flush_standard_output();
        // Fixed message text, "failed open" included (see messages.h).
        std::fprintf(stderr, "failed open output file %s\n", argv[2]);
        return checked_exit_status(255);
    }
    // Unbuffered, one write: a result that does not fit is cut back off, so
    // the file is left empty (unless the cut-back fails too); the status is
    // 255 either way.
    std::setvbuf(out, nullptr, _IONBF, 0);
    char text[64];
    const int length = std::snprintf(text, sizeof text, "%e\n", result);
    const int error = write_whole_lines(out, text, static_cast<size_t>(length));
    if (!close_output_file(out, argv[2], error)) return checked_exit_status(255);
    return checked_exit_status(0);
}
