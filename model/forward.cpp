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

namespace {

// The row's period tables: rents and offer probabilities are the same in
// every draw, so they are formed once per period of the row. The rents
// start from the base level deflated last_observed_period times and grow at
// the top of every period.
struct PeriodTables {
    float rent[kMaxPeriods][kRegions];
    OfferProbabilities offer[kMaxPeriods];
};

void form_period_tables(const Transforms& tr, const RowConstants& rc, int H, PeriodTables& tables) {
    float rent[kRegions];
    for (int r = 0; r < kRegions; ++r) {
        rent[r] = rc.regional_rent_base[r];
        if (rc.last_observed_period > 0)
            for (int n = 0; n < rc.last_observed_period; ++n)
                rent[r] = rent[r] / (1.0f + tr.rent_growth[r]);
    }
    for (int t = 0; t < H; ++t) {
        OfferProbabilities& p = tables.offer[t];
        offer_probabilities(tr, rc, t, p);
        for (int r = 0; r < kRegions; ++r) {
            rent[r] = (1.0f + tr.rent_growth[r]) * rent[r];
            tables.rent[t][r] = rent[r];
            if (cfg.with_first_period_rules && t == 0) {
                p.white_after_ue[r] = p.white_after_ue[r] * tr.first_period_offer_white;
                p.blue_after_ue[r] = p.blue_after_ue[r] * tr.first_period_offer_blue;
            }
            if constexpr (!cfg.with_mobility)  // no job is ever offered
                p.white_after_ue[r] = p.white[r] = p.blue_after_ue[r] = p.blue[r] = 0.0f;
        }
    }
}

// Where a path is at the start of a period.
struct PathState {
    int h = 0;                // housing region
    int o = UE;               // occupation
    int wp = 0;               // work region of the job (WHITE: where it is; BLUE: h)
    int e = 0;                // experience: periods worked
    int qW = 0, qB = 0;       // carried wage-error state of the WHITE and BLUE job
};

// The initial state: the fixed one, or with random initial states the
// occupation, then the housing region, then for WHITE the work region, each
// from one generator value.
PathState initial_state(Generator& g) {
    PathState s;
    if constexpr (cfg.initial_state_kind == InitialStateKind::random_initial_state) {
        s.o = category_of(g.next(), kOccupationScale, kOccupations);
        s.h = category_of(g.next(), kRegionScale, kRegions);
        if (s.o == WHITE) s.wp = category_of(g.next(), kRegionScale, kRegions);
    }
    return s;
}

// The wages of one period by region (per-period amounts): the stayer's wage
// with the carried shock and a new job's, their exponents before the
// subsidy and the wage-error states the shocks lead to.
struct PeriodWages {
    float stayer_white[kRegions], new_white[kRegions];
    float stayer_blue[kRegions], new_blue[kRegions];
    float white_exponent[kRegions], blue_exponent[kRegions];  // of the new-job wages
    int sW[kRegions], sB[kRegions];
};

// The wages and the values of every alternative in period t of a path at s,
// from the period's shocks and the value table of period t + 1. Makes the
// period's 6 x 7 rand01 calls, region by region.
void period_values(const Transforms& tr, const RowConstants& rc, const PeriodTables& tables,
                   int t, const PathState& s, const float* shocks, const float* EMAX_mat,
                   Generator& g, PeriodWages& wg, PeriodValues& v) {
    const float* rent = tables.rent[t];
    const OfferProbabilities& p = tables.offer[t];
    const float rW = rc.retention_prob_white;
    const float rB = rc.retention_prob_blue;
    const float scaleW = tr.wage_shock_scale_white;
    const float scaleB = tr.wage_shock_scale_blue;
    // The wage subsidy raises the four wages of each target region.
    const bool wage_subsidy = cfg.with_scenario_code && tr.scenario.type == type_wage;
    float ret_white[kRegions], woffue[kRegions], woff[kRegions];
    float CW0[kRegions][kRegions], CWs[kRegions][kRegions];

    const float over40 = (static_cast<float>(t) * 0.5f + rc.AGE > 39.5f) ? 1.0f : 0.0f;
    const float ef = static_cast<float>(s.e);
    const float e2 = static_cast<float>(s.e * s.e);
    const float IW = tr.white_wage_experience * ef + rc.white_wage_base +
                     over40 * tr.wage_coef_over40 + tr.white_wage_experience_sq * e2;
    const float IB = tr.blue_wage_experience * ef + rc.blue_wage_base +
                     over40 * tr.wage_coef_over40 + tr.blue_wage_experience_sq * e2;
    const float pW = P_W_ERROR[s.qW] * tr.wage_persistence_white;
    const float pB = P_W_ERROR[s.qB] * tr.wage_persistence_blue;
    const float unemployment_flow = expf(shocks[s.h * kComponents + 0] * tr.unemployment_utility);
    const float* next_e = EMAX_mat + emax_index(t + 1, s.e, 0, 0, 0, 0);
    const float* next_e1 = EMAX_mat + emax_index(t + 1, s.e + 1, 0, 0, 0, 0);

    for (int r = 0; r < kRegions; ++r) {
        const float z = shocks[r * kComponents + 1];
        const float b = shocks[r * kComponents + 2];
        const float x = pW + z;
        const float y = pB + b;
        const float argW = tr.white_wage_region[r] + IW;
        const float argB = tr.blue_wage_region[r] + IB;
        wg.white_exponent[r] = argW + z * scaleW;
        wg.blue_exponent[r] = argB + b * scaleB;
        wg.stayer_white[r] = kMonthsPerPeriod * expf(scaleW * x + argW);
        // With no carried shock x is z itself, and both wages are one value.
        wg.new_white[r] = pW == 0.0f ? wg.stayer_white[r] : kMonthsPerPeriod * expf(wg.white_exponent[r]);
        wg.stayer_blue[r] = kMonthsPerPeriod * expf(scaleB * y + argB);
        wg.new_blue[r] = pB == 0.0f ? wg.stayer_blue[r] : kMonthsPerPeriod * expf(wg.blue_exponent[r]);
        if (wage_subsidy && is_target_region(r)) {
            const float factor = tr.scenario.one_plus_f;
            wg.stayer_white[r] = wg.stayer_white[r] * factor;
            wg.new_white[r] = wg.new_white[r] * factor;
            wg.stayer_blue[r] = wg.stayer_blue[r] * factor;
            wg.new_blue[r] = wg.new_blue[r] * factor;
        }
        wg.sW[r] = wage_error_quintile(x);
        wg.sB[r] = wage_error_quintile(y);

        // In the stream's order: retention of the WHITE and the BLUE job, the
        // WHITE and BLUE offers after UE, then the WHITE and BLUE offers.
        const float u1 = rand01(g);
        const float u2 = rand01(g);
        const float u3 = rand01(g);
        const float u4 = rand01(g);
        const float u5 = rand01(g);
        const float u6 = rand01(g);
        ret_white[r] = !cfg.with_mobility || u1 < rW ? wg.stayer_white[r] : kNegInf;
        woffue[r] = u3 < p.white_after_ue[r] ? wg.new_white[r] : kNegInf;
        woff[r] = u5 < p.white[r] ? wg.new_white[r] : kNegInf;
        const float boff = u6 < p.blue[r] ? wg.new_blue[r] : kNegInf;
        const float boffue = u4 < p.blue_after_ue[r] ? wg.new_blue[r] : kNegInf;
        const float ret_blue = !cfg.with_mobility || u2 < rB ? wg.stayer_blue[r] : kNegInf;

        const float CU = discount_factor * next_e[emax_index(0, 0, r, 0, UE, 0)];
        const float CB0 = discount_factor * next_e1[emax_index(0, 0, r, 0, BLUE, 0)];
        const float CBs = discount_factor * next_e1[emax_index(0, 0, r, 0, BLUE, wg.sB[r])];
        for (int w = 0; w < kRegions; ++w) {
            CW0[r][w] = discount_factor * next_e1[emax_index(0, 0, r, w, WHITE, 0)];
            CWs[r][w] = discount_factor * next_e1[emax_index(0, 0, r, w, WHITE, wg.sW[r])];
        }
        const float hu = (rc.married_utility[r] - rent[r]) + rc.region_utility[r];
        float ue = (unemployment_flow + hu) + CU;
        if (t == 0) ue = ue + tr.first_period_utility[r];
        v.ue[r] = ue;
        v.blue_new_after_ue[r] = (boffue + CB0) + hu;
        v.blue_new[r] = (CB0 + boff) + hu;
        v.blue_stay[r] = (ret_blue + CBs) + hu;
    }

    for (int k = 0; k < kRegions; ++k) {
        for (int w = 0; w < kRegions; ++w) {
            const float tc = tr.travel_cost_matrix[k][w];
            v.white_new_after_ue[k][w] = woffue[w] + rc.region_utility[k] - rent[k] +
                                         rc.married_utility[k] - tc + CW0[k][w];
            v.white_new[k][w] = woff[w] + rc.region_utility[k] - rent[k] +
                                rc.married_utility[k] - tc + CW0[k][w];
            v.white_stay[k][w] = CWs[k][w] + ret_white[w] + rc.region_utility[k] - rent[k] +
                                 rc.married_utility[k] - tc;
        }
    }
}

// The choice of the period: the scan of the path's alternatives.
void choose(const PeriodValues& v, const PathState& s, int t, bool last_period, float MC,
            ChoiceResult& c) {
    if constexpr (cfg.with_lump_sum) {
        // Every move is priced from the path's current housing region.
        float term[kRegions];
        for (int k = 0; k < kRegions; ++k) term[k] = lump_sum_term(s.h, k);
        choice_scan(v, s.o, t == 0, s.h, s.wp, MC, last_period, c, true, term);
    } else {
        choice_scan(v, s.o, cfg.with_first_period_rules && t == 0, s.h, s.wp, MC, last_period, c,
                    cfg.with_mobility);
    }
}

// The state update for the chosen code x (quotient q, housing region k).
// Returns the work region of the period, -1 in a UE period.
int move_to(PathState& s, int q, int k, const PeriodWages& wg) {
    s.h = k;
    if (q == 0) {
        s.o = UE;
        s.qW = 0;
        s.qB = 0;
        return -1;
    }
    if (q == 1) {
        s.o = BLUE;
        ++s.e;
        s.wp = k;
        s.qB = wg.sB[k];
        s.qW = 0;
        return k;
    }
    const int w = white_work_region(q);
    s.o = WHITE;
    ++s.e;
    s.wp = w;
    s.qW = wg.sW[w];
    s.qB = 0;
    return w;
}

// Everything a build adds per path besides the state: the records of the
// row, trace lines, selection diagnostics, the policy cost, the fit and
// likelihood records and the smoothed probabilities. Each step costs
// nothing in a build without its switch.
class PathRecorder {
public:
    PathRecorder(const Transforms& tr, const RowConstants& rc, const RowOutputs& out,
                 ForwardRecords& rec, int D)
        : tr_(tr), rc_(rc), out_(out), rec_(rec), D_(D),
          override_period_(wage_period_override(rc.person)) {
        for (int j = 0; j < kAlternatives; ++j)
            for (int t = 0; t < kMaxPeriods; ++t) rec.sim_choice_prob[j][t] = 0.0f;
        for (int d = 0; d < D; ++d) {
            rec.sim_last_rent[d] = 0.0f;
            rec.sim_last_wage[d] = 0.0f;
        }
    }

