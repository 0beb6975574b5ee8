#include "model/backward.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "model/draw_tables.h"
#include "model/parameters.h"
#include "model/sample.h"
#include "model/startup.h"
#include "tests/test_support.h"

namespace {

const std::string kReferenceDir = REFERENCE_DIR;
constexpr float kNegInf = -INFINITY;

// ---------------------------------------------------------------------------
// Wage-error state.

TEST(BackwardWageErrorState, CutsGoToTheHigherState) {
    const float cuts[4] = {-0.841621f, -0.253347f, 0.253347f, 0.841621f};
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(testing::Message() << "cut " << cuts[c]);
        EXPECT_EQ(wage_error_quintile(cuts[c]), c + 2);
        EXPECT_EQ(wage_error_quintile(std::nextafter(cuts[c], -INFINITY)), c + 1);
        EXPECT_EQ(wage_error_quintile(std::nextafter(cuts[c], INFINITY)), c + 2);
    }
    struct Case {
        float v;
        int state;
    };
    const Case cases[] = {{-INFINITY, 1}, {-3.0f, 1}, {-0.5f, 2}, {0.0f, 3}, {-0.0f, 3},
                          {0.5f, 4},      {3.0f, 5},  {INFINITY, 5}, {NAN, 5}, {-NAN, 5}};
    for (const Case& c : cases) EXPECT_EQ(wage_error_quintile(c.v), c.state) << c.v;
}

TEST(BackwardWageErrorState, CarriedValuesAreTheQuintileMiddles) {
    // State s carries the standard-normal quantile at (2s - 1) / 10, which
    // lies inside quintile s; state 0 carries nothing.
    EXPECT_EQ(P_W_ERROR[0], 0.0f);
    for (int s = 1; s <= 5; ++s) {
        const double x = P_W_ERROR[s];
        EXPECT_NEAR(0.5 * std::erfc(-x / std::sqrt(2.0)), (2 * s - 1) / 10.0, 1e-6) << s;
        EXPECT_EQ(wage_error_quintile(P_W_ERROR[s]), s);
    }
    // The cuts themselves are the quantiles at 0.2, 0.4, 0.6 and 0.8.
    const float cuts[4] = {-0.841621f, -0.253347f, 0.253347f, 0.841621f};
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(0.5 * std::erfc(-static_cast<double>(cuts[c]) / std::sqrt(2.0)), 0.2 * (c + 1),
                    1e-6);
}

// ---------------------------------------------------------------------------
// The backward pass on hand-set rows with the realistic parameters.

// Every cell a row's pass writes: periods 1..20, experience 0..t; UE at
// (w 0, s 0), BLUE at w 0, WHITE at every work region.
template <class F>
void for_each_written_cell(F f) {
    for (int t = 1; t <= 20; ++t)
        for (int e = 0; e <= t; ++e)
            for (int h = 0; h < 7; ++h) {
                f(t, e, h, 0, UE, 0);
                for (int s = 0; s < 6; ++s) f(t, e, h, 0, BLUE, s);
                for (int w = 0; w < 7; ++w)
                    for (int s = 0; s < 6; ++s) f(t, e, h, w, WHITE, s);
            }
}

std::vector<bool> written_mask() {
    std::vector<bool> m(kEmaxElements, false);
    for_each_written_cell([&m](int t, int e, int h, int w, int o, int s) {
        m[emax_index(t, e, h, w, o, s)] = true;
    });
    return m;
}

// The 21 shocks of draw k in period t (1..20) among a row's backward draws.
const float* shocks_of(const float* draws, int k, int t) {
    return draws + k * kBackwardStride + t * kSlotValues;
}

struct RowSetting {
    uint16_t AGE;
    uint16_t PERIODS = 13;
    uint16_t TYPE2 = 0;
    uint16_t TYPE3 = 0;
};

class BackwardTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        float p[kParameters] = {};
        loaded_ = load_case_parameters(kReferenceDir + "/realistic", p);
        init_parameters(p, tr_);
    }

    void SetUp() override {
        ASSERT_TRUE(loaded_);
        saved_csr_ = _mm_getcsr();
        set_floating_point_mode();
        emax_.assign(kEmaxElements, 0.0f);
        draws_.assign(kRowBackwardValues, 0.0f);
    }

    void TearDown() override {
        _mm_setcsr(saved_csr_);
    }

    // A married person with two children, twelve years of schooling and
    // twenty years of experience before the sample.
    RowConstants set_row(int I, const RowSetting& s) {
        M_arr[I] = 1;
        KIDS_arr[I] = 2;
        EXP_U_arr[I] = 20;
        SCHOOL_arr[I] = 12;
        WAGE_arr[I] = 4000.0f;
        AGE_arr[I] = s.AGE;
        PERIODS_arr[I] = s.PERIODS;
        RENT_MORT_arr[I] = 2500;
        D_MORT_arr[I] = 1;
        REP1_arr[I] = 0;
        REP2_arr[I] = 1;
        REP3_arr[I] = 0;
        TYPE2_arr[I] = s.TYPE2;
        TYPE3_arr[I] = s.TYPE3;
        WIFE_EDU_arr[I] = 12;
        RowConstants rc;
        init_individual(I, tr_, rc);
        return rc;
    }

    // Deterministic values in [-1.5, 1.5] for the 21 values of one slot.
    static void pattern(float* v, int salt) {
        for (int i = 0; i < kRegions * kComponents; ++i)
            v[i] = 1.5f * std::sin(0.61f * static_cast<float>(i + 1) + 0.37f * static_cast<float>(salt));
    }

    // Shocks for period 20 of the row: the pattern, or all 0.
    void fill_period20_shocks(bool zero = false) {
        for (int k = 0; k < kBackwardDraws; ++k) {
            float* v = draws_.data() + k * kBackwardStride + kSlots * kSlotValues;
            if (zero)
                std::fill(v, v + kSlotValues, 0.0f);
            else
                pattern(v, 1000 + k);
        }
    }

    // Shocks for every period of the row.
    void fill_all_shocks() {
        fill_period20_shocks();
        for (int k = 0; k < kBackwardDraws; ++k)
            for (int t = 1; t < kSlots; ++t)
                pattern(draws_.data() + k * kBackwardStride + t * kSlotValues, 31 * k + t);
    }

    static Transforms tr_;
    static bool loaded_;
    std::vector<float> emax_;
    std::vector<float> draws_;  // the row's backward draws

private:
    unsigned saved_csr_ = 0;
    SampleArraysSnapshot sample_;  // the tests set rows' columns
};

Transforms BackwardTest::tr_;
bool BackwardTest::loaded_ = false;

// ---------------------------------------------------------------------------
// One period of the pass, recomputed here from the row's constants, the
// row's shocks, the uniforms of the period (the stream after those of the
// later periods) and, before the last period, the entries of period t + 1
// that the pass itself wrote.

// Uniforms taken by the periods after t: (t' + 1) experiences of 30 draws
// of 112 each.
uint64_t uniforms_after(int t) {
    uint64_t n = 0;
    for (int later = t + 1; later <= 20; ++later) n += static_cast<uint64_t>(later + 1) * 30 * 112;
    return n;
}

struct PeriodValues {
    std::vector<float> value;  // at emax_index(t, ...); NaN where the row writes nothing
    std::vector<float> scale;  // mean absolute draw maximum, for the tolerance
};

