/*
 * Checks how one sample row becomes a likelihood: the sum for a period whose alternative is not
 * fully observed, the rent and wage densities, and the mean over draws that combines them. The
 * fixture empties the global sample arrays, derives tr from raw parameters and zeroes rc and rec;
 * a test then fills in observations and draws before it calls the model code. Expected values are
 * recomputed here from the formulas. A test that edits p has to call init_parameters again, or tr
 * keeps the old values.
 */
#include "model/likelihood.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "model/parameters.h"
#include "model/sample.h"
#include "tests/test_support.h"

namespace {

constexpr int kDraws = 100;

// The log-normal measurement density in the model's single-precision
// arithmetic order; it pins the rounding, not the formula.
float reference_density(float ratio, float sigma) {
    const float z = logf(ratio) / sigma;
    return (expf(z * (-0.5f * z)) / sigma) * kInvSqrt2Pi;
}

// The same density from its definition, in double precision from the
// inputs: the normal density of log(ratio) with standard deviation sigma.
double normal_density_of_log(double ratio, double sigma) {
    const double z = std::log(ratio) / sigma;
    return std::exp(-0.5 * z * z) / (sigma * std::sqrt(2.0 * M_PI));
}

// Single-precision rounding of the ratio, the logarithm, the division and
// the constant moves these densities by less than one part in 10^7.
constexpr double kDensityTolerance = 1e-6;

class LikelihoodTest : public testing::Test {
protected:
    void SetUp() override {
        clear_sample_arrays();
        // Raw parameters, not the values the model uses: 110 is divided by 10, and 111 is divided
        // by 10 before the exponential is taken.
        p[110] = 4.0f;   // wage_sigma 0.4
        p[111] = 3.0f;   // rent_sigma exp(0.3)
        p[112] = 0.4f;   // match_weight
        p[116] = 0.5f;   // wage_ratio_factor exp(0.5)
        init_parameters(p, tr);
        // Zero is also a valid alternative and occupation code (UE), so a test that needs draws
        // without an alternative has to write -1 itself.
        std::memset(&rc, 0, sizeof rc);
        std::memset(&rec, 0, sizeof rec);
    }

    // Splits the row number by the sample layout, one block of kPersons rows per type: row 400 is
    // person 400 of block 0. With periods 0 last_observed_period becomes -1, which is no valid
    // index.
    void set_row(int row, int periods) {
        rc.row = row;
        rc.person = row % kPersons;
        rc.type_block = row / kPersons;
        rc.PERIODS = periods;
        rc.last_observed_period = periods - 1;
    }

