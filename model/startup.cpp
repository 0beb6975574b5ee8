/*
 * Takes the process from its command line to filled sample arrays, draw tables and a StartupState.
 * The configuration selects at compile time which command-line form check_command_line accepts,
 * and its numbers go into the state. run_startup then loads the files in a fixed order and stops
 * at the first failure that has no fallback; the individual filter and the dynamic index list have
 * one. The parameter vector passes through two loaders, first the full starting point and then the
 * file named by argv[1].
 */
#include "model/startup.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "model/config.h"
#include "model/draw_tables.h"
#include "model/platform.h"
#include "model/sample.h"
#include "model/scenario_hooks.h"

namespace {

// Tests argc before reading an argument and writes only the fields of its own form, each after
// validation; the tag form leaves the state untouched.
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
        // strtod returns 0 for text that is not a number, so the zero test rejects that too. NaN
        // needs its own test because it compares false with both limits.
        if (dx == 0.0f || dx > 100.0f || dx < -100.0f || std::isnan(dx)) {
            // Fixed message text, wording included (see messages.h).
            std::fprintf(stderr, "dx(%%) must be between -100 to 100, and cannot be zero\n");
            return false;
        }
        s.dx = dx;
    } else {
        constexpr bool policy = cfg.command_line_kind == CommandLineKind::policy_form;
        if (argc < 4) {
            if (policy)
                std::fprintf(stderr,
                             "usage: %s <input filename> <output filename> <simulation type 0-3,5,6> "
                             "[percent 0-100]\n",
                             argv[0]);
            else
                std::fprintf(stderr,
                             "usage: %s <input filename> <output filename> <simulation type 4> "
                             "<percent 0-100>\n",
                             argv[0]);
            return false;
        }
        const int32_t type = static_cast<int32_t>(std::atol(argv[3]));
        // Each form accepts only its own types: 0 to 6 without 4 for policy, 4 alone for lump sum.
        const bool valid = policy ? (type >= 0 && type <= 6 && type != 4) : type == 4;
        if (!valid) {
            // "valid values is:4" is the fixed text of the message (see messages.h).
            std::fputs(policy ? "invalid simulation type value. valid values are:\n0 - none\n1 - "
                                "rent\n2 - wage\n3 - travel cost\n5 - future interest\n6 - married "
                                "only\n"
                              : "invalid simulation type value. valid values is:4 - lump sum\n",
                       stderr);
            return false;
        }
        float percent = 0.0f;
        // Types 0, 5 and 6 need no percent: they keep 0, which passes the range test, and an
        // argv[4] given with them is ignored.
        if (type == 1 || type == 2 || type == 3 || type == 4) {
            if (argc < 5) {
                std::fputs("missing simulation percent value\n", stderr);
                return false;
            }
            percent = static_cast<float>(std::strtod(argv[4], nullptr));
        }
        // Written as a negated range so that NaN, which fails both comparisons, is rejected.
        if (!(percent >= 0.0f && percent <= 100.0f)) {
            std::fputs("invalid simulation percent value. valid values are: 0 - 100 (inclusive)\n",
                       stderr);
            return false;
        }
        // The percent is stored as 0 to 100, while Scenario::fraction runs from 0 to 1.
        s.simulation_type = static_cast<uint32_t>(type);
        s.percent = percent;
    }
    return true;
}

}  // namespace

// hooks is dereferenced only in builds with a filter file and for simulation type 6; such callers
// must pass it, the others can keep the null default.
bool run_startup(int argc, char** argv, StartupState& s, const ScenarioHooks* hooks) {
    ignore_file_size_signal();
    // Set before the draw tables are filled, so this thread's arithmetic there already follows the
    // flush-to-zero rule.
    set_floating_point_mode();
    s.start = time_of_day();
    if (!check_command_line(argc, argv, s)) return false;
    if constexpr (cfg.with_filter_file) {
        if (s.simulation_type == 6 && !hooks->load_individual_filter("ind_filter.txt")) {
            std::fprintf(stderr,
                         "failed to load individual's filter from file %s - using all individuals\n",
                         "ind_filter.txt");
            // Overwrites whatever a failed load has left, so that every row counts.
            for (uint16_t& flag : IND_FILTER_arr) flag = 1;
        }
    }

    if (!load_individual_data("ind_data_3.txt")) {
        std::fprintf(stderr, "failed to load individual data from file %s\n", "ind_data_3.txt");
        return false;
    }
    if (!load_wife_education("wife_edu.txt")) {
        std::fprintf(stderr, "failed to load wife education data from file %s\n", "wife_edu.txt");
        return false;
    }
    // Comes after the individual data because the code check runs over the PERIODS_arr entries
    // loaded there.
    if (!load_moments_data("olim_wide_3.txt")) {
        std::fprintf(stderr, "failed to load moments data from file %s\n", "olim_wide_3.txt");
        return false;
    }
    fill_draw_tables();
    if (!load_starting_point("params.txt", s.parameter_vector)) {
        std::fprintf(stderr, "failed to load starting point from file %s\n", "params.txt");
        return false;
    }
    // Not fatal: a count of 0 already means that all parameters are dynamic.
    if (load_dynamic_indexes("params_index.txt", s.dynamic_index_list) == 0) {
        std::fprintf(stderr, "failed to load dynamic indexes from file %s - using all params\n",
                     "params_index.txt");
    }
    // Has to come last: it takes the index list, and parameters outside that list keep their
    // values from params.txt.
    if (!load_dynamic_starting_point(argv[1], s.dynamic_index_list, s.parameter_vector)) {
        std::fprintf(stderr, "failed to load dynamic starting point from file %s\n", argv[1]);
        return false;
    }
    std::printf("estimation initialization took: %f seconds\n",
                elapsed_seconds(s.start, time_of_day()));
    return true;
}
