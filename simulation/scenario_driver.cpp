// Policy and lump-sum simulations: run the model once under a simulation type
// (none, rent, wage or travel-cost subsidy, future interest, married only; or
// the lump sum) and print the policy cost, the utility table and the
// model-fit report.
#include <cstdio>

#include "model/config.h"
#include "model/estimation.h"
#include "model/output_checks.h"
#include "model/scenario_hooks.h"
#include "model/startup.h"
#include "simulation/scenario_files.h"
#include "simulation/scenario_report.h"

static_assert(cfg.with_scenario_code, "the simulation driver runs the builds with a simulation type");

// What these programs add to the core: their filter file and their two prints.
constexpr ScenarioHooks kHooks{
    .load_individual_filter = load_individual_filter,
    .print_travel_cost_table = print_travel_cost_table,
    .report = scenario_report,
};

int main(int argc, char** argv) {
    static StartupState s;
    if (!run_startup(argc, argv, s, &kHooks)) return checked_exit_status(255);
    if (cfg.with_future_interest_file && s.simulation_type == 5 &&
        !load_future_interest("fr_params.txt")) {
        flush_standard_output();
        // "paramsfrom" is the fixed text of this message (see messages.h).
        std::fprintf(stderr, "failed to load future interest paramsfrom file %s\n", "fr_params.txt");
        return checked_exit_status(255);
    }
    estimation(s.parameter_vector, s.simulation_type, s.percent / 100.0f, kHooks);
    return checked_exit_status(0);
}
