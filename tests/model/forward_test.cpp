#include "model/forward.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "model/backward.h"
#include "model/draw_tables.h"
#include "model/parameters.h"
#include "model/sample.h"
#include "tests/test_support.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// ---------------------------------------------------------------------------
// The probability step on hand-built choice values.

struct SmoothingCase {
    std::string name;
    std::map<int, float> values;  // finite (or NaN) choice_value; the rest -inf
    float best_value;
    std::map<int, float> p;       // expected addition per code; the rest get nothing
};

std::vector<SmoothingCase> smoothing_cases() {
    const double e1 = std::exp(-1.0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::map<int, float> all_equal, all_equal_p;
    for (int j = 0; j < kAlternatives; ++j) {
        all_equal[j] = 3.0f;
        all_equal_p[j] = static_cast<float>(1.0 / 63.0);
    }
    return {
        // The only finite value lies below best_value (a replaced kept-job
        // pair): it still gets the whole probability.
        {"SingleFiniteValueGetsOne", {{17, 123.5f}}, 200.0f, {{17, 1.0f}}},
        {"TwoEqualValuesShare", {{4, -7.0f}, {50, -7.0f}}, -7.0f, {{4, 0.5f}, {50, 0.5f}}},
        {"ValuesOneScaleApart",
         {{3, 0.0f}, {40, -50000.0f}},
         0.0f,
         {{3, static_cast<float>(1.0 / (1.0 + e1))}, {40, static_cast<float>(e1 / (1.0 + e1))}}},
        {"EveryCodeEqual", all_equal, 3.0f, all_equal_p},
        {"NaNValueGetsNothing", {{8, 2.0f}, {9, nan}}, 2.0f, {{8, 1.0f}}},
        // exp(-800) is 0 in double: the normaliser is 0 and the period adds nothing.
        {"AllWeightsUnderflow", {{0, -4.0e7f}, {30, -4.5e7f}}, 0.0f, {}},
    };
}

TEST(SmoothingChoiceProb, AddsNormalisedWeightsToItsColumnOnly) {
    constexpr int t = 6;
    constexpr float kBefore = 0.125f;
    for (const SmoothingCase& sc : smoothing_cases()) {
        SCOPED_TRACE(sc.name);
        ChoiceResult c;
        for (float& v : c.choice_value) v = -kInf;
        for (const auto& [j, v] : sc.values) c.choice_value[j] = v;
        c.best_value = sc.best_value;
        c.code = 0;
        c.white_flag = c.blue_flag = false;

        float prob[kAlternatives][kMaxPeriods];
        for (auto& row : prob)
            for (float& x : row) x = kBefore;
        accumulate_choice_prob(c, t, prob);

        for (int j = 0; j < kAlternatives; ++j) {
            const auto it = sc.p.find(j);
            const float want = it == sc.p.end() ? kBefore : kBefore + it->second;
            EXPECT_FLOAT_EQ(prob[j][t], want) << "code " << j;
            for (int u = 0; u < kMaxPeriods; ++u) {
                if (u == t) continue;
                EXPECT_EQ(prob[j][u], kBefore) << "code " << j << " period " << u;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// forward_simulation on hand-set rows, a zero value table and draws that are
// zero except where a test fills them.

constexpr int kDraws = 100;
constexpr uint64_t kRand01PerPeriod = 42 * kDraws;

class ForwardTest : public testing::Test {
protected:
    void SetUp() override {
        clear_sample_arrays();
        emax.assign(kEmaxElements, 0.0f);
        // Distinct rents, rent growths and wages per region; offers after
        // unemployment possible in period 0; everything else at 0.
        for (int r = 0; r < 7; ++r) {
            p[30 + r] = 0.1f * r;                               // rent level
            p[41 + r] = 5.0f + 0.5f * r;                        // WHITE wage region / 10
            p[58 + r] = 3.0f - 0.5f * r;                        // BLUE wage region / 10
            p[119 + r] = growth[r];
        }
        p[95] = 1.0f;
        p[96] = 1.0f;
        init_parameters(p, tr);
        std::memset(&rec, 0x7f, sizeof rec);  // finite garbage the row must clear
        draws.assign(kRowForwardValues, 0.0f);
    }


    // Sets the row's columns, forms its constants and simulates it.
    void simulate(int row, int periods, Generator& g) {
        PERIODS_arr[row] = static_cast<uint16_t>(periods);
        AGE_arr[row] = 20;
        init_individual(row, tr, rc);
        fit_row_begin(fit, 1);
        forward_simulation(tr, rc, emax.data(), draws.data(), g, rec, &fit);
    }

    // Shocks of the row that change from period to period.
    void fill_period_shocks() {
        for (int d = 0; d < kDraws; ++d)
            for (int t = 0; t < kSlots; ++t)
                for (int r = 0; r < 7; ++r) {
                    float* cell = draws.data() + d * kForwardStride + t * kSlotValues + r * kComponents;
                    cell[1] = white_shock(t, r);
                    cell[2] = blue_shock(t, r);
                }
    }
    static float white_shock(int t, int r) { return 0.03f * (t + 1) + 0.002f * r; }
    static float blue_shock(int t, int r) { return -0.02f * (t + 1) + 0.001f * r; }

    SampleArraysSnapshot sample_;  // restores what SetUp clears
    const float growth[7] = {0.05f, 0.1f, 0.02f, 0.2f, 0.15f, 0.07f, 0.12f};
    float p[kParameters] = {};
    Transforms tr;
    RowConstants rc;
    std::vector<float> emax;
    std::vector<float> draws;  // the row's forward draws
    ForwardRecords rec;
    FitRowLog fit;
};

TEST_F(ForwardTest, DrawCountAndLastPeriodRents) {
    for (const int periods : {0, 1, 13}) {
        SCOPED_TRACE("PERIODS " + std::to_string(periods));
        const int row = 10;
        std::memset(&rec, 0x7f, sizeof rec);
        for (int t = 0; t < kObservedPeriods; ++t) live_arr[row][t] = 2;
        Generator g(4242);
        Generator expected_stream = g;
        expected_stream.discard(kRand01PerPeriod * periods);
        simulate(row, periods, g);
        EXPECT_TRUE(g == expected_stream);

        if (periods == 0) {
            for (int j = 0; j < kAlternatives; ++j)
                for (int t = 0; t < kMaxPeriods; ++t) EXPECT_EQ(rec.sim_choice_prob[j][t], 0.0f);
            for (int d = 0; d < kDraws; ++d) {
                EXPECT_EQ(rec.sim_last_rent[d], 0.0f);
                EXPECT_EQ(rec.sim_last_wage[d], 0.0f);
            }
            continue;
        }
        // The rent of the last period: deflated periods - 1 times at the start
        // of the draw, grown at the top of each of the periods.
        std::set<int> regions;
        for (int d = 0; d < kDraws; ++d) {
            const int k = rec.housing[periods - 1][d];
            ASSERT_GE(k, 0);
            ASSERT_LT(k, 7);
            regions.insert(k);
            const float factor = 1.0f + growth[k];
            float rent = rc.regional_rent_base[k];
            for (int n = 0; n < periods - 1; ++n) rent = rent / factor;
            for (int n = 0; n < periods; ++n) rent = factor * rent;
            EXPECT_EQ(rec.sim_last_rent[d], rent / 6.0f) << "draw " << d << " region " << k;
        }
        EXPECT_GE(regions.size(), 2u);  // the lookup by chosen region is exercised
    }
}

TEST_F(ForwardTest, NoRentRecordedWhenLastHousingRegionIsMissing) {
    const int row = 11;
    for (int t = 0; t < kObservedPeriods; ++t) live_arr[row][t] = 1;
    live_arr[row][2] = -1;
    Generator g(99);
    simulate(row, 3, g);
    for (int d = 0; d < kDraws; ++d) EXPECT_EQ(rec.sim_last_rent[d], 0.0f) << "draw " << d;
}

TEST_F(ForwardTest, ChoiceProbabilityColumnsOfFivePeriodRow) {
    // No offer after unemployment can arrive in period 0.
    p[95] = 0.0f;
    p[96] = 0.0f;
    init_parameters(p, tr);
    Generator g(7);
    simulate(12, 5, g);
    for (int t = 0; t < kMaxPeriods; ++t) {
        SCOPED_TRACE("period " + std::to_string(t));
        double sum = 0.0;
        for (int j = 0; j < kAlternatives; ++j) {
            EXPECT_GE(rec.sim_choice_prob[j][t], 0.0f) << "code " << j;
            sum += rec.sim_choice_prob[j][t];
        }
        if (t < 5) {
            EXPECT_NEAR(sum, 1.0, 1e-4);
        } else {
            for (int j = 0; j < kAlternatives; ++j) EXPECT_EQ(rec.sim_choice_prob[j][t], 0.0f);
        }
    }
    for (int j = 7; j < kAlternatives; ++j) EXPECT_EQ(rec.sim_choice_prob[j][0], 0.0f) << j;
    for (int d = 0; d < kDraws; ++d) EXPECT_LT(rec.choice[0][d], 7) << "draw " << d;
}

// The monthly wage of the job chosen in period t of draw d (0 for UE). With
// no persistence the kept and new wages coincide, and with AGE 20 and no
// experience terms the wage index is the row's wage base.
float chosen_wage(const Transforms& tr, const RowConstants& rc, const ForwardRecords& rec,
                  int t, int d, float (*white)(int, int), float (*blue)(int, int)) {
    const int o = rec.occupation[t][d];
    if (o == 1) {
        const int w = rec.work[t][d];
        const float arg = tr.white_wage_region[w] + rc.white_wage_base;
        return (6.0f * expf(arg + white(t, w) * tr.wage_shock_scale_white)) / 6.0f;
    }
    if (o == 2) {
        const int k = rec.housing[t][d];
        const float arg = tr.blue_wage_region[k] + rc.blue_wage_base;
        return (6.0f * expf(arg + blue(t, k) * tr.wage_shock_scale_blue)) / 6.0f;
    }
    return 0.0f;
}

TEST_F(ForwardTest, WageIsRecordedInTheOverridePeriodOrTheLastOne) {
    struct Case {
        int row;
        int periods;
        int wage_period;  // -1: no wage recorded
    };
    const Case cases[] = {
        {84, 9, 7},           {84 + kPersons, 8, -1},  // override period 7 is the last one
        {214 + kPersons, 13, 6},   {399 + 2 * kPersons, 3, 1}, {399, 2, -1},
        {620, 5, 3},          {620, 4, -1},       {640 + 2 * kPersons, 5, 3},
        {640, 3, -1},  // never reaches period 3
        {5, 4, 3},            {5 + kPersons, 13, 12},  // ordinary persons: last period
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.row) + " PERIODS " + std::to_string(c.periods));
        std::memset(&rec, 0x7f, sizeof rec);
        fill_period_shocks();
        Generator g(1000 + c.row);
        simulate(c.row, c.periods, g);
        int employed = 0;
        for (int d = 0; d < kDraws; ++d) {
            if (c.wage_period < 0) {
                EXPECT_EQ(rec.sim_last_wage[d], 0.0f) << "draw " << d;
                continue;
            }
            const float want =
                chosen_wage(tr, rc, rec, c.wage_period, d, &ForwardTest::white_shock,
                            &ForwardTest::blue_shock);
            if (want > 0.0f) ++employed;
            EXPECT_FLOAT_EQ(rec.sim_last_wage[d], want) << "draw " << d;
        }
        if (c.wage_period >= 0) {
            EXPECT_GT(employed, 0);
        }
    }
}

}  // namespace

namespace {

// Values that are not numbers (overflowing parameters) leave no alternative
// to choose: the path keeps its position (here unemployed in region 0, where
// every path starts) instead of indexing the records by -1.
TEST_F(ForwardTest, PeriodWithNoNumberKeepsThePathWhereItIs) {
    tr.unemployment_utility = std::numeric_limits<float>::quiet_NaN();
    tr.wage_shock_scale_white = std::numeric_limits<float>::quiet_NaN();
    tr.wage_shock_scale_blue = std::numeric_limits<float>::quiet_NaN();
    const int row = 12;
    Generator g(99);
    simulate(row, 4, g);
    for (int t = 0; t < 4; ++t) {
        for (int d = 0; d < kDraws; ++d) {
            EXPECT_EQ(rec.choice[t][d], 0);
            EXPECT_EQ(rec.occupation[t][d], 0);
            EXPECT_EQ(rec.housing[t][d], 0);
            EXPECT_EQ(rec.work[t][d], -1);
        }
        for (int j = 0; j < kAlternatives; ++j) EXPECT_EQ(rec.sim_choice_prob[j][t], 0.0f);
    }
}

}  // namespace
