#include "model/startup.h"

#include <sys/time.h>
#include <xmmintrin.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "model/config.h"
#include "model/draw_tables.h"
#include "model/sample.h"

TimeOfDay time_of_day() {
    timeval tv;
    gettimeofday(&tv, nullptr);
    return {static_cast<int64_t>(tv.tv_sec), static_cast<int64_t>(tv.tv_usec)};
}

float elapsed_seconds(TimeOfDay start, TimeOfDay end) {
    const float seconds = static_cast<float>(end.seconds - start.seconds);
    const float micro = static_cast<float>(end.microseconds - start.microseconds);
    return seconds + micro / 1000000.0f;
}

void set_floating_point_mode() {
    // MXCSR bit 15: flush to zero; bit 6: denormals are zero.
    _mm_setcsr(_mm_getcsr() | 0x8040u);
}

namespace {

bool check_command_line(int argc, char** argv, StartupState& s) {
    if constexpr (cfg.command_line_kind == CommandLineKind::tag_form) {
        if (argc < 3) {
            std::fprintf(stderr, "usage: %s <input filename> <output filename> [tag]\n", argv[0]);
            return false;
        }
    } else if constexpr (cfg.command_line_kind == CommandLineKind::dx_form) {
        if (argc < 4) {
            std::fprintf(stderr, "usage: %s <input filename> <output filename> <dx(%%)>\n",
                         argv[0]);
            return false;
        }
        const float dx = static_cast<float>(std::strtod(argv[3], nullptr));
        if (dx == 0.0f || dx > 100.0f || dx < -100.0f || std::isnan(dx)) {
            std::fprintf(stderr, "dx(%%) must be between -100 to 100, and cannot be zero\n");
            return false;
        }
        s.dx = dx;
    }
    return true;
}

}  // namespace

bool run_startup(int argc, char** argv, StartupState& s) {
    set_floating_point_mode();
    s.start = time_of_day();
    if (!check_command_line(argc, argv, s)) return false;

    if (!load_individual_data("ind_data_3.txt")) {
        std::fprintf(stderr, "failed to load individual data from file %s\n", "ind_data_3.txt");
        return false;
    }
    if (!load_wife_education("wife_edu.txt")) {
        std::fprintf(stderr, "failed to load wife education data from file %s\n", "wife_edu.txt");
        return false;
    }
    if (!load_moments_data("olim_wide_3.txt")) {
        std::fprintf(stderr, "failed to load moments data from file %s\n", "olim_wide_3.txt");
        return false;
    }
    fill_draw_tables();
    if (!load_starting_point("params.txt", s.parameter_vector)) {
        std::fprintf(stderr, "failed to load starting point from file %s\n", "params.txt");
        return false;
    }
    if (load_dynamic_indexes("params_index.txt", s.dynamic_index_list) == 0) {
        std::fprintf(stderr, "failed to load dynamic indexes from file %s - using all params\n",
                     "params_index.txt");
    }
    if (!load_dynamic_starting_point(argv[1], s.dynamic_index_list, s.parameter_vector)) {
        std::fprintf(stderr, "failed to load dynamic starting point from file %s\n", argv[1]);
        return false;
    }
    std::printf("estimation initialization took: %f seconds\n",
                elapsed_seconds(s.start, time_of_day()));
    return true;
}