    SampleArraysSnapshot sample_;  // restores what SetUp clears
    float p[kParameters] = {};
    Transforms tr;
    RowConstants rc;
    ForwardRecords rec;
};

// ---------------------------------------------------------------------------
// handle_missing_state: each case of the missing-observation table once.

std::vector<int> range(int first, int last) {
    std::vector<int> v;
    for (int j = first; j <= last; ++j) v.push_back(j);
    return v;
}

// The 49 WHITE codes with the housing region in the outer loop: 14, 21, 28 up to 56, then 15, 22.
// A code is 14 + 7 * work region + housing region.
std::vector<int> white_all_housing_outer() {
    std::vector<int> v;
    for (int k = 0; k < 7; ++k)
        for (int m = 0; m < 7; ++m) v.push_back(white_code(m, k));
    return v;
}

std::vector<int> white_in_work_region(int w) {
    std::vector<int> v;
    for (int k = 0; k < 7; ++k) v.push_back(white_code(w, k));
    return v;
}

// Housing region fixed and work region running, so the codes are 7 apart: region 3 gives 17, 24,
// 31 up to 59.
std::vector<int> white_in_housing_region(int h) {
    std::vector<int> v;
    for (int m = 0; m < 7; ++m) v.push_back(white_code(m, h));
    return v;
}

// One line of the missing-observation table. codes lists the alternatives compatible with the
// observation; an error case leaves it empty, expects a result of 0 and sets message.
struct MissingCase {
    std::string name;
    // Occupation 0 is UE, 1 WHITE and 2 BLUE, but alternative codes run UE 0 to 6, BLUE 7 to 13,
    // WHITE from 14. A negative value means not observed.
    int o, h, w, s;                // observed occupation, housing, work, sample
    int x, sim_occ, sim_housing;   // the draw's simulated alternative
    std::vector<int> codes;        // S in summation order
    bool w_enters;
    std::string message;           // printed instead of a sum
};

// Each gap that can be summed over is paired with a simulated draw inside and one outside the
// compatible set. With housing missing for WHITE, work region 2 is accepted while 3 and 7 are
// errors. A known housing region for UE or BLUE, or both regions for WHITE, contradicts the
// negative sample code.
std::vector<MissingCase> missing_cases() {
    const std::string at = "(I=2090 t=4 ";
    return {
        {"UeMissingHousingSimulatedUe", 0, -1, -1, -1, 3, 0, 3, range(0, 6), true, ""},
        {"UeMissingHousingSimulatedBlue", 0, -1, 3, -1, 9, 2, 2, range(0, 6), false, ""},
        {"UeKnownHousingContradicts", 0, 2, -1, -1, 2, 0, 2, {}, false,
         "handle_missing_state error(UE): live contradict sample " + at + "live=2 sample=65535)\n"},
        {"BlueMissingHousingSimulatedBlue", 2, -1, -1, -1, 12, 2, 5, range(7, 13), true, ""},
        {"BlueMissingHousingSimulatedUe", 2, -1, -1, -1, 2, 0, 2, range(7, 13), false, ""},
        {"BlueKnownHousingContradicts", 2, 5, 5, -3, 12, 2, 5, {}, false,
         "handle_missing_state error(B): live contradict sample " + at + "live=5 sample=65533)\n"},
        {"WhiteMissingHousingEvenWorkRegionSimulatedInIt", 1, -1, 2, -1, 31, 1, 3,
         white_in_work_region(2), true, ""},
        {"WhiteMissingHousingEvenWorkRegionSimulatedElsewhere", 1, -1, 2, -1, 36, 1, 1,
         white_in_work_region(2), false, ""},
        {"WhiteMissingHousingAndWorkSimulatedWhite", 1, -1, -1, -1, 40, 1, 5,
         white_all_housing_outer(), true, ""},
        {"WhiteMissingHousingAndWorkSimulatedUe", 1, -1, -1, -1, 5, 0, 5,
         white_all_housing_outer(), false, ""},
        {"WhiteMissingHousingOddWorkRegion", 1, -1, 3, -1, 35, 1, 0, {}, false,
         "handle_missing_state error - existing invalid work rg " + at + "work=3)\n"},
        {"WhiteMissingHousingWorkRegionOutOfRange", 1, -1, 7, -1, 35, 1, 0, {}, false,
         "handle_missing_state error - existing invalid work rg " + at + "work=7)\n"},
        {"WhiteMissingWorkSimulatedWhiteInH", 1, 3, -1, -1, 31, 1, 3,
         white_in_housing_region(3), true, ""},
        {"WhiteMissingWorkSimulatedWhiteElsewhere", 1, 3, -1, -1, 32, 1, 4,
         white_in_housing_region(3), false, ""},
        {"WhiteMissingWorkSimulatedBlueInH", 1, 3, -1, -1, 10, 2, 3, white_in_housing_region(3),
         false, ""},
        {"WhiteKnownHousingAndWorkContradicts", 1, 3, 1, -1, 24, 1, 3, {}, false,
         "handle_missing_state error(W): work/live contradict sample " + at +
             "work=1 live=3 sample=65535)\n"},
        {"MissingOccupation", -1, -1, -1, -1, 0, 0, 0, {}, false,
         "handle_missing_state error: unknown occupation " + at + "occupation=65535)\n"},
        {"UnknownOccupation", 3, -1, -1, -2, 0, 0, 0, {}, false,
         "handle_missing_state error: unknown occupation " + at + "occupation=3)\n"},
    };
}

TEST_F(LikelihoodTest, MissingStateTable) {
    constexpr int row = kRows - 1;
    constexpr int t = 4;
    constexpr int d = 7;
    constexpr float W = 0.25f;
    // Distinct probabilities in column t (sums of them are exact), other
    // columns far off; every other draw and period has no alternative.
    for (int j = 0; j < kAlternatives; ++j)
        for (int u = 0; u < kMaxPeriods; ++u)
            rec.sim_choice_prob[j][u] = u == t ? (j + 1) / 1024.0f : 100.0f + j;
    for (int u = 0; u < kMaxPeriods; ++u)
        for (int e = 0; e < kDraws; ++e) {
            rec.choice[u][e] = -1;
            rec.occupation[u][e] = -1;
            rec.housing[u][e] = -1;
            rec.work[u][e] = -1;
        }

    for (const MissingCase& c : missing_cases()) {
        SCOPED_TRACE(c.name);
        occupation_arr[row][t] = static_cast<int16_t>(c.o);
        live_arr[row][t] = static_cast<int16_t>(c.h);
        work_arr[row][t] = static_cast<int16_t>(c.w);
        sample_arr[row][t] = static_cast<int16_t>(c.s);
        rec.choice[t][d] = static_cast<int16_t>(c.x);
        rec.occupation[t][d] = static_cast<int16_t>(c.sim_occ);
        rec.housing[t][d] = static_cast<int16_t>(c.sim_housing);
        // A BLUE draw works where it lives. A WHITE code gives its work region by division: (36 -
        // 14) / 7 = 3. For UE the result is negative, as in (3 - 14) / 7 = -1, and names no
        // region.
        rec.work[t][d] = static_cast<int16_t>(c.sim_occ == 2 ? c.sim_housing : (c.x - 14) / 7);

        float want = 0.0f;
        bool entered = false;
        for (int j : c.codes) {
            // The weight goes in just before the term of the simulated alternative. In the first
            // case x = 3 and codes 0 to 6 give 0.25 + 0.75 * 28 / 1024 = 0.2705.
            if (c.w_enters && j == c.x) {
                want += W;
                entered = true;
            }
            want += (1.0f - W) * rec.sim_choice_prob[j][t];
        }
        ASSERT_EQ(entered, c.w_enters);  // the case lists the simulated code in S

        MessageBuffer out;
        const float got = handle_missing_state(row, t, d, rec, W, out);
        // For an error case codes is empty, so this demands exactly 0 along with the message; for
        // the others the message has to stay empty.
        EXPECT_EQ(got, want);
        EXPECT_EQ(out.text, c.message);
    }
}

// ---------------------------------------------------------------------------
// Measurement densities.

TEST_F(LikelihoodTest, RentDensityOnlyForRentersWithObservedAndSimulatedRent) {
    struct Case {
        uint16_t D_MORT;
        uint64_t RENT_MORT;
        float sim_last_rent;
        bool applies;
    };
    // A density that does not apply has to be 1, the neutral factor in the row product. The first
    // ratios, 1.2 and 0.75, lie on both sides of 1. The third, 5e9 / 4e9 = 1.25, needs the full
    // 64-bit rent: cut to 32 bits it would be about 0.18.
    const Case cases[] = {
        {0, 900, 750.0f, true},   {0, 900, 1200.0f, true}, {0, 5000000000ull, 4.0e9f, true},
        {1, 900, 750.0f, false},  {2, 900, 750.0f, false}, {0, 0, 750.0f, false},
        {0, 900, 0.0f, false},    {0, 900, -5.0f, false},
    };
    const float sigma = tr.rent_sigma;
    ASSERT_FLOAT_EQ(sigma, expf(0.3f));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "D_MORT " << c.D_MORT << " RENT_MORT " << c.RENT_MORT
                                        << " sim " << c.sim_last_rent);
        rc.D_MORT = c.D_MORT;
        rc.RENT_MORT = c.RENT_MORT;
        const float got = rent_density(tr, rc, c.sim_last_rent);
        if (!c.applies) {
            EXPECT_EQ(got, 1.0f);
            continue;
        }
        const float ratio = static_cast<float>(c.RENT_MORT) / c.sim_last_rent;
        EXPECT_FLOAT_EQ(got, reference_density(ratio, sigma));
        // And the normal density of log(ratio) in double precision.
        const double want = normal_density_of_log(
            static_cast<double>(c.RENT_MORT) / c.sim_last_rent, std::exp(0.3));
        EXPECT_NEAR(got, want, kDensityTolerance * want);
    }
}

