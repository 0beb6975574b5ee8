#include "model/estimation.h"

#include <emmintrin.h>
#include <omp.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "model/backward.h"
#include "model/config.h"
#include "model/draw_tables.h"
#include "model/fit_report.h"
#include "model/forward.h"
#include "model/likelihood.h"
#include "model/mixture.h"
#include "model/platform.h"
#include "model/row_constants.h"
#include "model/scenario_hooks.h"
#include "model/transforms.h"

namespace {

constexpr bool kDrawsPerRow = cfg.draw_storage == DrawStorage::per_row;

// The working state of one worker: the value table, the draws of the row it
// runs (where rows make their own) and the row's records.
struct RowWork {
    float* EMAX_mat;
    float* backward_draws;
    float* forward_draws;
    RowConstants rc;
    ForwardRecords rec;
};

// What a row hands to the ordered merge after the row loop.
struct RowResult {
    RowLikelihood likelihood;
    MessageBuffer messages;
    FitRowLog fit;
    float* period_log = nullptr;  // the policy costs until the merge
};

int worker_count = 0;
RowWork* workers = nullptr;
RowResult row_results[kRows];
Generator row_start[kRows + 1];
double row_likelihood[kRows];
[[maybe_unused]] FitAccumulators fit_accumulators;  // builds with the fit report

// The value tables and draw buffers are allocated before main runs, one per
// worker, and live until the process ends.
bool allocate_workers() {
    worker_count = omp_get_max_threads();
    if (worker_count < 1) worker_count = 1;
    workers = new (std::nothrow) RowWork[worker_count];
    bool ok = workers != nullptr;
    for (int i = 0; ok && i < worker_count; ++i) {
        RowWork& w = workers[i];
        // Without backward induction the table stays zero: every
        // continuation value is 0.
        w.EMAX_mat = new (std::nothrow) float[kEmaxElements]();
        w.backward_draws = nullptr;
        w.forward_draws = nullptr;
        ok = w.EMAX_mat != nullptr;
        if (kDrawsPerRow && ok) {
            if (cfg.with_backward_induction) {
                w.backward_draws = new (std::nothrow) float[kRowBackwardValues];
                ok = w.backward_draws != nullptr;
            }
            w.forward_draws = new (std::nothrow) float[kRowForwardValues];
            ok = ok && w.forward_draws != nullptr;
        }
    }
    if (!ok) {
        // One message for every worker buffer, the value tables and the
        // draw buffers alike: the text stays as it is (interface text, see
        // messages.h), though it names only the value table.
        std::fprintf(stderr, "failed to allocate the value table\n");
        std::exit(255);
    }
    return ok;
}
const bool workers_ready = allocate_workers();

// The rand01 calls of a row depend only on its type block (draws) and its
// number of simulated periods, and are known before it runs; the jump over
// each such count is formed once and kept.
uint64_t rand01_calls(int row, int periods) {
    uint64_t n = 0;
    if constexpr (cfg.with_backward_induction) n += kBackwardRand01PerRow;
    n += static_cast<uint64_t>(kForwardRand01PerRegion) * kRegions * forward_draw_count(row) *
         static_cast<uint64_t>(periods);
    return n;
}

[[maybe_unused]]  // not with random initial states
const Generator::Jump& row_jump(const Transforms& tr, int row) {
    static Generator::Jump jumps[3][kMaxPeriods + 1];
    static bool formed[3][kMaxPeriods + 1];
    const int block = row / kPersons;
    const int periods = simulation_horizon(tr, PERIODS_arr[row]);  // at most 13 or exactly 20
    if (!formed[block][periods]) {
        jumps[block][periods] = Generator::jump_of(rand01_calls(row, periods));
        formed[block][periods] = true;
    }
    return jumps[block][periods];
}

// Rows print their text (trace lines, diagnostics, messages) in row order as
// soon as every earlier row has printed, whichever worker ran them; the
// policy costs are merged at the same time.
std::mutex print_mutex;
int next_to_print = 0;
bool row_done[kRows];

// The policy cost and best value of every simulated period of a row:
// [d * kMaxPeriods + t], the best values kPeriodLogValues after the costs. A row keeps
// its buffer from its run until its turn in the merge; merged buffers are
// used again.
constexpr size_t kPeriodLogValues = static_cast<size_t>(kMaxForwardDraws) * kMaxPeriods;
std::vector<std::unique_ptr<float[]>> period_logs;  // every buffer made; guarded by print_mutex
std::vector<float*> free_period_logs;                // those not held by a row; guarded too
[[maybe_unused]] ScenarioAccumulators scenario_accumulators;  // builds with the report

[[maybe_unused]] float* take_period_log() {
    std::lock_guard<std::mutex> lock(print_mutex);
    if (!free_period_logs.empty()) {
        float* log = free_period_logs.back();
        free_period_logs.pop_back();
        return log;
    }
    float* log = new (std::nothrow) float[2 * kPeriodLogValues];
    if (log == nullptr) {
        // Other workers are still running: end without the exit handlers,
        // which would free buffers in use. Printing waits on print_mutex.
        std::fflush(stdout);
        std::fprintf(stderr, "failed to allocate the policy-cost records\n");
        std::_Exit(255);
    }
    period_logs.emplace_back(log);
    return log;
}

void row_finished(const Transforms& tr, int row) {
    std::lock_guard<std::mutex> lock(print_mutex);
    row_done[row] = true;
    while (next_to_print < kRows && row_done[next_to_print]) {
        RowResult& res = row_results[next_to_print];
        std::string& text = res.messages.text;
        if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stdout);
        if (text.capacity() > 65536) std::string().swap(text);  // a long trace: give it back
        else text.clear();
        if constexpr (cfg.with_scenario_report) {
            scenario_merge_row(scenario_accumulators, forward_draw_count(next_to_print),
                               simulation_horizon(tr, PERIODS_arr[next_to_print]), res.period_log,
                               res.period_log + kPeriodLogValues);
            free_period_logs.push_back(res.period_log);
            res.period_log = nullptr;
        }
        ++next_to_print;
    }
}