PeriodValues recompute_period(const Transforms& tr, const RowConstants& rc, const float* emax,
                              const float* draws, int t, Generator g) {
    PeriodValues out{std::vector<float>(kEmaxElements, NAN), std::vector<float>(kEmaxElements, 0.0f)};
    g.discard(uniforms_after(t));
    const bool last = t == 20;
    const float MC = rc.moving_cost, TM = rc.terminal_multiplier, A = rc.annuity_factor;
    const auto& TC = tr.travel_cost_matrix;

    // Rents of period t: one division per period below the last observed one.
    float hu[7], pWue[7], pW[7], pBue[7], pB[7];
    const float over40 = static_cast<float>(t) * 0.5f + rc.AGE > 39.5f ? 1.0f : 0.0f;
    const float tf = static_cast<float>(t), t2 = static_cast<float>(t * t);
    const float xW = tr.white_offer_t_sq * t2 + rc.white_offer_base + tr.white_offer_t * tf;
    const float xB = tr.blue_offer_t_sq * t2 + rc.blue_offer_base + tr.blue_offer_t * tf;
    auto L = [](float x) { return expf(x) / (1.0f + expf(x)); };
    for (int r = 0; r < 7; ++r) {
        float rent = rc.regional_rent_base[r];
        for (int n = 0; n < rc.last_observed_period - t; ++n) rent = rent / (1.0f + tr.rent_growth[r]);
        hu[r] = rc.region_utility[r] - rent + rc.married_utility[r];
        pWue[r] = L(xW + tr.white_offer_region[r] + tr.offer_after_ue);
        pW[r] = L(xW + tr.white_offer_region[r]);
        pBue[r] = L(xB + tr.blue_offer_region[r] + tr.offer_after_ue);
        pB[r] = L(xB + tr.blue_offer_region[r]);
    }
    // Last period: staying values times TM; an alternative that is not open
    // stays closed whatever the sign of TM.
    auto term = [TM, last](float v) { return !last || v == kNegInf ? v : v * TM; };

    for (int e = 0; e <= t; ++e) {
        const float ef = static_cast<float>(e), e2 = static_cast<float>(e * e);
        const float IW = tr.white_wage_experience_sq * e2 +
                         (rc.white_wage_base + over40 * tr.wage_coef_over40) +
                         tr.white_wage_experience * ef;
        const float IB = tr.blue_wage_experience_sq * e2 +
                         (over40 * tr.wage_coef_over40 + rc.blue_wage_base) +
                         tr.blue_wage_experience * ef;
        // Continuation value of an entry of period t + 1.
        auto C = [&](int ex, int h, int w, int o, int s) {
            return last ? 0.0f : discount_factor * emax[emax_index(t + 1, ex, h, w, o, s)];
        };
        float sUE[7] = {}, sB[7][6] = {}, sW[7][7][6] = {};
        float aUE[7] = {}, aB[7][6] = {}, aW[7][7][6] = {};
        for (int k = 0; k < kBackwardDraws; ++k) {
            const float* shock = shocks_of(draws, k, t);
            float retW[7][6], retB[7][6], offWue[7], offBue[7], offW[7], offB[7], ue[7];
            int stateW[7][6], stateB[7][6];
            for (int r = 0; r < 7; ++r) {
                const float u = shock[3 * r], z = shock[3 * r + 1], b = shock[3 * r + 2];
                float d[16];
                for (float& x : d) x = rand01(g);
                float newW = 0.0f, newB = 0.0f;
                for (int q = 0; q < 6; ++q) {
                    const float x = tr.wage_persistence_white * P_W_ERROR[q] + z;
                    const float y = tr.wage_persistence_blue * P_W_ERROR[q] + b;
                    stateW[r][q] = wage_error_quintile(x);
                    stateB[r][q] = wage_error_quintile(y);
                    const float wW = 6.0f * expf(tr.wage_shock_scale_white * x + (tr.white_wage_region[r] + IW));
                    const float wB = 6.0f * expf(tr.wage_shock_scale_blue * y + (tr.blue_wage_region[r] + IB));
                    if (q == 0) newW = wW, newB = wB;
                    retW[r][q] = d[2 * q] < rc.retention_prob_white ? wW : kNegInf;
                    retB[r][q] = d[2 * q + 1] < rc.retention_prob_blue ? wB : kNegInf;
                }
                offWue[r] = d[12] < pWue[r] ? newW : kNegInf;
                offBue[r] = d[13] < pBue[r] ? newB : kNegInf;
                offW[r] = d[14] < pW[r] ? newW : kNegInf;
                offB[r] = d[15] < pB[r] ? newB : kNegInf;
                ue[r] = hu[r] + C(e, r, 0, UE, 0) + expf(tr.unemployment_utility * u);
            }
            // A BLUE job continues in the state of its region's blue shock; a
            // WHITE job in the state of the white shock of the housing region.
            float bstay[7][6], bnu[7], bn[7], wnu[7][7], wn[7][7], wstay[7][7][6];
            float best_ue = kNegInf, best_emp = kNegInf;
            for (int h = 0; h < 7; ++h) {
                for (int q = 0; q < 6; ++q)
                    bstay[h][q] = (C(e + 1, h, 0, BLUE, stateB[h][q]) + hu[h]) + retB[h][q];
                const float blue_base = C(e + 1, h, 0, BLUE, stateB[h][0]) + hu[h];
                bnu[h] = offBue[h] + blue_base;
                bn[h] = blue_base + offB[h];
                best_ue = std::max({best_ue, ue[h], bnu[h]});
                best_emp = std::max({best_emp, ue[h], bn[h]});
                for (int w = 0; w < 7; ++w) {
                    const float base = hu[h] - TC[h][w] + C(e + 1, h, w, WHITE, stateW[h][0]);
                    wnu[h][w] = offWue[w] + base;
                    wn[h][w] = base + offW[w];
                    for (int q = 0; q < 6; ++q)
                        wstay[h][w][q] = retW[w][q] + hu[h] - TC[h][w] +
                                         C(e + 1, h, w, WHITE, stateW[h][q]);
                    best_ue = std::max(best_ue, wnu[h][w]);
                    best_emp = std::max(best_emp, wn[h][w]);
                }
            }
            // The best move, priced MC; in the last period its flow times TM
            // with the moving cost paid once.
            float move_ue = best_ue - MC, move_emp = best_emp - MC;
            if (last) {
                move_ue = move_ue + A * (move_ue + MC);
                move_emp = move_emp + A * (move_emp + MC);
            }

            for (int h = 0; h < 7; ++h) {
                float new_white_ue = kNegInf, new_white = kNegInf;
                for (int w = 0; w < 7; ++w) {
                    new_white_ue = std::max(new_white_ue, term(wnu[h][w]));
                    new_white = std::max(new_white, term(wn[h][w]));
                }
                const float m_ue = std::max({term(ue[h]), term(bnu[h]), new_white_ue, move_ue});
                sUE[h] += m_ue;
                aUE[h] += std::fabs(m_ue);
                for (int q = 0; q < 6; ++q) {
                    const float m = std::max({term(bstay[h][q]), term(ue[h]), new_white, move_emp});
                    sB[h][q] += m;
                    aB[h][q] += std::fabs(m);
                }
                for (int w = 0; w < 7; ++w) {
                    for (int q = 0; q < 6; ++q) {
                        float keep = kNegInf;  // the same job, another housing region
                        for (int dst = 0; dst < 7; ++dst) keep = std::max(keep, term(wstay[dst][w][q]));
                        const float m = std::max({term(wstay[h][w][q]), term(bn[h]), term(ue[h]),
                                                  new_white, move_emp, keep - MC});
                        sW[h][w][q] += m;
                        aW[h][w][q] += std::fabs(m);
                    }
                }
            }
        }
        for (int h = 0; h < 7; ++h) {
            out.value[emax_index(t, e, h, 0, UE, 0)] = sUE[h] / 30.0f;
            out.scale[emax_index(t, e, h, 0, UE, 0)] = aUE[h] / 30.0f;
            for (int q = 0; q < 6; ++q) {
                out.value[emax_index(t, e, h, 0, BLUE, q)] = sB[h][q] / 30.0f;
                out.scale[emax_index(t, e, h, 0, BLUE, q)] = aB[h][q] / 30.0f;
                for (int w = 0; w < 7; ++w) {
                    out.value[emax_index(t, e, h, w, WHITE, q)] = sW[h][w][q] / 30.0f;
                    out.scale[emax_index(t, e, h, w, WHITE, q)] = aW[h][w][q] / 30.0f;
                }
            }
        }
    }
    return out;
}

