// forward_simulation: the row's simulated paths, their choices and records,
// and the smoothed choice probabilities.
#pragma once

#include <cstdint>

#include "model/choice.h"
#include "model/config.h"
#include "model/fit_report.h"
#include "model/generator.h"
#include "model/messages.h"
#include "model/row_constants.h"
#include "model/sample.h"
#include "model/transforms.h"
#include "model/vocabulary.h"

// rep_category of the trace header: the first REP column that is set.
inline int rep_category(int row) {
    if (REP1_arr[row] != 0) return 1;
    if (REP2_arr[row] != 0) return 2;
    if (REP3_arr[row] != 0) return 3;
    return 4;
}

// A category of the random initial state from a generator value: the value
// rounded to single precision times scale (n * 2^-31), truncated. The 64
// largest values give exactly n, one past the range; they are taken as the
// last category.
inline int category_of(uint32_t value, float scale, int n) {
    const int c = static_cast<int>(static_cast<float>(static_cast<int32_t>(value)) * scale);
    return c < n ? c : n - 1;
}
inline constexpr float kOccupationScale = 1.3969838619232178e-09f;  // 3 * 2^-31
inline constexpr float kRegionScale = 3.259629011154175e-09f;       // 7 * 2^-31

inline constexpr double smoothing_scale = 50000.0;
inline constexpr int kForwardRand01PerRegion = 6;

// The records of one row's simulated paths, period-major ([t][d]: period t,
// draw d), and its smoothed choice probabilities.
struct ForwardRecords {
    int16_t choice[kMaxPeriods][kMaxForwardDraws];
    int16_t occupation[kMaxPeriods][kMaxForwardDraws];
    int16_t housing[kMaxPeriods][kMaxForwardDraws];
    int16_t work[kMaxPeriods][kMaxForwardDraws];  // -1 in a UE period
    float sim_last_rent[kMaxForwardDraws];
    float sim_last_wage[kMaxForwardDraws];
    float sim_choice_prob[kAlternatives][kMaxPeriods];
};

// Number of draws and simulated periods of a row in this build.
inline int forward_draw_count(int row) { return cfg.forward_draw_count[row / kPersons]; }
// The periods a row simulates: its observed periods, or in the scenario
// programs all 20 for every simulation type but none.
inline int simulation_horizon(const Transforms& tr, int periods) {
    if constexpr (cfg.with_scenario_code) return tr.scenario.type == type_none ? periods : kMaxPeriods;
    return periods;
}

// Where a row's per-period results go besides its records (null: not kept).
struct RowOutputs {
    FitRowLog* fit = nullptr;      // the report's record steps
    float* period_cost = nullptr;  // [d * kMaxPeriods + t]: the policy cost of the period
    float* period_best = nullptr;  // [d * kMaxPeriods + t]: the period's best_value
    MessageBuffer* text = nullptr; // trace lines and selection diagnostics
};

// The probability step of one period: adds the smoothed probabilities of
// choice_value into column t of sim_choice_prob.
void accumulate_choice_prob(const ChoiceResult& c, int t, float sim_choice_prob[][kMaxPeriods]);

// Simulates the row's paths from its forward draws (kRowForwardValues, laid
// out as fill_row_draws makes them: draws d < D of slots t < H are read).
void forward_simulation(const Transforms& tr, const RowConstants& rc, const float* EMAX_mat,
                        const float* draws, Generator& g, ForwardRecords& rec,
                        const RowOutputs& out);

// Advances g over the rand01 calls that forward_simulation of the row makes,
// drawing only what decides their number: each path's occupation value with
// random initial states.
void skip_forward_simulation(const Transforms& tr, int row, Generator& g);

inline void forward_simulation(const Transforms& tr, const RowConstants& rc, const float* EMAX_mat,
                               const float* draws, Generator& g, ForwardRecords& rec,
                               FitRowLog* fit) {
    RowOutputs out;
    out.fit = fit;
    forward_simulation(tr, rc, EMAX_mat, draws, g, rec, out);
}
