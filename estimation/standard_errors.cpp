// Standard-error program: evaluates the model once for each of the 154
// parameters moved by dx percent of its absolute value and writes each
// evaluation's person contributions as one line of the output file.
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "estimation/stdev_loop.h"
#include "model/config.h"
#include "model/estimation.h"
#include "model/output_checks.h"
#include "model/startup.h"

static_assert(cfg.command_line_kind == CommandLineKind::dx_form && cfg.with_contribution_line,
              "this driver takes the step dx and writes each evaluation's contributions");

int main(int argc, char** argv) {
    static StartupState s;
    if (!run_startup(argc, argv, s)) return checked_exit_status(255);

    FILE* out = std::fopen(argv[2], "w");
    if (out == nullptr) {
        flush_standard_output();
        // Fixed message text, "failed open" included (see messages.h).
        std::fprintf(stderr, "failed open output file %s\n", argv[2]);
        return checked_exit_status(255);
    }
    // Unbuffered: each contribution line goes out in a single write.
    std::setvbuf(out, nullptr, _IONBF, 0);
    const char* const name = argv[2];
    const float dx = s.dx / 100.0f;
    stdev_loop(s.parameter_vector, dx, [out, name](const float* p) {
        const double L = estimation(p, out);
        // A lost line ends the run: the later ones cannot make it whole.
        if (std::ferror(out)) {
            close_output_file(out, name, errno);
            std::exit(checked_exit_status(255));
        }
        return L;
    });
    if (!close_output_file(out, argv[2])) return checked_exit_status(255);
    return checked_exit_status(0);
}
