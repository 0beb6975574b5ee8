/*
 * Solves one row's value table by walking the periods from 20 down to 1 and, within a period, the
 * experience levels 0 to t. For each pair it prepares wage arguments and discounted next-period
 * values, takes the best alternative under each simulated draw, and stores the averages. A period
 * before 20 reads cells that the period after it has just written, so the outer loop cannot be
 * reordered. Random numbers are consumed in a fixed order and count, and the row's rent changes
 * along the way.
 */
#include "model/backward.h"

#include "model/draw_tables.h"

namespace {

// Marks an alternative that is not open: adding finite terms leaves it at minus infinity, so it
// loses to any finite value in max2.
constexpr float kNegInf = -INFINITY;

inline float max2(float a, float b) { return a > b ? a : b; }

}  // namespace

// Needs rc fresh from init_individual, because the rent in it is deflated in place. Each region
// and draw takes 16 rand01 calls, over 230 pairs of t and e: 230 * 30 * 7 * 16 = 772,800. Cells of
// period 0 and of experience above t are left as they were.
void solve_emax(const Transforms& tr, RowConstants& rc, float* EMAX_mat, Generator& g) {
    const float* draws = &randn_b_arr[0][0][0][0][0];
    constexpr size_t kTableSize = static_cast<size_t>(kBackwardDraws) * kRows * kCell;
    const int I = rc.row;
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

    // Per period.
    float hu[7], p_wue[7], p_w[7], p_bue[7], p_b[7];
    // Per period and experience: discounted continuation values.
    float CU[7], CB[7][6], CW[7][7][6];
    float argW[7], argB[7];
    float sumUE[7], sumBLUE[7][6], sumWHITE[7][7][6];
    // Per draw.
    float retW[7][6];   // retained_white_wage[work region][q]
    float bstay[7][6];  // blue_stay_value[h][q]
    int sW[7][6];       // next WHITE state from the white shock of region r
    float woffue[7], boffue[7], woff[7], boff[7];
    float ue[7], bnu[7], bn[7];
    float wnu[7][7], wn[7][7], wstay[7][7][6];
    float keepmove[7][6];

    for (int step = 0; step < 20; ++step) {
        const int t = 20 - step;
        const bool terminal = t == 20;

        // The division accumulates as t falls: with last_observed_period 10 the rent is first
        // divided at t = 9, and by t = 7 it has been divided three times. From period 10 on it
        // keeps its given value.
        if (t < rc.last_observed_period)
            for (int h = 0; h < 7; ++h) rent[h] = rent[h] / (1.0f + tr.rent_growth[h]);
        // Each period adds half a year and the comparison is strict: with AGE 30, t = 19 gives
        // 39.5 and the flag 0, t = 20 gives 40 and the flag 1.
        const float over40 = (static_cast<float>(t) * 0.5f + rc.AGE > 39.5f) ? 1.0f : 0.0f;
        const float tf = static_cast<float>(t);
        const float t2 = static_cast<float>(t * t);
        const float xW = tr.white_offer_t_sq * t2 + rc.white_offer_base + tr.white_offer_t * tf;
        const float xB = tr.blue_offer_t_sq * t2 + rc.blue_offer_base + tr.blue_offer_t * tf;
        for (int r = 0; r < 7; ++r) {
            p_wue[r] = logistic(xW + tr.white_offer_region[r] + tr.offer_after_ue);
            p_w[r] = logistic(xW + tr.white_offer_region[r]);
            p_bue[r] = logistic(xB + tr.blue_offer_region[r] + tr.offer_after_ue);
            p_b[r] = logistic(xB + tr.blue_offer_region[r]);
            hu[r] = rc.region_utility[r] - rent[r] + rc.married_utility[r];
        }

        for (int e = 0; e <= t; ++e) {
            const float ef = static_cast<float>(e);
            const float e2 = static_cast<float>(e * e);
            const float IW = tr.white_wage_experience_sq * e2 +
                             (rc.white_wage_base + over40 * tr.wage_coef_over40) +
                             tr.white_wage_experience * ef;
            const float IB = tr.blue_wage_experience_sq * e2 +
                             (over40 * tr.wage_coef_over40 + rc.blue_wage_base) +
                             tr.blue_wage_experience * ef;
            for (int r = 0; r < 7; ++r) {
                argW[r] = tr.white_wage_region[r] + IW;
                argB[r] = tr.blue_wage_region[r] + IB;
            }
            if (terminal) {
                for (int r = 0; r < 7; ++r) {
                    CU[r] = 0.0f;
                    for (int s = 0; s < 6; ++s) CB[r][s] = 0.0f;
                    for (int w = 0; w < 7; ++w)
                        for (int s = 0; s < 6; ++s) CW[r][w][s] = 0.0f;
                }
            } else {
                for (int r = 0; r < 7; ++r) {
                    // UE keeps experience at e, while both kinds of job raise it to e + 1. With t
                    // at most 19 and e at most t, the largest experience read is 20, which period
                    // t + 1 has filled.
                    CU[r] = discount_factor * EMAX_mat[emax_index(t + 1, e, r, 0, UE, 0)];
                    for (int s = 0; s < 6; ++s)
                        CB[r][s] = discount_factor * EMAX_mat[emax_index(t + 1, e + 1, r, 0, BLUE, s)];
                    for (int w = 0; w < 7; ++w)
                        for (int s = 0; s < 6; ++s)
                            CW[r][w][s] =
                                discount_factor * EMAX_mat[emax_index(t + 1, e + 1, r, w, WHITE, s)];
                }
            }
            for (int h = 0; h < 7; ++h) {
                sumUE[h] = 0.0f;
                for (int q = 0; q < 6; ++q) sumBLUE[h][q] = 0.0f;
                for (int w = 0; w < 7; ++w)
                    for (int q = 0; q < 6; ++q) sumWHITE[h][w][q] = 0.0f;
            }

            for (int k = 0; k < kBackwardDraws; ++k) {
                // Period 20 takes the values that follow slot 19 in storage
                // order; the very last cell of the table wraps to its start.
                size_t base = (static_cast<size_t>(k) * kRows + I) * kCell +
                              static_cast<size_t>(t) * (kRegions * kComponents);
                if (base >= kTableSize) base -= kTableSize;
                const float* shocks = draws + base;

                for (int r = 0; r < 7; ++r) {
                    const float u = shocks[r * 3 + 0];
                    const float z = shocks[r * 3 + 1];
                    const float b = shocks[r * 3 + 2];
                    float new_white = 0.0f, new_blue = 0.0f, cb0 = 0.0f;
                    for (int q = 0; q < 6; ++q) {
                        // P_W_ERROR[0] is 0, so q = 0 leaves the fresh shock alone. For q = 1 with
                        // persW 0.5 and z 0.1, x is about -0.541, which wage_error_quintile puts
                        // in state 2.
                        const float x = persW * P_W_ERROR[q] + z;
                        const float y = persB * P_W_ERROR[q] + b;
                        sW[r][q] = wage_error_quintile(x);
                        const int sB = wage_error_quintile(y);
                        // Both numbers are drawn whether or not they are needed, WHITE before
                        // BLUE: skipping or swapping a call would shift the random numbers that
                        // follow.
                        const float d1 = rand01(g);
                        const float d2 = rand01(g);
                        const bool keepW = d1 < rW;
                        const bool keepB = d2 < rB;
                        float wage_w = kNegInf, wage_b = kNegInf;
                        // At q = 0 the wage is worked out even if the job is lost, because the
                        // offers below reuse it as the wage of a new job. For other q a lost job
                        // skips the expf call.
                        if (keepW || q == 0) wage_w = 6.0f * expf(scaleW * x + argW[r]);
                        if (keepB || q == 0) wage_b = 6.0f * expf(scaleB * y + argB[r]);
                        if (q == 0) {
                            new_white = wage_w;
                            new_blue = wage_b;
                            cb0 = CB[r][sB];
                        }
                        retW[r][q] = keepW ? wage_w : kNegInf;
                        const float retB = keepB ? wage_b : kNegInf;
                        bstay[r][q] = (CB[r][sB] + hu[r]) + retB;
                    }
                    woffue[r] = rand01(g) < p_wue[r] ? new_white : kNegInf;
                    boffue[r] = rand01(g) < p_bue[r] ? new_blue : kNegInf;
                    woff[r] = rand01(g) < p_w[r] ? new_white : kNegInf;
                    boff[r] = rand01(g) < p_b[r] ? new_blue : kNegInf;
                    ue[r] = hu[r] + CU[r] + expf(tr.unemployment_utility * u);
                    bnu[r] = boffue[r] + (cb0 + hu[r]);
                    bn[r] = (cb0 + hu[r]) + boff[r];
                }

                for (int h = 0; h < 7; ++h) {
                    for (int w = 0; w < 7; ++w) {
                        const float tc = tr.travel_cost_matrix[h][w];
                        // A new WHITE job starts from the state of the q = 0 shock. The shock
                        // belongs to the work region, so sW is indexed by w, not by h.
                        const float base_hw = (hu[h] - tc) + CW[h][w][sW[h][0]];
                        wnu[h][w] = woffue[w] + base_hw;
                        wn[h][w] = base_hw + woff[w];
                        for (int q = 0; q < 6; ++q)
                            wstay[h][w][q] = ((retW[w][q] + hu[h]) - tc) + CW[h][w][sW[h][q]];
                    }
                }

                // Best value of moving, formed from the flow values.
                float bmv_ue = kNegInf, bmv_emp = kNegInf;
                // Each destination is priced with MC taken off once. This has to run before the
                // terminal step below, which rescales ue, bnu, bn, wnu and wn in place.
                for (int r = 0; r < 7; ++r) {
                    bmv_ue = max2(bmv_ue, ue[r] - MC);
                    bmv_ue = max2(bmv_ue, bnu[r] - MC);
                    bmv_emp = max2(bmv_emp, ue[r] - MC);
                    bmv_emp = max2(bmv_emp, bn[r] - MC);
                    for (int w = 0; w < 7; ++w) {
                        bmv_ue = max2(bmv_ue, wnu[r][w] - MC);
                        bmv_emp = max2(bmv_emp, wn[r][w] - MC);
                    }
                }

                if (terminal) {
                    // Staying values become terminal values; an alternative
                    // that is not open (-inf) stays closed whatever the sign
                    // of the multiplier.
                    auto term = [TM](float v) { return v == kNegInf ? v : v * TM; };
                    for (int r = 0; r < 7; ++r) {
                        ue[r] = term(ue[r]);
                        bnu[r] = term(bnu[r]);
                        bn[r] = term(bn[r]);
                        for (int q = 0; q < 6; ++q) bstay[r][q] = term(bstay[r][q]);
                        for (int w = 0; w < 7; ++w) {
                            wnu[r][w] = term(wnu[r][w]);
                            wn[r][w] = term(wn[r][w]);
                            for (int q = 0; q < 6; ++q) wstay[r][w][q] = term(wstay[r][w][q]);
                        }
                    }
                    // Adding MC back gives the value before the moving cost, so A scales that
                    // value alone and the cost counts once: with 100 before cost, MC 10 and A 4,
                    // the result is 90 + 4 * 100 = 490.
                    bmv_ue = bmv_ue + A * (bmv_ue + MC);
                    bmv_emp = bmv_emp + A * (bmv_emp + MC);
                }

                // Keeping the WHITE job while moving house, to any region.
                for (int w = 0; w < 7; ++w) {
                    for (int q = 0; q < 6; ++q) {
                        float m = wstay[0][w][q];
                        for (int d = 1; d < 7; ++d) m = max2(m, wstay[d][w][q]);
                        keepmove[w][q] = m - MC;
                    }
                }

                for (int h = 0; h < 7; ++h) {
                    float m_ue = max2(ue[h], bnu[h]);
                    // m_emp is shared by BLUE and WHITE and leaves out the plain bn[h]. WHITE gets
                    // it through m_white; BLUE can reach it only through bmv_emp, with MC taken
                    // off.
                    float m_emp = ue[h];
                    for (int w = 0; w < 7; ++w) {
                        m_ue = max2(m_ue, wnu[h][w]);
                        m_emp = max2(m_emp, wn[h][w]);
                    }
                    m_ue = max2(m_ue, bmv_ue);
                    m_emp = max2(m_emp, bmv_emp);
                    sumUE[h] += m_ue;
                    for (int q = 0; q < 6; ++q) sumBLUE[h][q] += max2(bstay[h][q], m_emp);
                    const float m_white = max2(m_emp, bn[h]);
                    for (int w = 0; w < 7; ++w)
                        for (int q = 0; q < 6; ++q)
                            sumWHITE[h][w][q] +=
                                max2(max2(wstay[h][w][q], m_white), keepmove[w][q]);
                }
            }

            for (int h = 0; h < 7; ++h) {
                // The sums run over kBackwardDraws draws, so the divisor 30 has to equal that
                // count. UE is stored at w = 0 and s = 0, and BLUE at w = 0, the same cells that
                // period t - 1 reads back.
                EMAX_mat[emax_index(t, e, h, 0, UE, 0)] = sumUE[h] / 30.0f;
                for (int q = 0; q < 6; ++q)
                    EMAX_mat[emax_index(t, e, h, 0, BLUE, q)] = sumBLUE[h][q] / 30.0f;
                for (int w = 0; w < 7; ++w)
                    for (int q = 0; q < 6; ++q)
                        EMAX_mat[emax_index(t, e, h, w, WHITE, q)] = sumWHITE[h][w][q] / 30.0f;
            }
        }
    }
}
