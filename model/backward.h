// solve_emax: the value table EMAX_mat of one row, by backward induction
// from period 20 down to period 1 over 30 simulated draws.
#pragma once

#include <cmath>
#include <cstddef>

#include "model/generator.h"
#include "model/row_constants.h"
#include "model/transforms.h"

enum Occupation { UE = 0, WHITE = 1, BLUE = 2 };

// EMAX_mat[t 0..20][e 0..21][h][w][o][s 0..5], row-major.
inline constexpr size_t kEmaxElements = 21 * 22 * 7 * 7 * 3 * 6;
inline constexpr size_t emax_index(int t, int e, int h, int w, int o, int s) {
    return static_cast<size_t>(t) * 19404 + static_cast<size_t>(e) * 882 + h * 126 + w * 18 +
           o * 6 + s;
}

inline constexpr float P_W_ERROR[6] = {0.0f,      -1.281551f, -0.524401f,
                                       0.0f,      0.524401f,  1.281551f};
inline constexpr float discount_factor = 0.985f;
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

// Fills the row's cells of EMAX_mat (kEmaxElements floats). Reads the row's
// backward draws from randn_b_arr and makes exactly 772,800 rand01 calls.
// Leaves rc.regional_rent deflated.
void solve_emax(const Transforms& tr, RowConstants& rc, float* EMAX_mat, Generator& g);