TEST_F(LikelihoodTest, WageDensityAndItsRatioFactor) {
    struct Case {
        std::string name;
        int periods;
        float WAGE;
        float sim_wage;
        int obs_occ, obs_work, sim_occ, sim_work;
        bool applies;
        bool factor;
    };
    // The ratio is 3000 / 2500 = 1.2 for the same job and 1.2 * exp(0.5) = 1.98 for another. Two
    // differences still apply the factor once; twice would give 3.26. In NoSimulatedWage the jobs
    // differ too, but the result has to be 1, as the ratio would divide by 0.
    const Case cases[] = {
        {"SameJob", 4, 3000.0f, 2500.0f, 1, 2, 1, 2, true, false},
        {"OccupationDiffers", 4, 3000.0f, 2500.0f, 1, 2, 2, 2, true, true},
        {"OccupationAndWorkDifferFactorOnce", 4, 3000.0f, 2500.0f, 1, 2, 2, 4, true, true},
        {"WorkRegionDiffers", 4, 3000.0f, 2500.0f, 2, 3, 2, 5, true, true},
        {"OnePeriodComparesPeriodZero", 1, 1800.0f, 2100.0f, 1, 0, 1, 0, true, false},
        {"NoObservedWage", 4, 0.0f, 2500.0f, 1, 2, 1, 2, false, false},
        {"NegativeObservedWage", 4, -10.0f, 2500.0f, 1, 2, 1, 2, false, false},
        {"NoSimulatedWage", 4, 3000.0f, 0.0f, 1, 2, 2, 2, false, false},
    };
    constexpr int row = 400;
    constexpr int d = 13;
    const float sigma = tr.wage_sigma;
    ASSERT_FLOAT_EQ(sigma, 0.4f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear_sample_arrays();
        std::memset(&rec, 0, sizeof rec);
        set_row(row, c.periods);
        rc.WAGE = c.WAGE;
        const int last = c.periods - 1;
        // Every other period and draw disagrees with the observation.
        for (int t = 0; t < kObservedPeriods; ++t) {
            // The decoys expose a wrong index: another period pairs observed occupation 0 with
            // simulated 1, and another draw of the last period has work region 1 against 2 in
            // SameJob, so both would bring in the factor.
            occupation_arr[row][t] = static_cast<int16_t>(t == last ? c.obs_occ : 0);
            work_arr[row][t] = static_cast<int16_t>(t == last ? c.obs_work : 6);
            for (int e = 0; e < kDraws; ++e) {
                const bool own = t == last && e == d;
                rec.occupation[t][e] = static_cast<int16_t>(own ? c.sim_occ : 1);
                rec.work[t][e] = static_cast<int16_t>(own ? c.sim_work : 1);
                rec.sim_last_wage[e] = e == d ? c.sim_wage : 7.0f;
            }
        }
        const float got = wage_density(tr, rc, rec, d);
        if (!c.applies) {
            EXPECT_EQ(got, 1.0f);
            continue;
        }
        float ratio = c.WAGE / c.sim_wage;
        if (c.factor) ratio = ratio * tr.wage_ratio_factor;
        EXPECT_FLOAT_EQ(got, reference_density(ratio, sigma));
        // And the normal density of log(ratio) in double precision, the
        // factor exp(0.5) and sigma 0.4 taken from the parameters.
        const double ratio_d =
            static_cast<double>(c.WAGE) / c.sim_wage * (c.factor ? std::exp(0.5) : 1.0);
        const double want = normal_density_of_log(ratio_d, 0.4);
        EXPECT_NEAR(got, want, kDensityTolerance * want);
    }
}