    // The trace header of path d.
    void begin_path(int d) {
        if constexpr (cfg.trace_kind != TraceKind::none)
            out_.text->print("%hu %hu %hu %hu ", static_cast<unsigned short>(rc_.person),
                             static_cast<unsigned short>(rep_category(rc_.row)),
                             static_cast<unsigned short>(rc_.type_block),
                             static_cast<unsigned short>(d));
    }

    // The chosen code, before the state moves: selection diagnostics, the
    // trace entry and the policy cost.
    void chosen(int d, int t, const ChoiceResult& c, int q, int k, const PathState& s,
                const PeriodWages& wg, const float* rent) {
        MessageBuffer* text = out_.text;
        if constexpr (cfg.with_invalid_selection_check) {
            // Nobody may leave the fixed state: report any choice that does.
            // A scan that chose nothing (-1) is reported, and its code
            // split like any other (quotient 0, remainder -1).
            if (c.code < 0) text->print("Invalid selection -1\n");
            const int cq = code_quotient(c.code), ck = code_housing(c.code);
            if (ck != s.h)
                text->print("Invalid selection moved housing from %hu to %hu\n",
                            static_cast<unsigned short>(s.h), static_cast<unsigned short>(ck));
            const int co = occupation_of_quotient(cq);
            // The old state prints as its number, the new one by name:
            // fixed message text (see messages.h).
            static const char* const kTo[3] = {"UE", "WHITE", "BLUE"};
            if (co != s.o)
                text->print("Invalid selection moved state from %hu to %s\n",
                            static_cast<unsigned short>(s.o), kTo[co]);
        }
        if constexpr (cfg.trace_kind == TraceKind::choice_trace) {
            text->print("%hu ", static_cast<unsigned short>(c.code));
        } else if constexpr (cfg.trace_kind == TraceKind::wage_trace) {
            float wage = 0.0f;
            if (q == 1) wage = c.blue_flag ? wg.stayer_blue[k] : wg.new_blue[k];
            else if (q >= 2)
                wage = c.white_flag ? wg.stayer_white[white_work_region(q)]
                                    : wg.new_white[white_work_region(q)];
            text->print("%.3f ", static_cast<double>(wage / kMonthsPerPeriod));
        } else if constexpr (cfg.trace_kind == TraceKind::rent_trace) {
            text->print("%.3f ", static_cast<double>(rent[k] / kMonthsPerPeriod));
        }
        if constexpr (cfg.with_scenario_report) {
            const int slot = d * kMaxPeriods + t;
            out_.period_cost[slot] =
                policy_cost(tr_, rc_, s.h, q, k, wg.white_exponent, wg.blue_exponent);
            out_.period_best[slot] = c.best_value;
        }
    }

