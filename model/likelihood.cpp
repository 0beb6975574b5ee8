/*
 * Scores one row's observed history against its simulated paths. In each draw, a period with a
 * known alternative is scored directly and one with a missing alternative goes through
 * handle_missing_state; the product over periods is then weighted by the rent and wage densities
 * and averaged over draws. The ForwardRecords must be complete beforehand, because sim_choice_prob
 * is read in full for every draw.
 */
#include "model/likelihood.h"

#include <cmath>

#include "model/sample.h"
#include "model/vocabulary.h"

namespace {

// Converts for the "%hu" messages, so a missing value of -1 prints as 65535.
inline unsigned short u16(int v) { return static_cast<unsigned short>(v); }

// The normal density of log(ratio) with standard deviation sigma.
inline float log_normal_density(float ratio, float sigma) {
    // z enters the density only as a square, so a ratio and its inverse score the same; a ratio of
    // 1 gives the peak.
    const float z = logf(ratio) / sigma;
    return (expf(z * (-0.5f * z)) / sigma) * kInvSqrt2Pi;
}

}  // namespace

// Sums over the alternatives the partial observation still allows. With W = 0.9 and allowed
// probabilities totalling 0.4, the result is 0.1 * 0.4 = 0.04, or 0.94 if the draw chose one of
// them. A contradiction returns 0, which zeroes the draw's product.
float handle_missing_state(int row, int t, int d, const ForwardRecords& rec, float W,
                           MessageBuffer& out) {
    const int o = occupation_arr[row][t];
    const int h = live_arr[row][t];
    const int w = work_arr[row][t];
    const int s = sample_arr[row][t];
    const int x = rec.choice[t][d];
    const float mismatch = 1.0f - W;

    float sum = 0.0f;
    auto add = [&](int j, bool simulated) {
        if (simulated) sum += W;
        sum += mismatch * rec.sim_choice_prob[j][t];
    };

    // The error texts below are fixed interface text, grammar included
    // ("live contradict sample", "work rg"): see messages.h.
    if (o == UE) {
        if (h != -1) {
            out.print("handle_missing_state error(UE): live contradict sample (I=%hu t=%hu "
                      "live=%hu sample=%hu)\n",
                      u16(row), u16(t), u16(h), u16(s));
            return 0.0f;
        }
        for (int k = 0; k < 7; ++k) add(ue_code(k), x == ue_code(k));
        return sum;
    }
    if (o == BLUE) {
        if (h != -1) {
            out.print("handle_missing_state error(B): live contradict sample (I=%hu t=%hu "
                      "live=%hu sample=%hu)\n",
                      u16(row), u16(t), u16(h), u16(s));
            return 0.0f;
        }
        for (int k = 0; k < 7; ++k) add(blue_code(k), x == blue_code(k));
        return sum;
    }
    if (o == WHITE) {
        // Housing is unknown: a known work value leaves 7 alternatives, an unknown one all 49
        // pairs of work and housing.
        if (h == -1) {
            if (w == 0 || w == 2 || w == 4 || w == 6) {
                for (int k = 0; k < 7; ++k) add(white_code(w, k), x == white_code(w, k));
                return sum;
            }
            if (w == -1) {
                for (int k = 0; k < 7; ++k)
                    for (int m = 0; m < 7; ++m) add(white_code(m, k), x == white_code(m, k));
                return sum;
            }
            out.print("handle_missing_state error - existing invalid work rg (I=%hu t=%hu "
                      "work=%hu)\n",
                      u16(row), u16(t), u16(w));
            return 0.0f;
        }
        if (w == -1) {
            const bool in_set = rec.occupation[t][d] == WHITE && rec.housing[t][d] == h;
            // W enters once, just before the term of the simulated alternative.
            for (int m = 0; m < 7; ++m) add(white_code(m, h), in_set && x == white_code(m, h));
            return sum;
        }
        out.print("handle_missing_state error(W): work/live contradict sample (I=%hu t=%hu "
                  "work=%hu live=%hu sample=%hu)\n",
                  u16(row), u16(t), u16(w), u16(h), u16(s));
        return 0.0f;
    }
    out.print("handle_missing_state error: unknown occupation (I=%hu t=%hu occupation=%hu)\n",
              u16(row), u16(t), u16(o));
    return 0.0f;
}

float rent_density(const Transforms& tr, const RowConstants& rc, float sim_last_rent) {
    // A density of 1 leaves the product unchanged when there is no rent to compare. The negated
    // test also sends a NaN simulated rent here.
    if (!(rc.D_MORT == 0 && rc.RENT_MORT != 0 && sim_last_rent > 0.0f)) return 1.0f;
    const float ratio = static_cast<float>(rc.RENT_MORT) / sim_last_rent;
    return log_normal_density(ratio, tr.rent_sigma);
}

float wage_density(const Transforms& tr, const RowConstants& rc, const ForwardRecords& rec, int d) {
    const float sim_wage = rec.sim_last_wage[d];
    if (!(rc.WAGE > 0.0f && sim_wage > 0.0f)) return 1.0f;
    float ratio = rc.WAGE / sim_wage;
    // The wage belongs to the last observed period, so PERIODS must be at least 1 once both wages
    // are positive.
    const int t = rc.PERIODS - 1;
    // The factor is applied at most once: work is compared only when the occupations agree.
    if (occupation_arr[rc.row][t] != rec.occupation[t][d])
        ratio = ratio * tr.wage_ratio_factor;
    else if (work_arr[rc.row][t] != rec.work[t][d])
        ratio = ratio * tr.wage_ratio_factor;
    return log_normal_density(ratio, tr.wage_sigma);
}

void accumulate_row_likelihood(const Transforms& tr, const RowConstants& rc,
                               const ForwardRecords& rec, RowLikelihood& out,
                               MessageBuffer& messages) {
    const int row = rc.row;
    const int D = forward_draw_count(row);
    const int P = rc.PERIODS;
    const float W = tr.match_weight;
    const float mismatch = tr.mismatch_weight;
    float period_likelihood[kMaxPeriods];
    out.row_likelihood = 0.0;
    out.counter_true = 0;
    out.counter_false = 0;
    for (int d = 0; d < D; ++d) {
        for (int t = 0; t < P; ++t) {
            // A negative s marks a missing alternative; it must never index sim_choice_prob, and
            // it enters neither counter.
            const int s = sample_arr[row][t];
            const int x = rec.choice[t][d];
            if (s >= 0 && x == s) {
                ++out.counter_true;
                // With weights 0.9 and 0.1 and a probability of 0.5, a match scores 0.95 and a
                // mismatch 0.05.
                period_likelihood[t] = mismatch * rec.sim_choice_prob[s][t] + W;
            } else if (s >= 0) {
                ++out.counter_false;
                period_likelihood[t] = mismatch * rec.sim_choice_prob[s][t];
            } else {
                period_likelihood[t] = handle_missing_state(row, t, d, rec, W, messages);
            }
        }
        // A row with no observed period has no densities: nothing was simulated.
        float densities = 1.0f;
        if (P > 0) densities = rent_density(tr, rc, rec.sim_last_rent[d]) * wage_density(tr, rc, rec, d);
        // The product is kept in double because up to 20 small float factors could underflow in
        // single precision.
        double product = 1.0;
        for (int t = 0; t < P; ++t) product *= static_cast<double>(period_likelihood[t]);
        out.row_likelihood += static_cast<double>(densities) * product;
    }
    // D must be positive, or this divides zero by zero. With no observed periods every draw adds
    // 1, so the average is 1.
    out.row_likelihood /= static_cast<double>(D);
}