struct PeriodCase {
    const char* what;
    int row;
    RowSetting setting;
    bool shocks;
};

TEST_F(BackwardTest, PeriodsAgainstRecomputation) {
    const PeriodCase cases[] = {
        // Multiplier 1, no annuity: period 20 holds the plain flow values.
        {"AGE 75, zero shocks", 5, {75}, false},
        {"AGE 75", 5, {75}, true},
        // over40 is 1 in period 20 from AGE 30 on (10 + 30 > 39.5), 0 at 29;
        // at AGE 30 it is 0 in period 19 (9.5 + 30).
        {"AGE 30, TYPE2 = 1", 1000, {30, 13, 1, 0}, true},
        {"AGE 29", 6, {29, 1}, true},
        // Multiplier about 0 and below 0: closed alternatives stay closed.
        {"AGE 76", 7, {76}, true},
        {"AGE 80, TYPE3 = 1", 1500, {80, 5, 0, 1}, true},
        {"last row", kRows - 1, {45, 13, 0, 1}, true},
    };
    // Period 11 is the first with deflated rents for PERIODS 13.
    const int periods[] = {20, 19, 12, 11, 10, 1};
    for (const PeriodCase& c : cases) {
        SCOPED_TRACE(c.what);
        RowConstants rc = set_row(c.row, c.setting);
        if (c.shocks)
            fill_all_shocks();
        else
            fill_period20_shocks(true);
        const Generator start(4242);
        Generator g = start;
        solve_emax(tr_, rc, emax_.data(), draws_.data(), g);
        rc = set_row(c.row, c.setting);  // the rents as they were before the pass

        for (int t : periods) {
            SCOPED_TRACE(testing::Message() << "period " << t);
            const PeriodValues want = recompute_period(tr_, rc, emax_.data(), draws_.data(), t, start);
            int bad = 0, compared = 0;
            for (size_t i = 0; i < kEmaxElements; ++i) {
                if (std::isnan(want.value[i])) continue;  // not a cell of period t
                ++compared;
                const float got = emax_[i];
                const float tol = 2e-6f * want.scale[i] + 1e-3f;
                if (!(std::fabs(got - want.value[i]) <= tol) && bad++ < 3)
                    ADD_FAILURE() << "EMAX cell " << i << " = " << got << ", want " << want.value[i];
            }
            EXPECT_EQ(bad, 0);
            EXPECT_EQ(compared, (t + 1) * 7 * (1 + 6 + 42));
        }
    }
}

