// Build switches of every deliverable, in one place.
//
// Each deliverable is one constexpr Config; the model core is compiled once
// per deliverable with MODEL_DELIVERABLE naming it, and every code path that
// differs between programs tests `cfg.<switch>` with `if constexpr`.
#pragma once

#include <cstdint>

enum class CommandLineKind { tag_form, dx_form, policy_form, lump_sum_form };
enum class DrawStorage { per_row, stored };
enum class EmaxLayout { standard, lump_sum };
enum class InitialStateKind { fixed_initial_state, random_initial_state };
enum class TraceKind { none, choice_trace, wage_trace, rent_trace };

struct Config {
    CommandLineKind command_line_kind;
    // Forward draws per cell of the stream's draw fill; whether each worker
    // makes a row's draws when it runs the row, or all rows are made once
    // and kept.
    int forward_table_draws;
    DrawStorage draw_storage;
    // Model phases.
    bool with_backward_induction;
    EmaxLayout emax_layout;
    int forward_draw_count[3];  // draws simulated per row, by type block
    InitialStateKind initial_state_kind;
    bool with_mobility;
    bool with_first_period_rules;
    bool with_invalid_selection_check;
    TraceKind trace_kind;
    bool with_likelihood;
    bool with_contribution_line;  // each evaluation writes its person contributions
    bool with_fit_report;
    bool with_scenario_report;
    bool with_scenario_code;
    bool with_lump_sum;
    bool with_filter_file;
    bool with_future_interest_file;

    // Every row's number of rand01 calls is known before it runs (not with
    // random initial states, whose draws depend on the state drawn).
    constexpr bool draws_known_in_advance() const {
        return initial_state_kind == InitialStateKind::fixed_initial_state;
    }
    constexpr int max_forward_draws() const {
        int m = forward_draw_count[0];
        for (int b : forward_draw_count) m = b > m ? b : m;
        return m;
    }
};

inline constexpr Config likelihood_evaluation_config{
    .command_line_kind = CommandLineKind::tag_form,
    .forward_table_draws = 100,
    .draw_storage = DrawStorage::per_row,
    .with_backward_induction = true,
    .emax_layout = EmaxLayout::standard,
    .forward_draw_count = {100, 100, 100},
    .initial_state_kind = InitialStateKind::fixed_initial_state,
    .with_mobility = true,
    .with_first_period_rules = true,
    .with_invalid_selection_check = false,
    .trace_kind = TraceKind::none,
    .with_likelihood = true,
    .with_contribution_line = false,
    .with_fit_report = true,
    .with_scenario_report = false,
    .with_scenario_code = false,
    .with_lump_sum = false,
    .with_filter_file = false,
    .with_future_interest_file = false,
};

inline constexpr Config standard_errors_config = [] {
    Config c = likelihood_evaluation_config;
    c.command_line_kind = CommandLineKind::dx_form;
    c.with_contribution_line = true;
    c.with_fit_report = false;
    // 154 evaluations with the same draws: made once and kept.
    c.draw_storage = DrawStorage::stored;
    return c;
}();

// The likelihood evaluator with fixed states: no backward induction, a random
// initial state for every path, nobody moves, 333 paths per row, and the
// wage trace.
inline constexpr Config fixed_state_simulation_wage_trace_config = [] {
    Config c = likelihood_evaluation_config;
    c.forward_table_draws = 333;
    c.with_backward_induction = false;
    c.forward_draw_count[0] = c.forward_draw_count[1] = c.forward_draw_count[2] = 333;
    c.initial_state_kind = InitialStateKind::random_initial_state;
    c.with_mobility = false;
    c.with_first_period_rules = false;
    c.with_invalid_selection_check = true;
    c.trace_kind = TraceKind::wage_trace;
    return c;
}();

inline constexpr Config policy_simulation_config = [] {
    Config c = likelihood_evaluation_config;
    c.command_line_kind = CommandLineKind::policy_form;
    c.forward_table_draws = 605;
    c.forward_draw_count[0] = 85;
    c.forward_draw_count[1] = 605;
    c.forward_draw_count[2] = 310;
    c.with_likelihood = false;
    c.with_scenario_report = true;
    c.with_scenario_code = true;
    c.with_filter_file = true;
    c.with_future_interest_file = true;
    return c;
}();