void run_row(const Transforms& tr, int row, RowWork& w, RowResult& res, Generator& g) {
    init_individual(row, tr, w.rc);
    const float* backward_draws;
    const float* forward_draws;
    if constexpr (kDrawsPerRow) {
        // The draws the row reads, made from the row's start in the stream.
        const RowDrawUse use{cfg.with_backward_induction, forward_draw_count(row),
                             simulation_horizon(tr, PERIODS_arr[row])};
        fill_row_draws(row, use, w.backward_draws, w.forward_draws);
        backward_draws = w.backward_draws;
        forward_draws = w.forward_draws;
    } else {
        backward_draws = stored_backward_draws(row);
        forward_draws = stored_forward_draws(row);
    }
    if constexpr (cfg.with_backward_induction) solve_emax(tr, w.rc, w.EMAX_mat, backward_draws, g);
    RowOutputs out;
    if constexpr (cfg.with_fit_report) {
        fit_row_begin(res.fit, w.rc.filter_flag);
        out.fit = &res.fit;
    }
    if constexpr (cfg.with_scenario_report) {
        res.period_log = take_period_log();
        out.period_cost = res.period_log;
        out.period_best = res.period_log + kPeriodLogValues;
    }
    res.messages.clear();
    out.text = &res.messages;
    forward_simulation(tr, w.rc, w.EMAX_mat, forward_draws, g, w.rec, out);
    if constexpr (cfg.with_likelihood)
        accumulate_row_likelihood(tr, w.rc, w.rec, res.likelihood, res.messages);
}

}  // namespace

int estimation_threads() { return worker_count; }