TEST_F(BackwardTest, AgesBeyond75GiveFiniteEntries) {
    // A multiplier of about 0 (AGE 76) or below 0: an alternative that is not
    // open must not turn into NaN or +inf.
    const std::pair<int, RowSetting> cases[] = {
        {11, {76}}, {12, {80, 13, 1, 0}}, {13, {95, 0, 0, 1}}};
    for (const auto& [row, setting] : cases) {
        SCOPED_TRACE(testing::Message() << "AGE " << setting.AGE);
        RowConstants rc = set_row(row, setting);
        ASSERT_LE(rc.terminal_multiplier, 1e-5f);
        fill_all_shocks();
        Generator g(99);
        solve_emax(tr_, rc, emax_.data(), draws_.data(), g);
        int bad = 0;
        for_each_written_cell([&](int t, int e, int h, int w, int o, int s) {
            const float v = emax_[emax_index(t, e, h, w, o, s)];
            if (!std::isfinite(v) && bad++ < 5)
                ADD_FAILURE() << "EMAX[" << t << "][" << e << "][" << h << "][" << w << "][" << o
                              << "][" << s << "] = " << v;
        });
        EXPECT_EQ(bad, 0);
    }
}

TEST_F(BackwardTest, ExactDrawCountPerRow) {
    // 772,800 uniforms per row, whatever the row holds.
    const std::pair<int, RowSetting> cases[] = {{20, {75}}, {21, {80, 0, 0, 1}}, {kRows - 1, {33, 1, 1, 0}}};
    for (const auto& [row, setting] : cases) {
        SCOPED_TRACE(testing::Message() << "row " << row);
        RowConstants rc = set_row(row, setting);
        Generator g(12345);
        g.discard(777);
        Generator expected = g, one_short = g;
        solve_emax(tr_, rc, emax_.data(), draws_.data(), g);
        expected.discard(772800);
        one_short.discard(772799);
        EXPECT_TRUE(g == expected);
        EXPECT_FALSE(g == one_short);
    }
}