    // The period's records once the state has moved to s: the row's
    // records, the fit report's, the last-period and wage-period amounts and
    // the smoothed probabilities.
    void moved(int d, int t, int x, int k, int work_region, bool last_period, const PathState& s,
               const ChoiceResult& c, const PeriodWages& wg, const float* rent) {
        rec_.choice[t][d] = static_cast<int16_t>(x);
        rec_.housing[t][d] = static_cast<int16_t>(k);
        rec_.occupation[t][d] = static_cast<int16_t>(s.o);
        rec_.work[t][d] = static_cast<int16_t>(work_region);
        if constexpr (cfg.with_fit_report) fit_record_period(*out_.fit, t, x);

        if (last_period) {
            if constexpr (cfg.with_likelihood)
                rec_.sim_last_rent[d] =
                    live_arr[rc_.row][t] >= 0 ? rent[k] / kMonthsPerPeriod : 0.0f;
            float wage = 0.0f;
            if (s.o == WHITE) wage = c.white_flag ? wg.stayer_white[s.wp] : wg.new_white[s.wp];
            else if (s.o == BLUE) wage = c.blue_flag ? wg.stayer_blue[k] : wg.new_blue[k];
            if constexpr (cfg.with_fit_report)
                fit_record_last_period(*out_.fit, rc_.row, t, x, rent[k], wage);
            if (override_period_ < 0) rec_.sim_last_wage[d] = wage / kMonthsPerPeriod;
        } else if (cfg.with_likelihood && t == override_period_) {
            float wage = 0.0f;
            if (s.o == WHITE) wage = wg.new_white[s.wp];
            else if (s.o == BLUE) wage = wg.new_blue[k];
            rec_.sim_last_wage[d] = wage / kMonthsPerPeriod;
        }

        // Only the likelihood reads the smoothed probabilities.
        if constexpr (cfg.with_likelihood) {
            accumulate_choice_prob(c, t, rec_.sim_choice_prob);
            if (d == D_ - 1) {
                const float divisor = static_cast<float>(D_);
                for (int j = 0; j < kAlternatives; ++j)
                    rec_.sim_choice_prob[j][t] = rec_.sim_choice_prob[j][t] / divisor;
            }
        }
    }

