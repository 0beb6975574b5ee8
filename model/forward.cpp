#include "model/forward.h"

#include <cmath>

#include "model/backward.h"
#include "model/draw_tables.h"
#include "model/sample.h"

namespace {

constexpr float kNegInf = -INFINITY;

}  // namespace

void accumulate_choice_prob(const ChoiceResult& c, int t, float sim_choice_prob[][kMaxPeriods]) {
    double weight[kAlternatives];
    for (int j = 0; j < kAlternatives; ++j) {
        if (c.choice_value[j] > kNegInf) {
            const float delta = c.choice_value[j] - c.best_value;
            weight[j] = std::exp(static_cast<double>(delta) / smoothing_scale);
        } else {
            weight[j] = 0.0;
        }
    }
    double even = 0.0, odd = 0.0;
    for (int j = 0; j + 1 < kAlternatives; j += 2) {
        even += weight[j];
        odd += weight[j + 1];
    }
    const double sum = (even + odd) + weight[kAlternatives - 1];
    // Every weight underflowed: the period adds nothing. Any other
    // normaliser divides, a NaN one (from an infinite weight) included.
    if (sum == 0.0) return;
    for (int j = 0; j < kAlternatives; ++j) {
        if (c.choice_value[j] > kNegInf)
            sim_choice_prob[j][t] += static_cast<float>(weight[j] / sum);
    }
}

namespace {

// The policy's payment in one simulated period (per-period money units), from
// the chosen housing region k and quotient q of the chosen code.
[[maybe_unused]]  // builds with the policy report
float policy_cost(const Transforms& tr, const RowConstants& rc, int h, int q, int k,
                  const float* white_exponent, const float* blue_exponent) {
    const Scenario& sc = tr.scenario;
    switch (sc.type) {
        case type_lump_sum:
            // The term of the move from the previous housing region h.
            return lump_sum_term(h, k);
        case type_rent:
            // f times the unsubsidised rent level of a target housing region.
            return is_target_region(k) ? expf(rc.rent_exponent[k]) * sc.six_f : 0.0f;
        case type_wage:
            // f times the unsubsidised new-job wage of a target job.
            if (q == 1 && is_target_region(k)) return expf(blue_exponent[k]) * sc.six_f;
            if (q >= 2 && is_target_region(white_work_region(q))) return expf(white_exponent[white_work_region(q)]) * sc.six_f;
            return 0.0f;
        case type_travel_cost: {
            if (q < 2 || !is_subsidised_column(white_work_region(q))) return 0.0f;
            const int w = white_work_region(q);
            // f times the unscaled travel cost; at f = 1 the scaled cost is 0.
            if (sc.one_minus_f == 0.0f) return tr.travel_cost_unscaled[k][w];
            return tr.travel_cost_matrix[k][w] * sc.fraction / sc.one_minus_f;
        }
        default:
            return 0.0f;
    }
}

}  // namespace

void skip_forward_simulation(const Transforms& tr, int row, Generator& g) {
    const int D = forward_draw_count(row);
    const int H = simulation_horizon(tr, PERIODS_arr[row]);
    const int per_path = kForwardRand01PerRegion * kRegions * H;
    if constexpr (cfg.initial_state_kind == InitialStateKind::random_initial_state) {
        // The path's occupation, then its housing region, the work region of
        // a WHITE path and the path's periods.
        float skipped[2 + kForwardRand01PerRegion * kRegions * kMaxPeriods];
        for (int d = 0; d < D; ++d) {
            const int o = category_of(g.next(), kOccupationScale, 3);
            g.fill_rand01(skipped, 1 + (o == WHITE ? 1 : 0) + per_path);
        }
    } else {
        g.discard(static_cast<uint64_t>(D) * per_path);
    }
}