// ---------------------------------------------------------------------------
// accumulate_row_likelihood on a three-period row: periods 0 and 2 observed,
// period 1 UE with a missing housing region.

class LikelihoodRowTest : public LikelihoodTest {
protected:
    static constexpr int kRow = 300;

    // The base SetUp has to run first: it clears the arrays and zeroes rc and rec, and would wipe
    // what is set below.
    void SetUp() override {
        LikelihoodTest::SetUp();
        set_row(kRow, 3);
        // Code 5 is UE in housing region 5. Period 1 has occupation 0 and no housing region, which
        // sends it through the sum over codes 0 to 6.
        sample_arr[kRow][0] = 5;
        sample_arr[kRow][1] = -1;
        occupation_arr[kRow][1] = 0;
        live_arr[kRow][1] = -1;
        sample_arr[kRow][2] = 20;  // WHITE, work region 0, housing region 6
        occupation_arr[kRow][2] = 1;
        live_arr[kRow][2] = 6;
        work_arr[kRow][2] = 0;
        rc.WAGE = 2500.0f;
        rc.RENT_MORT = 800;
        rc.D_MORT = 0;
        for (int j = 0; j < kAlternatives; ++j) {
            rec.sim_choice_prob[j][0] = j == 5 ? 0.3f : 0.01f;
            rec.sim_choice_prob[j][1] = j < 7 ? 0.05f * (j + 1) : 0.02f;
            rec.sim_choice_prob[j][2] = j == 20 ? 0.6f : 0.003f;
        }
        for (int d = 0; d < kDraws; ++d) {
            // The match patterns repeat every 2, 3 and 5 draws, so matches and misses occur in all
            // combinations, and the three periods match together when d is a multiple of 30.
            rec.choice[0][d] = d % 2 == 0 ? 5 : 6;
            rec.choice[1][d] = d % 3 == 0 ? 2 : 9;
            rec.choice[2][d] = d % 5 == 0 ? 20 : 27;  // 27: WHITE, work region 1
            rec.occupation[2][d] = 1;
            rec.housing[2][d] = 6;
            rec.work[2][d] = d % 5 == 0 ? 0 : 1;
            rec.sim_last_rent[d] = 700.0f + d;
            // The 15 draws with d a multiple of 7 have no simulated wage and take a wage density
            // of 1.
            rec.sim_last_wage[d] = d % 7 == 0 ? 0.0f : 2000.0f + 10.0f * d;
        }
    }