    void end_path() {
        if constexpr (cfg.trace_kind != TraceKind::none) out_.text->print("\n");
    }

private:
    const Transforms& tr_;
    const RowConstants& rc_;
    const RowOutputs& out_;
    ForwardRecords& rec_;
    const int D_;
    const int override_period_;  // the person's wage period, or -1
};

}  // namespace

void forward_simulation(const Transforms& tr, const RowConstants& rc, const float* EMAX_mat,
                        const float* draws, Generator& g, ForwardRecords& rec,
                        const RowOutputs& out) {
    const int D = forward_draw_count(rc.row);
    const int H = simulation_horizon(tr, rc.PERIODS);
    PeriodTables tables;
    form_period_tables(tr, rc, H, tables);
    PathRecorder recorder(tr, rc, out, rec, D);

    PeriodWages wages;
    PeriodValues v;
    ChoiceResult c;
    // The sums in period_values add the same terms as the backward pass in
    // other groupings (see the note in backward_pass.h): keep each order.
    for (int d = 0; d < D; ++d) {
        recorder.begin_path(d);
        PathState s = initial_state(g);
        const float* draw_row = draws + d * kForwardStride;
        for (int t = 0; t < H; ++t) {
            const bool last_period = t == H - 1;
            period_values(tr, rc, tables, t, s, draw_row + t * kSlotValues, EMAX_mat, g, wages, v);
            choose(v, s, t, last_period, rc.moving_cost, c);
            // A period in which no value is a number (only possible with
            // overflowing parameters) chooses nothing: the path keeps its
            // position instead of indexing by -1.
            const int x = c.code >= 0 ? c.code : own_code(s.o, s.h, s.wp);
            const int q = code_quotient(x);
            const int k = code_housing(x);
            recorder.chosen(d, t, c, q, k, s, wages, tables.rent[t]);
            const int work_region = move_to(s, q, k, wages);
            recorder.moved(d, t, x, k, work_region, last_period, s, c, wages, tables.rent[t]);
        }
        recorder.end_path();
    }
}