TEST_F(BackwardTest, ReproducibleAndIndependentOfTableContents) {
    // Two passes from the same stream position, one into a zeroed table and
    // one into a table of huge values: every cell the pass reads it wrote
    // itself, so the written cells agree bit for bit, and every other cell
    // keeps what it held.
    const int row = 30;
    fill_all_shocks();
    const Generator start(2024);
    const float kFill = 3e30f;

    RowConstants rc = set_row(row, {52, 9});
    Generator ga = start;
    solve_emax(tr_, rc, emax_.data(), draws_.data(), ga);

    std::vector<float> other(kEmaxElements, kFill);
    rc = set_row(row, {52, 9});  // init_individual again: the pass deflated the rents
    Generator gb = start;
    solve_emax(tr_, rc, other.data(), draws_.data(), gb);
    EXPECT_TRUE(ga == gb);

    const std::vector<bool> written = written_mask();
    int bad = 0, unwritten_changed = 0;
    for (size_t i = 0; i < kEmaxElements; ++i) {
        if (written[i]) {
            if (std::bit_cast<uint32_t>(emax_[i]) != std::bit_cast<uint32_t>(other[i]) && bad++ < 5)
                ADD_FAILURE() << "cell " << i << ": " << emax_[i] << " vs " << other[i];
        } else if (emax_[i] != 0.0f || other[i] != kFill) {
            if (unwritten_changed++ < 5) ADD_FAILURE() << "cell " << i << " is not the row's, yet written";
        }
    }
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(unwritten_changed, 0);
}

TEST_F(BackwardTest, RentsDeflateOnlyBeforeTheLastObservedPeriod) {
    // One division by (1 + g) per period t < PERIODS - 1: for PERIODS 13 the
    // periods 11..1, eleven divisions; none for PERIODS 0, 1 or 2.
    const std::pair<uint16_t, int> cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {7, 5}, {13, 11}};
    for (const auto& [periods, divisions] : cases) {
        SCOPED_TRACE(testing::Message() << "PERIODS " << periods);
        RowConstants rc = set_row(40, {50, periods});
        float base[7];
        std::memcpy(base, rc.regional_rent_base, sizeof base);
        Generator g(7);
        solve_emax(tr_, rc, emax_.data(), draws_.data(), g);
        for (int h = 0; h < 7; ++h) {
            float want = base[h];
            for (int n = 0; n < divisions; ++n) want = want / (1.0f + tr_.rent_growth[h]);
            if (divisions == 0)
                EXPECT_EQ(rc.regional_rent[h], base[h]) << h;
            else
                EXPECT_NEAR(rc.regional_rent[h], want, 2e-6f * want) << h;
            EXPECT_EQ(rc.regional_rent_base[h], base[h]) << h;
        }
    }
}

}  // namespace