inline constexpr Config lump_sum_simulation_config = [] {
    Config c = policy_simulation_config;
    c.command_line_kind = CommandLineKind::lump_sum_form;
    c.emax_layout = EmaxLayout::lump_sum;
    c.with_lump_sum = true;
    c.with_filter_file = false;
    c.with_future_interest_file = false;
    return c;
}();

inline constexpr Config with_trace(Config c, TraceKind kind) {
    c.trace_kind = kind;
    return c;
}
inline constexpr Config policy_simulation_choice_trace_config =
    with_trace(policy_simulation_config, TraceKind::choice_trace);
inline constexpr Config policy_simulation_wage_trace_config =
    with_trace(policy_simulation_config, TraceKind::wage_trace);
inline constexpr Config policy_simulation_rent_trace_config =
    with_trace(policy_simulation_config, TraceKind::rent_trace);
inline constexpr Config lump_sum_simulation_choice_trace_config =
    with_trace(lump_sum_simulation_config, TraceKind::choice_trace);
inline constexpr Config lump_sum_simulation_wage_trace_config =
    with_trace(lump_sum_simulation_config, TraceKind::wage_trace);
inline constexpr Config lump_sum_simulation_rent_trace_config =
    with_trace(lump_sum_simulation_config, TraceKind::rent_trace);

// The build names its deliverable (CMakeLists.txt: add_model_core).
#ifndef MODEL_DELIVERABLE
#error "MODEL_DELIVERABLE must name the deliverable this core is built for"
#endif
#define MODEL_CONFIG_JOIN2(a, b) a##b
#define MODEL_CONFIG_JOIN(a, b) MODEL_CONFIG_JOIN2(a, b)

// The configuration this build of the core is compiled for.
inline constexpr const Config& cfg = MODEL_CONFIG_JOIN(MODEL_DELIVERABLE, _config);

// The most draws any row of this build simulates: the size of the per-row
// forward records (forward.h), of the fit report's last-period records and
// of the policy-cost records.
inline constexpr int kMaxForwardDraws = cfg.max_forward_draws();

// Switches that only work together.
static_assert(cfg.with_lump_sum == (cfg.emax_layout == EmaxLayout::lump_sum),
              "the value table carries the lump-sum term exactly when the choice scan does");
static_assert(!cfg.with_lump_sum || (cfg.with_first_period_rules && cfg.with_mobility),
              "the lump-sum choice scan always applies the first-period rules and lets paths move");
static_assert(cfg.with_lump_sum == (cfg.command_line_kind == CommandLineKind::lump_sum_form),
              "the lump sum is simulation type 4, which only the lump-sum command line takes");
static_assert(cfg.with_scenario_code == (cfg.command_line_kind == CommandLineKind::policy_form ||
                                         cfg.command_line_kind == CommandLineKind::lump_sum_form),
              "only the policy and lump-sum command lines give a simulation type, and only the "
              "scenario code reads it");
static_assert(!cfg.with_scenario_report || cfg.with_scenario_code,
              "the policy report prices each period by the simulation type");
static_assert(!(cfg.with_filter_file || cfg.with_future_interest_file) ||
                  cfg.command_line_kind == CommandLineKind::policy_form,
              "the filter and future-interest files belong to types 6 and 5, which only the policy "
              "command line takes");
static_assert(!cfg.with_contribution_line || cfg.with_likelihood,
              "the contribution line is the likelihood's person contributions");
static_assert(!cfg.with_invalid_selection_check || !cfg.with_mobility,
              "the selection check reports every move: it belongs to builds where nobody moves");
static_assert([] {
    for (int d : cfg.forward_draw_count)
        if (d < 1 || d > cfg.forward_table_draws) return false;
    return true;
}(), "every path reads the forward draw table at its draw index, and a row needs one path");