namespace {

double run_estimation(const float parameter_vector[kParameters], FILE* contribution_file,
                      const Scenario& scenario, const ScenarioHooks* hooks) {
    (void)workers_ready;
    Transforms tr;
    init_parameters(parameter_vector, tr, scenario);
    if constexpr (cfg.with_scenario_code)
        if (scenario.type == type_travel_cost) hooks->print_travel_cost_table(tr);

    next_to_print = 0;
    for (bool& done : row_done) done = false;
    if constexpr (cfg.with_scenario_report) scenario_clear(scenario_accumulators);
    // Every row starts where the previous one leaves the stream, so rows can
    // run in any order and still draw exactly the sequential values. Where
    // the rows' numbers of draws are known the starts are formed by jumps;
    // with random initial states the first worker walks the stream ahead of
    // the rows, drawing only each path's occupation (a row may start once its
    // end is known).
    std::atomic<int> rows_known{0};  // row_start[0 .. rows_known] are set
    std::atomic<int> next_row{0};
    row_start[0] = model_stream;
    if constexpr (cfg.draws_known_in_advance()) {
        for (int row = 0; row < kRows; ++row) {
            row_start[row + 1] = row_start[row];
            row_start[row + 1].apply(row_jump(tr, row));
        }
        rows_known.store(kRows);
    }
#pragma omp parallel num_threads(worker_count)
    {
        // The floating-point mode is per thread: every worker runs in the
        // program's mode.
        set_floating_point_mode();
        if constexpr (!cfg.draws_known_in_advance()) {
            if (omp_get_thread_num() == 0) {
                Generator g = row_start[0];
                for (int row = 0; row < kRows; ++row) {
                    skip_forward_simulation(tr, row, g);
                    row_start[row + 1] = g;
                    rows_known.store(row + 1, std::memory_order_release);
                }
            }
        }
        for (int row; (row = next_row.fetch_add(1)) < kRows;) {
            while (rows_known.load(std::memory_order_acquire) <= row) _mm_pause();
            Generator g = row_start[row];
            run_row(tr, row, workers[omp_get_thread_num()], row_results[row], g);
            if (!(g == row_start[row + 1])) {
                std::fprintf(stderr, "internal error: row %d made an unexpected number of draws\n",
                             row);
                std::abort();
            }
            row_finished(tr, row);
        }
    }
    model_stream = row_start[kRows];

    // Ordered merge: counters and report records in row order.
    uint64_t counter_true = 0, counter_false = 0;
    if constexpr (cfg.with_fit_report) fit_clear(fit_accumulators);
    for (int row = 0; row < kRows; ++row) {
        const RowResult& res = row_results[row];
        counter_true += res.likelihood.counter_true;
        counter_false += res.likelihood.counter_false;
        row_likelihood[row] = res.likelihood.row_likelihood;
        if constexpr (cfg.with_fit_report) fit_merge_row(fit_accumulators, row, res.fit);
    }

    double result = 0.0;
    if constexpr (cfg.with_likelihood) {
        result = mix_types(row_likelihood, counter_true, counter_false, tr,
                           cfg.with_contribution_line ? contribution_file : nullptr);
    }
    if constexpr (cfg.with_scenario_report) hooks->report(scenario_accumulators, scenario.type);
    if constexpr (cfg.with_fit_report) {
        const int sim_table_rows = cfg.with_scenario_code && scenario.type != type_none ? kMaxPeriods : kObservedPeriods;
        fit_report(fit_accumulators, tr.type_probability, sim_table_rows);
    }
    return result;
}

}  // namespace

double estimation(const float parameter_vector[kParameters], FILE* contribution_file) {
    return run_estimation(parameter_vector, contribution_file, Scenario{}, nullptr);
}

double estimation(const float parameter_vector[kParameters], uint32_t simulation_type,
                  float subsidy_fraction, const ScenarioHooks& hooks) {
    return run_estimation(parameter_vector, nullptr, make_scenario(simulation_type, subsidy_fraction),
                          &hooks);
}
