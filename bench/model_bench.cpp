// Speed of the model's phases on the example data (run by hand, not in CI):
//   build/bench/model_bench [--benchmark_filter=...]
// from the project root; OMP_NUM_THREADS sets the threads of the whole call.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "model/backward.h"
#include "model/draw_tables.h"
#include "model/estimation.h"
#include "model/forward.h"
#include "model/parameters.h"
#include "model/row_constants.h"
#include "model/sample.h"
#include "model/startup.h"
#include "model/transforms.h"

namespace {

// Holds the values of params.txt with those of x.txt laid over them; the benchmarks that need a
// parameter vector share it.
float parameters[kParameters];
float* emax = nullptr;
float* backward_draws = nullptr;
float* forward_draws = nullptr;
constexpr RowDrawUse kAllDraws{true, kForwardDraws, kSlots};

// Loads what the benchmarks share, once. The directory change comes first because the file names
// are relative, and params.txt is read before x.txt, which then overwrites the parameters selected
// by the index list. The three buffers live until the process ends.
bool setup() {
    if (chdir(EXAMPLE_DIR) != 0) return false;
    set_floating_point_mode();
    DynamicIndexList list;
    const bool ok = load_individual_data("ind_data_3.txt") && load_wife_education("wife_edu.txt") &&
                    load_moments_data("olim_wide_3.txt") && load_starting_point("params.txt", parameters);
    if (!ok) return false;
    load_dynamic_indexes("params_index.txt", list);
    fill_draw_tables();
    emax = new float[kEmaxElements];
    backward_draws = new float[kRowBackwardValues];
    forward_draws = new float[kRowForwardValues];
    return load_dynamic_starting_point("x.txt", list, parameters);
}

void BM_fill_draw_tables(benchmark::State& state) {
    for (auto _ : state) fill_draw_tables();
}

void BM_find_draw_rows(benchmark::State& state) {
    for (auto _ : state) find_draw_rows();
}

// One row's draws, every one (the backward pass reads them all) or what the
// row of a likelihood evaluation reads.
void BM_fill_row_draws(benchmark::State& state) {
    const bool all = state.range(0) == 1;
    int row = 0;
    for (auto _ : state) {
        // With argument 0 the last field is the row's own PERIODS instead of kSlots, so the amount
        // asked for can differ between rows; the step of 97 below spreads the iterations over the
        // rows.
        const RowDrawUse use = all ? kAllDraws : RowDrawUse{true, kForwardDraws, PERIODS_arr[row]};
        fill_row_draws(row, use, backward_draws, forward_draws);
        row = (row + 97) % kRows;
    }
}

void BM_solve_emax_row(benchmark::State& state) {
    Transforms tr;
    init_parameters(parameters, tr);
    RowConstants rc;
    Generator g(1);
    int row = 0;
    fill_row_draws(row, kAllDraws, backward_draws, forward_draws);
    for (auto _ : state) {
        // solve_emax leaves the rent in rc deflated, so each iteration has to rebuild rc, and the
        // figure includes init_individual. The draws stay those of row 0.
        init_individual(row, tr, rc);
        solve_emax(tr, rc, emax, backward_draws, g);
        row = (row + 97) % kRows;
    }
}

void BM_forward_simulation_row(benchmark::State& state) {
    Transforms tr;
    init_parameters(parameters, tr);
    static RowConstants rc;
    static ForwardRecords rec;
    static FitRowLog log;
    Generator g(1);
    init_individual(0, tr, rc);
    fill_row_draws(0, kAllDraws, backward_draws, forward_draws);
    // Solved once, outside the timed loop, since each iteration can use the same table. The
    // generator is not reseeded between iterations.
    solve_emax(tr, rc, emax, backward_draws, g);
    for (auto _ : state) {
        fit_row_begin(log, 1);
        forward_simulation(tr, rc, emax, forward_draws, g, rec, &log);
    }
}

// The report of a call goes to /dev/null, not among the benchmark figures.
struct QuietStdout {
    int saved;
    QuietStdout() {
        // Flushed before the switch, so text already buffered still reaches the real output.
        std::fflush(stdout);
        saved = dup(1);
        const int null_fd = open("/dev/null", O_WRONLY);
        dup2(null_fd, 1);
        close(null_fd);
    }
    ~QuietStdout() {
        // Flushed while descriptor 1 is still /dev/null; otherwise buffered report text would come
        // out after the restore.
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }
};

void BM_estimation(benchmark::State& state) {
    for (auto _ : state) {
        // Scoped to the iteration, so standard output is back before the library prints its
        // figures.
        QuietStdout quiet;
        benchmark::DoNotOptimize(estimation(parameters));
    }
    state.counters["threads"] = estimation_threads();
}

}  // namespace

BENCHMARK(BM_fill_draw_tables)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_find_draw_rows)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_fill_row_draws)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_solve_emax_row)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_forward_simulation_row)->Unit(benchmark::kMillisecond);
// One iteration, timed by wall clock: the default CPU time counts the main thread alone and would
// miss the work of other threads.
BENCHMARK(BM_estimation)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char** argv) {
    // Runs before the library reads its arguments, so a failed load ends with status 1 before any
    // benchmark starts.
    if (!setup()) {
        std::fprintf(stderr, "cannot load the example data from %s\n", EXAMPLE_DIR);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