    // The row likelihood recomputed from the formulas.
    double expected_row_likelihood() const {
        // An observed period contributes 1 - W times the probability of the observed code, plus W
        // when the draw chose that code. A draw that misses thus still contributes, through the
        // observation's probability and not its own.
        const float W = tr.match_weight;
        const float m = 1.0f - W;
        double total = 0.0;
        for (int d = 0; d < kDraws; ++d) {
            const float l0 = rec.choice[0][d] == 5 ? m * rec.sim_choice_prob[5][0] + W
                                                   : m * rec.sim_choice_prob[5][0];
            // The missing period applies the same rule summed over the seven UE codes. Choice 2 is
            // one of them and brings in W; choice 9 is BLUE and does not.
            float l1 = 0.0f;
            for (int k = 0; k < 7; ++k) {
                if (rec.choice[1][d] == k) l1 += W;
                l1 += m * rec.sim_choice_prob[k][1];
            }
            const float l2 = rec.choice[2][d] == 20 ? m * rec.sim_choice_prob[20][2] + W
                                                    : m * rec.sim_choice_prob[20][2];
            const float rent =
                reference_density(800.0f / rec.sim_last_rent[d], tr.rent_sigma);
            float wage = 1.0f;
            if (rec.sim_last_wage[d] > 0.0f) {
                float ratio = rc.WAGE / rec.sim_last_wage[d];
                if (rec.work[2][d] != 0) ratio = ratio * tr.wage_ratio_factor;
                wage = reference_density(ratio, tr.wage_sigma);
            }
            const double product =
                static_cast<double>(l0) * static_cast<double>(l1) * static_cast<double>(l2);
            total += static_cast<double>(rent * wage) * product;
        }
        return total / kDraws;
    }
};

