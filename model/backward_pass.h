// The backward pass itself, compiled twice: model/backward_scalar.cpp for any
// x86-64 processor, model/backward_avx2.cpp with AVX2. Include it only there
// (and in the unit test of its maxima); everything here has internal linkage,
// so each unit keeps its own code.
#pragma once

#include <cstring>
#include <type_traits>

#include "model/backward.h"
#include "model/draw_tables.h"
#include "model/vector_exp.h"

namespace {

constexpr float kNegInf = -INFINITY;
// Work regions are the innermost index of the WHITE arrays, padded to 8
// lanes so the loops over them vectorise; lane 7 holds values that never win
// a maximum (-inf) and is never written to the table.
constexpr int kLanes = 8;
constexpr int kPadLane = kRegions;  // 7
static_assert(kPadLane == kLanes - 1);

// Per-draw sizes: per region, the uniforms of a retention pair for each
// wage-error state and the four offers, and the exponents of the six WHITE and
// six BLUE stayer wages and the unemployment utility.
constexpr int kUniformsPerRegion = 2 * kWageErrorStates + 4;        // 16
constexpr int kUniformsPerDraw = kRegions * kUniformsPerRegion;     // 112
constexpr int kExponentsPerRegion = 2 * kWageErrorStates + 1;       // 13
constexpr int kExponentsPerDraw = kRegions * kExponentsPerRegion;   // 91
constexpr int kExponentBuffer = kExponentsPerDraw + 1;              // 92: a whole number of 4-float groups
static_assert(kUniformsPerDraw == 112 && kExponentsPerDraw == 91);
// Within a region: the offer uniforms follow the retention pairs; the BLUE
// wage exponents follow the WHITE ones, the unemployment utility both.
// The offers, from kOfferUniform on: WHITE after UE, BLUE after UE, WHITE,
// BLUE.
constexpr int kOfferUniform = 2 * kWageErrorStates;          // 12
constexpr int kBlueExponent = kWageErrorStates;              // 6
constexpr int kUnemploymentExponent = 2 * kWageErrorStates;  // 12
// Periods t = 1..20 with experience 0..t: the row's rand01 calls.
static_assert(kBackwardDraws * kUniformsPerDraw * (kMaxPeriods * (kMaxPeriods + 3) / 2) ==
              kBackwardRand01PerRow);

// Every maximum of the pass is a running maximum from -inf: a value replaces
// the best so far only when it is strictly greater, so a NaN never wins and
// the maximum of values that are all NaN is -inf. A comparison v > c ? v : c
// holds to that rule only while c is not NaN (a NaN v loses, a NaN c would
// win), so the two operands must never trade places. The type says which is
// which: a NotNan is never NaN. It is made only by not_nan (a NaN becomes
// -inf, which loses every maximum the same way) or by max_of, and reads as a
// float. max_of(v, c), the one step of every maximum of the pass, takes any
// float v and the NotNan c, and gives v only when v > c; a float cannot
// stand where a NotNan is asked for. So every max_of is one step of the
// running maximum, never returns NaN, and a tree of them gives the running
// maximum's value in any order. Ties keep c. Which of two equal values wins
// shows only in the sign of a zero: a tree and a loop over the same values
// give the same value, but may differ in that sign, so each maximum keeps
// its order of operands.
class NotNan {
public:
    NotNan() = default;  // uninitialised, like a float
    constexpr operator float() const { return v_; }

private:
    explicit constexpr NotNan(float v) : v_(v) {}
    float v_;
    friend constexpr NotNan not_nan(float v);
    friend constexpr NotNan max_of(float v, NotNan c);
};
static_assert(sizeof(NotNan) == sizeof(float) && std::is_trivially_copyable_v<NotNan>);

constexpr NotNan not_nan(float v) { return NotNan(v > kNegInf ? v : kNegInf); }
constexpr NotNan max_of(float v, NotNan c) { return NotNan(v > c.v_ ? v : c.v_); }
// An alternative that is not open.
constexpr NotNan kClosed = not_nan(kNegInf);

// c ? a : b without a branch: the retention and offer draws are unpredictable.
inline float select(bool c, float a, float b) {
    uint32_t ua, ub;
    std::memcpy(&ua, &a, sizeof ua);
    std::memcpy(&ub, &b, sizeof ub);
    const uint32_t mask = 0u - static_cast<uint32_t>(c);
    const uint32_t u = (ua & mask) | (ub & ~mask);
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

// Maximum of the seven work-region lanes, as a tree.
inline NotNan max_lanes(const NotNan* v) {
    return max_of(max_of(max_of(v[0], v[1]), max_of(v[2], v[3])),
                  max_of(max_of(v[4], v[5]), v[6]));
}

// The best value of moving, from one origin's flow values by destination
// housing region r: staying UE (ue), the BLUE offers (bnu after UE, bn
// otherwise) and the WHITE offers by work region (wnu, wn). Subtracting MC
// is monotone, so the maximum over the destinations is taken first: per lane
// a column over the regions, then the lanes.
__attribute__((always_inline)) inline void best_moves(
    const float (&ue)[kRegions], const NotNan (&bnu)[kRegions], const NotNan (&bn)[kRegions],
    const NotNan (&wnu)[kRegions][kLanes], const NotNan (&wn)[kRegions][kLanes], float MC,
    NotNan& bmv_ue, NotNan& bmv_emp) {
    alignas(32) NotNan column_ue[kLanes], column_emp[kLanes];
    for (int w = 0; w < kLanes; ++w) {
        column_ue[w] = wnu[0][w];
        column_emp[w] = wn[0][w];
    }
    NotNan best_ue = max_of(ue[0], bnu[0]);
    NotNan best_emp = max_of(ue[0], bn[0]);
    for (int r = 1; r < kRegions; ++r) {
        for (int w = 0; w < kLanes; ++w) {
            column_ue[w] = max_of(column_ue[w], wnu[r][w]);
            column_emp[w] = max_of(column_emp[w], wn[r][w]);
        }
        best_ue = max_of(best_ue, max_of(ue[r], bnu[r]));
        best_emp = max_of(best_emp, max_of(ue[r], bn[r]));
    }
    bmv_ue = not_nan(max_of(best_ue, max_lanes(column_ue)) - MC);
    bmv_emp = not_nan(max_of(best_emp, max_lanes(column_emp)) - MC);
}

// The same with the lump sum: each destination r adds its term ls[r] after
// MC, so the maximum runs over the destinations' net values.
__attribute__((always_inline)) inline void best_moves_lump_sum(
    const float (&ue)[kRegions], const NotNan (&bnu)[kRegions], const NotNan (&bn)[kRegions],
    const NotNan (&wnu)[kRegions][kLanes], const NotNan (&wn)[kRegions][kLanes], float MC,
    const float (&ls)[kRegions], NotNan& bmv_ue, NotNan& bmv_emp) {
    bmv_ue = kClosed;
    bmv_emp = kClosed;
    for (int r = 0; r < kRegions; ++r) {
        const NotNan m_ue = max_of(max_of(ue[r], bnu[r]), max_lanes(wnu[r]));
        const NotNan m_emp = max_of(max_of(ue[r], bn[r]), max_lanes(wn[r]));
        bmv_ue = max_of((m_ue - MC) + ls[r], bmv_ue);
        bmv_emp = max_of((m_emp - MC) + ls[r], bmv_emp);
    }
}

// Keeping the WHITE job while moving house, to any region, from the staying
// values wstay[destination][work region] of one wage-error state: per lane a
// running maximum over the destinations, net of MC. The loops are unrolled
// so that the lanes' chains interleave.
__attribute__((always_inline)) inline void keep_white_job(const float (&wstay)[kRegions][kLanes],
                                                          float MC, NotNan (&keep)[kLanes]) {
#pragma GCC unroll 8
    for (int w = 0; w < kLanes; ++w) {
        NotNan m = not_nan(wstay[0][w]);
#pragma GCC unroll 8
        for (int dst = 1; dst < kRegions; ++dst) m = max_of(wstay[dst][w], m);
        keep[w] = not_nan(m - MC);
    }
}

// The same with the lump sum: each destination adds its term after MC.
__attribute__((always_inline)) inline void keep_white_job_lump_sum(
    const float (&wstay)[kRegions][kLanes], float MC, const float (&ls)[kRegions],
    NotNan (&keep)[kLanes]) {
#pragma GCC unroll 8
    for (int w = 0; w < kLanes; ++w) {
        NotNan m = not_nan((wstay[0][w] - MC) + ls[0]);
#pragma GCC unroll 8
        for (int dst = 1; dst < kRegions; ++dst) m = max_of((wstay[dst][w] - MC) + ls[dst], m);
        keep[w] = m;
    }
}

// The start of a (t, e) cell: the discounted continuation values of period
// t + 1 (all 0 in period 20) by origin, housing region and wage-error state,
// and the sums over the draws cleared.
template <int NX, class Emax>
__attribute__((always_inline)) inline void load_continuations(
    Emax& emax, int t, int e, bool terminal, float (&CU)[NX][kRegions],
    float (&CB)[NX][kRegions][kWageErrorStates],
    float (&CW)[NX][kRegions][kWageErrorStates][kLanes], float (&sumUE)[NX][kRegions],
    float (&sumBLUE)[NX][kRegions][kWageErrorStates],
    float (&sumWHITE)[NX][kRegions][kWageErrorStates][kLanes]) {
    for (int X = 0; X < NX; ++X) {
        for (int h = 0; h < kRegions; ++h) {
            CU[X][h] = terminal ? 0.0f : discount_factor * emax(t + 1, e, X, h, 0, UE, 0);
            for (int s = 0; s < kWageErrorStates; ++s) {
                CB[X][h][s] = terminal ? 0.0f : discount_factor * emax(t + 1, e + 1, X, h, 0, BLUE, s);
                for (int w = 0; w < kRegions; ++w)
                    CW[X][h][s][w] =
                        terminal ? 0.0f : discount_factor * emax(t + 1, e + 1, X, h, w, WHITE, s);
                CW[X][h][s][kPadLane] = 0.0f;
            }
            sumUE[X][h] = 0.0f;
            for (int q = 0; q < kWageErrorStates; ++q) {
                sumBLUE[X][h][q] = 0.0f;
                for (int w = 0; w < kLanes; ++w) sumWHITE[X][h][q][w] = 0.0f;
            }
        }
    }
}

// Period 20 of origin X: the staying values become terminal values (times
// TM), and the move's value by housing region of the state adds the annuity
// A of the move's flow value, the moving cost and the term paid once. An
// alternative that is not open (-inf) stays closed whatever the sign of TM,
// and a NaN product (0 times an infinite TM) is read as -inf.
template <int NX>
__attribute__((always_inline)) inline void apply_terminal_multiplier(
    int X, float TM, float A, float MC, float bmv_ue, float bmv_emp, float (&ue)[NX][kRegions],
    NotNan (&bnu)[NX][kRegions], NotNan (&bn)[NX][kRegions],
    float (&bstay)[NX][kRegions][kWageErrorStates], NotNan (&wnu)[NX][kRegions][kLanes],
    NotNan (&wn)[NX][kRegions][kLanes], float (&wstay)[NX][kWageErrorStates][kRegions][kLanes],
    const float (&ls)[kRegions], NotNan (&move_ue)[kRegions], NotNan (&move_emp)[kRegions]) {
    constexpr bool kLumpSum = NX > 1;
    auto term = [TM](float v) { return not_nan(v == kNegInf ? v : v * TM); };
    for (int r = 0; r < kRegions; ++r) {
        ue[X][r] = term(ue[X][r]);
        bnu[X][r] = term(bnu[X][r]);
        bn[X][r] = term(bn[X][r]);
        for (int q = 0; q < kWageErrorStates; ++q) bstay[X][r][q] = term(bstay[X][r][q]);
        for (int w = 0; w < kLanes; ++w) {
            wnu[X][r][w] = term(wnu[X][r][w]);
            wn[X][r][w] = term(wn[X][r][w]);
        }
    }
    for (int q = 0; q < kWageErrorStates; ++q)
        for (int r = 0; r < kRegions; ++r)
            for (int w = 0; w < kLanes; ++w) wstay[X][q][r][w] = term(wstay[X][q][r][w]);
    for (int h = 0; h < kRegions; ++h) {
        if constexpr (kLumpSum) {
            move_ue[h] = not_nan(bmv_ue + A * ((MC + bmv_ue) + ls[h]));
            move_emp[h] = not_nan(bmv_emp + A * ((MC + bmv_emp) + ls[h]));
        } else {
            move_ue[h] = not_nan(bmv_ue + A * (bmv_ue + MC));
            move_emp[h] = not_nan(bmv_emp + A * (bmv_emp + MC));
        }
    }
}

// The end of a (t, e) cell: the means over the draws into the value table.
constexpr float kDrawCount = static_cast<float>(kBackwardDraws);  // 30, exact in float
template <int NX, class Emax>
__attribute__((always_inline)) inline void store_means(
    Emax& emax, int t, int e, const float (&sumUE)[NX][kRegions],
    const float (&sumBLUE)[NX][kRegions][kWageErrorStates],
    const float (&sumWHITE)[NX][kRegions][kWageErrorStates][kLanes]) {
    for (int X = 0; X < NX; ++X) {
        for (int h = 0; h < kRegions; ++h) {
            emax(t, e, X, h, 0, UE, 0) = sumUE[X][h] / kDrawCount;
            for (int q = 0; q < kWageErrorStates; ++q) {
                emax(t, e, X, h, 0, BLUE, q) = sumBLUE[X][h][q] / kDrawCount;
                for (int w = 0; w < kRegions; ++w)
                    emax(t, e, X, h, w, WHITE, q) = sumWHITE[X][h][q][w] / kDrawCount;
            }
        }
    }
}

// The pass, for NX origins of the lump-sum term (1: the standard table, no
// term). Everything that does not depend on the origin (shocks, wages,
// retention and offer draws, housing utility) is formed once per draw.
//
// Summation order: the wage index, the housing utility and the values of the
// alternatives are sums of the same terms as in forward_simulation, but
// grouped differently (here IW = e2 term + (base + over40 term) + e term and
// hu = (region - rent) + married; there IW = e term + base + over40 term +
// e2 term and hu = (married - rent) + region). That is deliberate: float
// addition is not associative, and each pass keeps the order the reference
// outputs were made with. Bringing one into the other's order changes the
// last bits of values and, through near-ties, choices and printed figures.
template <int NX>
__attribute__((always_inline)) inline void solve_emax_pass(const Transforms& tr, RowConstants& rc,
                                                          float* EMAX_mat, const float* draws,
                                                          Generator& g) {
    constexpr bool kLumpSum = NX > 1;
    const float MC = rc.moving_cost;
    const float TM = rc.terminal_multiplier;
    const float A = rc.annuity_factor;
    const float rW = rc.retention_prob_white;
    const float rB = rc.retention_prob_blue;
    const float scaleW = tr.wage_shock_scale_white;
    const float scaleB = tr.wage_shock_scale_blue;
    const float persW = tr.wage_persistence_white;
    const float persB = tr.wage_persistence_blue;
    float* rent = rc.regional_rent;
    // The wage subsidy raises every wage of the target regions (a WHITE wage
    // belongs to its work region, a BLUE wage to the housing region).
    const bool wage_subsidy = cfg.with_scenario_code && tr.scenario.type == type_wage;
    const float one_plus_f = tr.scenario.one_plus_f;
    auto subsidised = [=](float wage, int r) {
        return wage_subsidy && is_target_region(r) ? wage * one_plus_f : wage;
    };
    auto emax = [EMAX_mat](int t, int e, int X, int h, int w, int o, int s) -> float& {
        return EMAX_mat[emax_index_origin(t, e, kLumpSum ? X : 0, h, w, o, s)];
    };

    // The lump-sum term of a move by origin and destination, the same in
    // every period and draw.
    float lump_terms[NX][kRegions] = {};
    if constexpr (kLumpSum)
        for (int X = 0; X < NX; ++X)
            for (int r = 0; r < kRegions; ++r) lump_terms[X][r] = lump_sum_term(X, r);

    alignas(32) float tc[kRegions][kLanes];
    for (int h = 0; h < kRegions; ++h) {
        for (int w = 0; w < kRegions; ++w) tc[h][w] = tr.travel_cost_matrix[h][w];
        tc[h][kPadLane] = 0.0f;
    }

    // Per period.
    float hu[kRegions];
    OfferProbabilities offer;
    const float* p_wue = offer.white_after_ue;
    const float* p_w = offer.white;
    const float* p_bue = offer.blue_after_ue;
    const float* p_b = offer.blue;
    // Per period and experience, by origin: discounted continuation values
    // (CW as [housing region][state][work region]) and the sums.
    float CU[NX][kRegions], CB[NX][kRegions][kWageErrorStates];
    alignas(32) float CW[NX][kRegions][kWageErrorStates][kLanes];
    float argW[kRegions], argB[kRegions];
    float sumUE[NX][kRegions], sumBLUE[NX][kRegions][kWageErrorStates];
    alignas(32) float sumWHITE[NX][kRegions][kWageErrorStates][kLanes];
    // Per draw, shared by the origins.
    alignas(32) float retW[kWageErrorStates][kLanes];  // retained WHITE wage [q][work region]
    alignas(32) float woffue[kLanes], woff[kLanes];
    float retB[kRegions][kWageErrorStates], boffue[kRegions], boff[kRegions];
    int sW[kRegions][kWageErrorStates], sB[kRegions][kWageErrorStates];
    float uniforms_te[kBackwardDraws * kUniformsPerDraw];  // the uniforms of one (t, e)
    alignas(32) float exponent[kExponentBuffer], exponential[kExponentBuffer];
    // Per draw and origin.
    alignas(32) NotNan wnu[NX][kRegions][kLanes], wn[NX][kRegions][kLanes];
    alignas(32) float wstay[NX][kWageErrorStates][kRegions]
                           [kLanes];  // [X][q][housing region][work region]
    alignas(32) NotNan keep[NX][kWageErrorStates][kLanes];
    float bstay[NX][kRegions][kWageErrorStates];
    float ue[NX][kRegions];
    NotNan bnu[NX][kRegions], bn[NX][kRegions];
    for (int q = 0; q < kWageErrorStates; ++q) retW[q][kPadLane] = kNegInf;
    woffue[kPadLane] = kNegInf;
    woff[kPadLane] = kNegInf;

    for (int step = 0; step < kMaxPeriods; ++step) {
        const int t = kMaxPeriods - step;
        const bool terminal = t == kMaxPeriods;

        if (t < rc.last_observed_period)
            for (int h = 0; h < kRegions; ++h) rent[h] = rent[h] / (1.0f + tr.rent_growth[h]);
        const float over40 = (static_cast<float>(t) * 0.5f + rc.AGE > 39.5f) ? 1.0f : 0.0f;
        offer_probabilities(tr, rc, t, offer);
        for (int r = 0; r < kRegions; ++r)
            hu[r] = rc.region_utility[r] - rent[r] + rc.married_utility[r];

        for (int e = 0; e <= t; ++e) {
            const float ef = static_cast<float>(e);
            const float e2 = static_cast<float>(e * e);
            const float IW = tr.white_wage_experience_sq * e2 +
                             (rc.white_wage_base + over40 * tr.wage_coef_over40) +
                             tr.white_wage_experience * ef;
            const float IB = tr.blue_wage_experience_sq * e2 +
                             (over40 * tr.wage_coef_over40 + rc.blue_wage_base) +
                             tr.blue_wage_experience * ef;
            for (int r = 0; r < kRegions; ++r) {
                argW[r] = tr.white_wage_region[r] + IW;
                argB[r] = tr.blue_wage_region[r] + IB;
            }
            load_continuations<NX>(emax, t, e, terminal, CU, CB, CW, sumUE, sumBLUE, sumWHITE);

            g.fill_rand01(uniforms_te, kBackwardDraws * kUniformsPerDraw);
            for (int k = 0; k < kBackwardDraws; ++k) {
                // t = 20 reads the slot past the row's last: the successor
                // row's slot 0, copied there on purpose (draw_tables.h).
                const float* shocks = draws + k * kBackwardStride + t * kSlotValues;

                // The draw's uniforms, in the stream's order: per region
                // the retention pairs of q = 0..5, then the four offers.
                const float* uniforms = uniforms_te + k * kUniformsPerDraw;
                // Exponents of the draw: per region the six WHITE and six
                // BLUE stayer wages, then the unemployment utility.
                for (int r = 0; r < kRegions; ++r) {
                    const float u = shocks[r * kComponents + 0];
                    const float z = shocks[r * kComponents + 1];
                    const float b = shocks[r * kComponents + 2];
                    float* arg = exponent + r * kExponentsPerRegion;
                    for (int q = 0; q < kWageErrorStates; ++q) {
                        const float x = persW * P_W_ERROR[q] + z;
                        const float y = persB * P_W_ERROR[q] + b;
                        sW[r][q] = wage_error_quintile(x);
                        sB[r][q] = wage_error_quintile(y);
                        arg[q] = scaleW * x + argW[r];
                        arg[kBlueExponent + q] = scaleB * y + argB[r];
                    }
                    arg[kUnemploymentExponent] = tr.unemployment_utility * u;
                }
                expf_batch(exponent, exponential, kExponentsPerDraw);

                for (int r = 0; r < kRegions; ++r) {
                    const float* d = uniforms + r * kUniformsPerRegion;
                    const float* ex = exponential + r * kExponentsPerRegion;
                    for (int q = 0; q < kWageErrorStates; ++q) {
                        const float wage_w = subsidised(kMonthsPerPeriod * ex[q], r);
                        const float wage_b =
                            subsidised(kMonthsPerPeriod * ex[kBlueExponent + q], r);
                        retW[q][r] = select(d[2 * q] < rW, wage_w, kNegInf);
                        retB[r][q] = select(d[2 * q + 1] < rB, wage_b, kNegInf);
                    }
                    const float new_w = subsidised(kMonthsPerPeriod * ex[0], r);
                    const float new_b = subsidised(kMonthsPerPeriod * ex[kBlueExponent], r);
                    woffue[r] = select(d[kOfferUniform] < p_wue[r], new_w, kNegInf);
                    boffue[r] = select(d[kOfferUniform + 1] < p_bue[r], new_b, kNegInf);
                    woff[r] = select(d[kOfferUniform + 2] < p_w[r], new_w, kNegInf);
                    boff[r] = select(d[kOfferUniform + 3] < p_b[r], new_b, kNegInf);
                    for (int X = 0; X < NX; ++X) {
                        for (int q = 0; q < kWageErrorStates; ++q)
                            bstay[X][r][q] = (CB[X][r][sB[r][q]] + hu[r]) + retB[r][q];
                        ue[X][r] = hu[r] + CU[X][r] + ex[kUnemploymentExponent];
                        const float cb0 = CB[X][r][sB[r][0]];
                        bnu[X][r] = not_nan(boffue[r] + (cb0 + hu[r]));
                        bn[X][r] = not_nan((cb0 + hu[r]) + boff[r]);
                    }
                }

                for (int X = 0; X < NX; ++X) {
                    // WHITE alternatives: wage, retention and offers of the
                    // work region, next state from the housing region's white
                    // shock.
                    for (int h = 0; h < kRegions; ++h) {
                        const float* cw0 = CW[X][h][sW[h][0]];
                        for (int w = 0; w < kLanes; ++w) {
                            const float base_hw = (hu[h] - tc[h][w]) + cw0[w];
                            wnu[X][h][w] = not_nan(woffue[w] + base_hw);
                            wn[X][h][w] = not_nan(base_hw + woff[w]);
                        }
                        for (int q = 0; q < kWageErrorStates; ++q) {
                            const float* cwq = CW[X][h][sW[h][q]];
                            for (int w = 0; w < kLanes; ++w)
                                wstay[X][q][h][w] = ((retW[q][w] + hu[h]) - tc[h][w]) + cwq[w];
                        }
                    }

                    // Best value of moving, from the flow values.
                    NotNan bmv_ue, bmv_emp;
                    if constexpr (kLumpSum)
                        best_moves_lump_sum(ue[X], bnu[X], bn[X], wnu[X], wn[X], MC, lump_terms[X],
                                            bmv_ue, bmv_emp);
                    else
                        best_moves(ue[X], bnu[X], bn[X], wnu[X], wn[X], MC, bmv_ue, bmv_emp);

                    // The move's value by housing region of the state: in
                    // period 20 its flow value times TM, the moving cost and
                    // the term paid once.
                    NotNan move_ue[kRegions], move_emp[kRegions];
                    for (int h = 0; h < kRegions; ++h) {
                        move_ue[h] = bmv_ue;
                        move_emp[h] = bmv_emp;
                    }
                    if (terminal)
                        apply_terminal_multiplier<NX>(X, TM, A, MC, bmv_ue, bmv_emp, ue, bnu, bn,
                                                      bstay, wnu, wn, wstay, lump_terms[X],
                                                      move_ue, move_emp);

                    // Keeping the WHITE job while moving house, to any region.
                    for (int q = 0; q < kWageErrorStates; ++q) {
                        if constexpr (kLumpSum)
                            keep_white_job_lump_sum(wstay[X][q], MC, lump_terms[X], keep[X][q]);
                        else
                            keep_white_job(wstay[X][q], MC, keep[X][q]);
                    }

                    for (int h = 0; h < kRegions; ++h) {
                        const NotNan m_ue = max_of(
                            max_of(max_of(ue[X][h], bnu[X][h]), max_lanes(wnu[X][h])), move_ue[h]);
                        const NotNan m_emp =
                            max_of(max_of(ue[X][h], max_lanes(wn[X][h])), move_emp[h]);
                        sumUE[X][h] += m_ue;
                        for (int q = 0; q < kWageErrorStates; ++q)
                            sumBLUE[X][h][q] += max_of(bstay[X][h][q], m_emp);
                        const NotNan m_white = max_of(m_emp, bn[X][h]);
                        for (int q = 0; q < kWageErrorStates; ++q)
                            for (int w = 0; w < kLanes; ++w)
                                sumWHITE[X][h][q][w] +=
                                    max_of(max_of(wstay[X][q][h][w], m_white), keep[X][q][w]);
                    }
                }
            }

            store_means<NX>(emax, t, e, sumUE, sumBLUE, sumWHITE);
        }
    }
}

}  // namespace