void forward_simulation(const Transforms& tr, RowConstants& rc, const float* EMAX_mat,
                        const float* draws, Generator& g, ForwardRecords& rec,
                        const RowOutputs& out) {
    FitRowLog* fit = out.fit;
    const int row = rc.row;
    const int D = forward_draw_count(row);
    const int H = simulation_horizon(tr, rc.PERIODS);
    const int last = H - 1;
    const int override_period = wage_period_override(rc.person);
    const float MC = rc.moving_cost;
    const float rW = rc.retention_prob_white;
    const float rB = rc.retention_prob_blue;
    const float scaleW = tr.wage_shock_scale_white;
    const float scaleB = tr.wage_shock_scale_blue;

    for (int j = 0; j < kAlternatives; ++j)
        for (int t = 0; t < kMaxPeriods; ++t) rec.sim_choice_prob[j][t] = 0.0f;
    for (int d = 0; d < D; ++d) {
        rec.sim_last_rent[d] = 0.0f;
        rec.sim_last_wage[d] = 0.0f;
    }

    // Rents and offer probabilities are the same in every draw: form them
    // once per period of the row. Each draw resets the rents, deflates them
    // last_observed_period times and grows them at the top of every period.
    float rent_path[kMaxPeriods][7];
    float p_wue[kMaxPeriods][7], p_w[kMaxPeriods][7], p_bue[kMaxPeriods][7], p_b[kMaxPeriods][7];
    {
        float rent[7];
        for (int r = 0; r < 7; ++r) {
            rent[r] = rc.regional_rent_base[r];
            if (rc.last_observed_period > 0)
                for (int n = 0; n < rc.last_observed_period; ++n)
                    rent[r] = rent[r] / (1.0f + tr.rent_growth[r]);
        }
        for (int t = 0; t < H; ++t) {
            const float tf = static_cast<float>(t);
            const float t2 = static_cast<float>(t * t);
            const float xW = tr.white_offer_t_sq * t2 + rc.white_offer_base + tr.white_offer_t * tf;
            const float xB = tr.blue_offer_t_sq * t2 + rc.blue_offer_base + tr.blue_offer_t * tf;
            for (int r = 0; r < 7; ++r) {
                rent[r] = (1.0f + tr.rent_growth[r]) * rent[r];
                rent_path[t][r] = rent[r];
                p_wue[t][r] = logistic(xW + tr.white_offer_region[r] + tr.offer_after_ue);
                p_w[t][r] = logistic(xW + tr.white_offer_region[r]);
                p_bue[t][r] = logistic(xB + tr.blue_offer_region[r] + tr.offer_after_ue);
                p_b[t][r] = logistic(xB + tr.blue_offer_region[r]);
                if (cfg.with_first_period_rules && t == 0) {
                    p_wue[t][r] = p_wue[t][r] * tr.first_period_offer_white;
                    p_bue[t][r] = p_bue[t][r] * tr.first_period_offer_blue;
                }
                if constexpr (!cfg.with_mobility)  // no job is ever offered
                    p_wue[t][r] = p_w[t][r] = p_bue[t][r] = p_b[t][r] = 0.0f;
            }
        }
        for (int r = 0; r < 7; ++r) rc.regional_rent[r] = rent[r];
    }

    PeriodValues v;
    ChoiceResult c;
    float stayer_white[7], new_white[7], stayer_blue[7], new_blue[7];
    int sW[7], sB[7];
    float ret_white[7], woffue[7], woff[7];
    float CW0[7][7], CWs[7][7];
    float white_exponent[7], blue_exponent[7];  // of the new-job wages
    // The wage subsidy raises the four wages of each target region.
    const bool wage_subsidy = cfg.with_scenario_code && tr.scenario.type == type_wage;

    MessageBuffer* text = out.text;
    // The sums below add the same terms as the backward pass in other
    // groupings (see the note in backward_pass.h): keep each order as it is.
    for (int d = 0; d < D; ++d) {
        if constexpr (cfg.trace_kind != TraceKind::none)
            text->print("%hu %hu %hu %hu ", static_cast<unsigned short>(rc.person),
                        static_cast<unsigned short>(rep_category(row)),
                        static_cast<unsigned short>(rc.type_block), static_cast<unsigned short>(d));
        int h = 0, o = UE, wp = 0, e = 0, qW = 0, qB = 0;
        if constexpr (cfg.initial_state_kind == InitialStateKind::random_initial_state) {
            // Occupation 0 UE, 1 WHITE, 2 BLUE, then the housing region, then
            // for WHITE the work region, each from one generator value.
            o = category_of(g.next(), kOccupationScale, 3);
            h = category_of(g.next(), kRegionScale, 7);
            if (o == WHITE) wp = category_of(g.next(), kRegionScale, 7);
        }
        const float* draw_row = draws + d * kForwardStride;
        for (int t = 0; t < H; ++t) {
            const float* rent = rent_path[t];
            const float over40 = (static_cast<float>(t) * 0.5f + rc.AGE > 39.5f) ? 1.0f : 0.0f;
            const float ef = static_cast<float>(e);
            const float e2 = static_cast<float>(e * e);
            const float IW = tr.white_wage_experience * ef + rc.white_wage_base +
                             over40 * tr.wage_coef_over40 + tr.white_wage_experience_sq * e2;
            const float IB = tr.blue_wage_experience * ef + rc.blue_wage_base +
                             over40 * tr.wage_coef_over40 + tr.blue_wage_experience_sq * e2;
            const float pW = P_W_ERROR[qW] * tr.wage_persistence_white;
            const float pB = P_W_ERROR[qB] * tr.wage_persistence_blue;
            const float* shocks = draw_row + t * kSlotValues;
            const float unemployment_flow = expf(shocks[h * 3 + 0] * tr.unemployment_utility);
            const float* next_e = EMAX_mat + emax_index(t + 1, e, 0, 0, 0, 0);
            const float* next_e1 = EMAX_mat + emax_index(t + 1, e + 1, 0, 0, 0, 0);

            for (int r = 0; r < 7; ++r) {
                const float z = shocks[r * 3 + 1];
                const float b = shocks[r * 3 + 2];
                const float x = pW + z;
                const float y = pB + b;
                const float argW = tr.white_wage_region[r] + IW;
                const float argB = tr.blue_wage_region[r] + IB;
                white_exponent[r] = argW + z * scaleW;
                blue_exponent[r] = argB + b * scaleB;
                stayer_white[r] = kMonthsPerPeriod * expf(scaleW * x + argW);
                // With no carried shock x is z itself, and both wages are one value.
                new_white[r] = pW == 0.0f ? stayer_white[r] : kMonthsPerPeriod * expf(white_exponent[r]);
                stayer_blue[r] = kMonthsPerPeriod * expf(scaleB * y + argB);
                new_blue[r] = pB == 0.0f ? stayer_blue[r] : kMonthsPerPeriod * expf(blue_exponent[r]);
                if (wage_subsidy && is_target_region(r)) {
                    const float factor = tr.scenario.one_plus_f;
                    stayer_white[r] = stayer_white[r] * factor;
                    new_white[r] = new_white[r] * factor;
                    stayer_blue[r] = stayer_blue[r] * factor;
                    new_blue[r] = new_blue[r] * factor;
                }
                sW[r] = wage_error_quintile(x);
                sB[r] = wage_error_quintile(y);

                const float u1 = rand01(g);
                const float u2 = rand01(g);
                const float u3 = rand01(g);
                const float u4 = rand01(g);
                const float u5 = rand01(g);
                const float u6 = rand01(g);
                ret_white[r] = !cfg.with_mobility || u1 < rW ? stayer_white[r] : kNegInf;
                woffue[r] = u3 < p_wue[t][r] ? new_white[r] : kNegInf;
                woff[r] = u5 < p_w[t][r] ? new_white[r] : kNegInf;
                const float boff = u6 < p_b[t][r] ? new_blue[r] : kNegInf;
                const float boffue = u4 < p_bue[t][r] ? new_blue[r] : kNegInf;
                const float ret_blue = !cfg.with_mobility || u2 < rB ? stayer_blue[r] : kNegInf;

                const float CU = discount_factor * next_e[emax_index(0, 0, r, 0, UE, 0)];
                const float CB0 = discount_factor * next_e1[emax_index(0, 0, r, 0, BLUE, 0)];
                const float CBs = discount_factor * next_e1[emax_index(0, 0, r, 0, BLUE, sB[r])];
                for (int w = 0; w < 7; ++w) {
                    CW0[r][w] = discount_factor * next_e1[emax_index(0, 0, r, w, WHITE, 0)];
                    CWs[r][w] = discount_factor * next_e1[emax_index(0, 0, r, w, WHITE, sW[r])];
                }
                const float hu = (rc.married_utility[r] - rent[r]) + rc.region_utility[r];
                float ue = (unemployment_flow + hu) + CU;
                if (t == 0) ue = ue + tr.first_period_utility[r];
                v.ue[r] = ue;
                v.blue_new_after_ue[r] = (boffue + CB0) + hu;
                v.blue_new[r] = (CB0 + boff) + hu;
                v.blue_stay[r] = (ret_blue + CBs) + hu;
            }

            for (int k = 0; k < 7; ++k) {
                for (int w = 0; w < 7; ++w) {
                    const float tc = tr.travel_cost_matrix[k][w];
                    v.white_new_after_ue[k][w] = woffue[w] + rc.region_utility[k] - rent[k] +
                                                 rc.married_utility[k] - tc + CW0[k][w];
                    v.white_new[k][w] = woff[w] + rc.region_utility[k] - rent[k] +
                                        rc.married_utility[k] - tc + CW0[k][w];
                    v.white_stay[k][w] = CWs[k][w] + ret_white[w] + rc.region_utility[k] -
                                         rent[k] + rc.married_utility[k] - tc;
                }
            }

            const bool last_period = t == last;
            if constexpr (cfg.with_lump_sum) {
                // Every move is priced from the path's current housing region.
                float term[7];
                for (int k = 0; k < 7; ++k) term[k] = lump_sum_term(h, k);
                choice_scan(v, o, t == 0, h, wp, MC, last_period, c, true, term);
            } else {
                choice_scan(v, o, cfg.with_first_period_rules && t == 0, h, wp, MC, last_period, c,
                            cfg.with_mobility);
            }

            if constexpr (cfg.with_invalid_selection_check) {
                // Nobody may leave the fixed state: report any choice that does.
                // A scan that chose nothing (-1) is reported, and its code
                // split like any other (quotient 0, remainder -1).
                if (c.code < 0) text->print("Invalid selection -1\n");
                const int cq = code_quotient(c.code), ck = code_housing(c.code);
                if (ck != h)
                    text->print("Invalid selection moved housing from %hu to %hu\n",
                                static_cast<unsigned short>(h), static_cast<unsigned short>(ck));
                const int co = occupation_of_quotient(cq);
                // The old state prints as its number, the new one by name:
                // fixed message text (see messages.h).
                static const char* const kTo[3] = {"UE", "WHITE", "BLUE"};
                if (co != o)
                    text->print("Invalid selection moved state from %hu to %s\n",
                                static_cast<unsigned short>(o), kTo[co]);
            }

            // State update from the chosen code. A period in which no value is
            // a number (only possible with overflowing parameters) chooses
            // nothing: the path keeps its position instead of indexing by -1.
            const int own = own_code(o, h, wp);
            const int x = c.code >= 0 ? c.code : own;
            const int q = code_quotient(x);
            const int k = code_housing(x);
            if constexpr (cfg.trace_kind == TraceKind::choice_trace) {
                text->print("%hu ", static_cast<unsigned short>(c.code));
            } else if constexpr (cfg.trace_kind == TraceKind::wage_trace) {
                float wage = 0.0f;
                if (q == 1) wage = c.blue_flag ? stayer_blue[k] : new_blue[k];
                else if (q >= 2) wage = c.white_flag ? stayer_white[white_work_region(q)] : new_white[white_work_region(q)];
                text->print("%.3f ", static_cast<double>(wage / kMonthsPerPeriod));
            } else if constexpr (cfg.trace_kind == TraceKind::rent_trace) {
                text->print("%.3f ", static_cast<double>(rent[k] / kMonthsPerPeriod));
            }
            if constexpr (cfg.with_scenario_report) {
                const int slot = d * kMaxPeriods + t;
                out.period_cost[slot] = policy_cost(tr, rc, h, q, k, white_exponent, blue_exponent);
                out.period_best[slot] = c.best_value;
            }
            h = k;
            int work_region = -1;
            if (q == 0) {
                o = UE;
                qW = 0;
                qB = 0;
            } else if (q == 1) {
                o = BLUE;
                ++e;
                wp = k;
                qB = sB[k];
                qW = 0;
                work_region = k;
            } else {
                const int w = white_work_region(q);
                o = WHITE;
                ++e;
                wp = w;
                qW = sW[w];
                qB = 0;
                work_region = w;
            }
            rec.choice[t][d] = static_cast<int16_t>(x);
            rec.housing[t][d] = static_cast<int16_t>(k);
            rec.occupation[t][d] = static_cast<int16_t>(o);
            rec.work[t][d] = static_cast<int16_t>(work_region);
            if constexpr (cfg.with_fit_report) fit_record_period(*fit, t, x);

            if (last_period) {
                if constexpr (cfg.with_likelihood)
                    rec.sim_last_rent[d] = live_arr[row][t] >= 0 ? rent[k] / kMonthsPerPeriod : 0.0f;
                float wage = 0.0f;
                if (o == WHITE) wage = c.white_flag ? stayer_white[wp] : new_white[wp];
                else if (o == BLUE) wage = c.blue_flag ? stayer_blue[k] : new_blue[k];
                if constexpr (cfg.with_fit_report)
                    fit_record_last_period(*fit, row, t, x, rent[k], wage);
                if (override_period < 0) rec.sim_last_wage[d] = wage / kMonthsPerPeriod;
            } else if (cfg.with_likelihood && t == override_period) {
                float wage = 0.0f;
                if (o == WHITE) wage = new_white[wp];
                else if (o == BLUE) wage = new_blue[k];
                rec.sim_last_wage[d] = wage / kMonthsPerPeriod;
            }

            // Only the likelihood reads the smoothed probabilities.
            if constexpr (!cfg.with_likelihood) continue;
            accumulate_choice_prob(c, t, rec.sim_choice_prob);
            if (d == D - 1) {
                const float divisor = static_cast<float>(D);
                for (int j = 0; j < kAlternatives; ++j)
                    rec.sim_choice_prob[j][t] = rec.sim_choice_prob[j][t] / divisor;
            }
        }
        if constexpr (cfg.trace_kind != TraceKind::none) text->print("\n");
    }
}