TEST_F(LikelihoodRowTest, MeanOverDrawsAndCounters) {
    RowLikelihood out{-1.0, 99, 99};
    MessageBuffer messages;
    accumulate_row_likelihood(tr, rc, rec, out, messages);
    // Period 0 matches in the 50 even draws, period 2 in the 20 draws d % 5 == 0;
    // the missing period 1 counts in neither.
    EXPECT_EQ(out.counter_true, 70u);
    // Two observed periods of 100 draws make 200 comparisons: 70 matches and 50 + 80 misses.
    EXPECT_EQ(out.counter_false, 130u);
    const double want = expected_row_likelihood();
    EXPECT_GT(want, 0.0);
    EXPECT_NEAR(out.row_likelihood, want, 1e-6 * want);
    EXPECT_EQ(messages.text, "");
}

TEST_F(LikelihoodRowTest, FullMatchWeightCountsDrawsMatchingEveryPeriod) {
    p[112] = 20.0f;  // match_weight rounds to 1
    init_parameters(p, tr);
    ASSERT_EQ(tr.match_weight, 1.0f);
    // Switches both densities to 1. With 1 - W = 0 a period contributes 1 for a match and 0 for a
    // miss, so the mean is the share of draws that match throughout, 4 / 100.
    rc.D_MORT = 1;
    rc.WAGE = 0.0f;
    RowLikelihood out{};
    MessageBuffer messages;
    accumulate_row_likelihood(tr, rc, rec, out, messages);
    // Only draws 0, 30, 60 and 90 match in all three periods.
    EXPECT_DOUBLE_EQ(out.row_likelihood, 0.04);
}

TEST_F(LikelihoodRowTest, ContradictionPrintsOncePerDrawAndZeroesTheRow) {
    live_arr[kRow][1] = 4;
    RowLikelihood out{};
    MessageBuffer messages;
    accumulate_row_likelihood(tr, rc, rec, out, messages);
    const std::string line =
        "handle_missing_state error(UE): live contradict sample (I=300 t=1 live=4 sample=65535)\n";
    std::string want;
    for (int d = 0; d < kDraws; ++d) want += line;
    EXPECT_EQ(messages.text, want);
    EXPECT_EQ(out.row_likelihood, 0.0);
    // The counters equal those of the row without the contradiction: a period factor of 0 must not
    // end the pass over the periods, or the 20 matches of period 2 would be lost.
    EXPECT_EQ(out.counter_true, 70u);
    EXPECT_EQ(out.counter_false, 130u);
}

TEST_F(LikelihoodRowTest, NoObservedPeriodGivesOne) {
    // last_observed_period is now -1, so forming the wage density would look up a period before
    // the first. The empty product over periods is 1, and so is its mean over draws.
    set_row(kRow, 0);
    // Densities would apply if they were formed.
    RowLikelihood out{};
    MessageBuffer messages;
    accumulate_row_likelihood(tr, rc, rec, out, messages);
    EXPECT_EQ(out.row_likelihood, 1.0);
    EXPECT_EQ(out.counter_true, 0u);
    EXPECT_EQ(out.counter_false, 0u);
    EXPECT_EQ(messages.text, "");
}

}  // namespace
