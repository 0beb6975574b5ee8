// solve_emax: the value table EMAX_mat of one row, by backward induction
// from period 20 down to period 1 over 30 simulated draws.
#pragma once

#include <cmath>
#include <cstddef>

#include "model/config.h"
#include "model/generator.h"
#include "model/row_constants.h"
#include "model/transforms.h"
#include "model/vocabulary.h"

// EMAX_mat[t 0..20][e 0..21][h][w][o][s 0..5], row-major; the lump-sum
// layout puts the origin X 0..6 of the lump-sum term between e and h.
inline constexpr int kOrigins = cfg.emax_layout == EmaxLayout::lump_sum ? 7 : 1;
inline constexpr size_t kEmaxElements = 21 * 22 * static_cast<size_t>(kOrigins) * 7 * 7 * 3 * 6;
inline constexpr size_t emax_index_origin(int t, int e, int X, int h, int w, int o, int s) {
    return (static_cast<size_t>(t) * 22 + static_cast<size_t>(e)) * (kOrigins * 882) +
           static_cast<size_t>(X) * 882 + h * 126 + w * 18 + o * 6 + s;
}
// The standard table, or origin slice 0 of the lump-sum table.
inline constexpr size_t emax_index(int t, int e, int h, int w, int o, int s) {
    return emax_index_origin(t, e, 0, h, w, o, s);
}

// The lump-sum term of a move from region a to housing region b: entering
// the target regions 4, 5 is worth 59000, leaving them costs 61000.
inline float lump_sum_term(int a, int b) {
    const bool from_target = (a & ~1) == 4;
    const bool to_target = (b & ~1) == 4;
    if (!from_target && to_target) return 59000.0f;
    if (from_target && !to_target) return -61000.0f;
    return 0.0f;
}

inline constexpr float P_W_ERROR[kWageErrorStates] = {0.0f,     -1.281551f, -0.524401f,
                                                      0.0f,     0.524401f,  1.281551f};
inline constexpr int kBackwardRand01PerRow = 772800;

// The wage-error state of a carried shock: strict comparisons, a value on a
// cut goes to the higher state, NaN to state 5.
inline int wage_error_quintile(float v) {
    // Branch-free: the comparisons are unpredictable in the passes.
    return 1 + !(v < -0.841621f) + !(v < -0.253347f) + !(v < 0.253347f) + !(v < 0.841621f);
}

inline float logistic(float x) {
    const float ex = expf(x);
    return ex / (1.0f + ex);
}

// The job-offer probabilities of period t by region: WHITE after UE, WHITE,
// BLUE after UE, BLUE. The backward and the forward pass both use this one
// formula (the forward pass then applies its first-period and no-mobility
// rules).
struct OfferProbabilities {
    float white_after_ue[kRegions];
    float white[kRegions];
    float blue_after_ue[kRegions];
    float blue[kRegions];
};
inline void offer_probabilities(const Transforms& tr, const RowConstants& rc, int t,
                                OfferProbabilities& p) {
    const float tf = static_cast<float>(t);
    const float t2 = static_cast<float>(t * t);
    const float xW = tr.white_offer_t_sq * t2 + rc.white_offer_base + tr.white_offer_t * tf;
    const float xB = tr.blue_offer_t_sq * t2 + rc.blue_offer_base + tr.blue_offer_t * tf;
    for (int r = 0; r < kRegions; ++r) {
        p.white_after_ue[r] = logistic(xW + tr.white_offer_region[r] + tr.offer_after_ue);
        p.white[r] = logistic(xW + tr.white_offer_region[r]);
        p.blue_after_ue[r] = logistic(xB + tr.blue_offer_region[r] + tr.offer_after_ue);
        p.blue[r] = logistic(xB + tr.blue_offer_region[r]);
    }
}

// Fills the row's cells of EMAX_mat (kEmaxElements floats) from the row's
// backward draws (kRowBackwardValues, laid out as fill_row_draws makes them)
// and makes exactly 772,800 rand01 calls. Leaves rc.regional_rent deflated.
void solve_emax(const Transforms& tr, RowConstants& rc, float* EMAX_mat, const float* draws,
                Generator& g);

// The two builds of that pass, the same IEEE operations: one for any x86-64
// processor and one with AVX2 (eight work regions per vector, only where the
// processor has AVX2). solve_emax calls the one chosen once at start-up
// (backward_dispatch.cpp); the pass itself is in backward_pass.h.
void solve_emax_scalar(const Transforms& tr, RowConstants& rc, float* EMAX_mat, const float* draws,
                       Generator& g);
void solve_emax_avx2(const Transforms& tr, RowConstants& rc, float* EMAX_mat, const float* draws,
                     Generator& g);
bool solve_emax_uses_avx2();
