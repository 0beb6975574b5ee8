/*
 * Checks init_individual, which combines one row of the sample arrays with the transformed
 * parameters into a RowConstants. Reference cases are loaded from files and compared with dumped
 * values, while the remaining tests set single cells and parameters by hand. Either way
 * init_parameters has to fill the Transforms, and the cells must be set, before init_individual
 * runs. The sample arrays are global and outlive a test, so the fixture clears them first and the
 * reference loop clears them again between cases. The fixture also switches the floating-point
 * mode and puts the old one back.
 */
#include "model/row_constants.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "model/parameters.h"
#include "model/sample.h"
#include "model/startup.h"
#include "model/transforms.h"
#include "tests/test_support.h"

namespace {

const std::string kReferenceDir = REFERENCE_DIR;

class RowConstantsTest : public testing::Test {
protected:
    void SetUp() override {
        // The control register is read before the mode changes; the other way round, TearDown
        // would restore the test's mode instead of the caller's.
        saved_csr_ = _mm_getcsr();
        set_floating_point_mode();
        clear_sample_arrays();
    }
    void TearDown() override { _mm_setcsr(saved_csr_); }

private:
    unsigned saved_csr_ = 0;
    SampleArraysSnapshot sample_;  // each test starts from a cleared sample
};

// A dumped value: integers exactly, floats by their bits.
struct Value {
    bool is_float;
    float f;
    int64_t i;
};

// Flattens a RowConstants into name and value pairs, arrays as seven entries such as
// region_utility[0] to region_utility[6]. The names must match the dump's spelling, and
// check_against_dump wants each one exactly once per row, so a new entry here also needs a line in
// the dumps. rc.row is left out and compared separately.
std::map<std::string, Value> named_constants(const RowConstants& rc) {
    std::map<std::string, Value> m;
    auto f = [&m](const std::string& name, float v) { m[name] = {true, v, 0}; };
    auto i = [&m](const std::string& name, int64_t v) { m[name] = {false, 0.0f, v}; };
    auto a = [&f](const std::string& name, const float* v) {
        for (int r = 0; r < 7; ++r) f(name + "[" + std::to_string(r) + "]", v[r]);
    };
    i("person", rc.person);
    i("type_block", rc.type_block);
    f("type_t1", rc.type_t1);
    f("school_low", rc.school_low);
    f("school_17", rc.school_17);
    f("school_high", rc.school_high);
    f("moving_cost", rc.moving_cost);
    a("region_utility", rc.region_utility);
    a("regional_rent_base", rc.regional_rent_base);
    a("regional_rent", rc.regional_rent);
    a("married_utility", rc.married_utility);
    f("retention_prob_white", rc.retention_prob_white);
    f("retention_prob_blue", rc.retention_prob_blue);
    f("white_wage_base", rc.white_wage_base);
    f("blue_wage_base", rc.blue_wage_base);
    f("white_offer_base", rc.white_offer_base);
    f("blue_offer_base", rc.blue_offer_base);
    f("annuity_factor", rc.annuity_factor);
    f("terminal_multiplier", rc.terminal_multiplier);
    f("AGE", rc.AGE);
    i("PERIODS", rc.PERIODS);
    i("last_observed_period", rc.last_observed_period);
    f("WAGE", rc.WAGE);
    i("RENT_MORT", static_cast<int64_t>(rc.RENT_MORT));
    i("D_MORT", rc.D_MORT);
    return m;
}

// ---------------------------------------------------------------------------
// The reference cases: rows 0, 1, 84, 697, 1394 and 2090, bit for bit.

void check_against_dump(const std::string& dir) {
    // A failed ASSERT leaves this helper but not its caller, so the caller's loop still clears the
    // arrays and goes on to the next case.
    ASSERT_TRUE(load_individual_data((dir + "/ind_data_3.txt").c_str()));
    ASSERT_TRUE(load_wife_education((dir + "/wife_edu.txt").c_str()));
    float p[kParameters] = {};
    ASSERT_TRUE(load_case_parameters(dir, p));
    Transforms tr;
    init_parameters(p, tr);

    std::ifstream dump(dir + "/expected/dump_rows.txt");
    ASSERT_TRUE(dump.is_open());
    std::map<int, std::map<std::string, int>> seen;
    std::map<int, std::map<std::string, Value>> rows;
    std::string line;
    while (std::getline(dump, line)) {
        std::istringstream in(line);
        int row;
        std::string name, text;
        ASSERT_TRUE(in >> row >> name >> text) << line;
        ASSERT_TRUE(row >= 0 && row < kRows) << line;
        if (!rows.count(row)) {
            RowConstants rc;
            init_individual(row, tr, rc);
            EXPECT_EQ(rc.row, row);
            rows[row] = named_constants(rc);
        }
        // Counted before the lookup; the final loop reads these counts to find names that the dump
        // leaves out (0) or repeats (2 or more).
        ++seen[row][name];
        const auto it = rows[row].find(name);
        if (it == rows[row].end()) {
            ADD_FAILURE() << "row " << row << ": dump names an unknown constant: " << name;
            continue;
        }
        const Value& v = it->second;
        if (v.is_float) {
            const float want = std::strtof(text.c_str(), nullptr);
            EXPECT_TRUE(same_bits(v.f, want))
                << "row " << row << " " << name << ": got " << v.f << ", dump " << text;
        } else {
            EXPECT_EQ(v.i, std::strtoll(text.c_str(), nullptr, 10)) << "row " << row << " " << name;
        }
    }
    // With 697 persons per block, rows 0, 697 and 1394 are person 0 in blocks 0, 1 and 2, and 2090
    // = 2 * 697 + 696 is the last person of the last block. The size check together with the
    // presence check in the loop rules out extra rows.
    const int expected_rows[] = {0, 1, 84, 697, 1394, 2090};
    EXPECT_EQ(rows.size(), std::size(expected_rows));
    for (int row : expected_rows) {
        // Must come before rows[row], which would insert an empty map for a missing row and let
        // the inner loop pass without a comparison.
        ASSERT_TRUE(rows.count(row)) << "row " << row << " missing from the dump";
        for (const auto& [name, value] : rows[row]) EXPECT_EQ(seen[row][name], 1) << row << " " << name;
    }
}

TEST_F(RowConstantsTest, ReferenceRowsMatchTheDump) {
    for (const char* c : {"realistic", "edge", "extreme_age"}) {
        SCOPED_TRACE(c);
        check_against_dump(kReferenceDir + "/" + c);
        clear_sample_arrays();
    }
}

// ---------------------------------------------------------------------------
// Hand-set rows. The parameters are 0 except where a case sets them, so each
// constant reduces to the terms under test.

constexpr int kRow = 700;  // type block 1: person 3

TEST_F(RowConstantsTest, SchoolDummiesAndTheBasesTheyFeed) {
    float p[kParameters] = {};
    p[48] = 1.0f, p[49] = 2.0f, p[50] = 3.0f;  // WHITE wage, / 100
    p[65] = 4.0f, p[66] = 5.0f, p[67] = 6.0f;  // BLUE wage, / 100
    p[86] = 7.0f, p[87] = 8.0f, p[88] = 9.0f;  // WHITE offer, / 10
    Transforms tr;
    init_parameters(p, tr);
    struct Case {
        uint16_t school;
        int dummy;  // 0 low, 1 seventeen, 2 high
    };
    // In these cases values up to 15 count as low and 17 has a dummy of its own, while 16 goes
    // with 18 and 25 into high. The dummy number is also the offset into each parameter group:
    // SCHOOL 17 gives white_wage_base = p[49] / 100 = 0.02.
    const Case cases[] = {{0, 0}, {12, 0}, {15, 0}, {16, 2}, {17, 1}, {18, 2}, {25, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "SCHOOL " << c.school);
        SCHOOL_arr[kRow] = c.school;
        SCHOOL_arr[kRow + 1] = c.school == 17 ? 15 : 17;  // a neighbour with another value
        RowConstants rc;
        // The neighbour is computed first into the same rc, so a field that the second call failed
        // to write would keep the neighbour's value and show up.
        init_individual(kRow + 1, tr, rc);
        init_individual(kRow, tr, rc);
        EXPECT_EQ(rc.school_low, c.dummy == 0 ? 1.0f : 0.0f);
        EXPECT_EQ(rc.school_17, c.dummy == 1 ? 1.0f : 0.0f);
        EXPECT_EQ(rc.school_high, c.dummy == 2 ? 1.0f : 0.0f);
        EXPECT_EQ(rc.white_wage_base, p[48 + c.dummy] / 100.0f);
        EXPECT_EQ(rc.blue_wage_base, p[65 + c.dummy] / 100.0f);
        EXPECT_EQ(rc.white_offer_base, p[86 + c.dummy] / 10.0f);
        EXPECT_EQ(rc.blue_offer_base, 0.0f);
    }
}

TEST_F(RowConstantsTest, TypeColumnsPickTheTypeCoefficients) {
    float p[kParameters] = {};
    p[7] = 0.5f, p[8] = 1.25f, p[9] = -0.75f;       // moving-cost levels
    p[75] = 0.3f, p[76] = -0.6f, p[77] = 1.1f, p[78] = 0.9f;  // retention
    p[56] = 2.0f, p[57] = 3.0f;                      // WHITE wage, / 10
    p[70] = 4.0f, p[71] = 5.0f;                      // BLUE wage, / 10
    p[93] = 0.2f, p[94] = 0.4f, p[106] = 0.6f, p[107] = 0.8f;  // offers
    p[39] = 1.0f, p[40] = 2.0f;                      // rent, / 10
    Transforms tr;
    init_parameters(p, tr);
    const float k7 = expf(0.5f), k8 = expf(1.25f), k9 = expf(-0.75f);
    // The retention probability falls as its index rises: an index of 0 gives 0.5 and 0.3 gives
    // about 0.426.
    auto retention = [](float x) { return 1.0f / (1.0f + expf(x)); };
    struct Case {
        uint16_t type2, type3;
        float type_t1, moving_cost, retention_white, retention_blue;
        float white_wage, blue_wage, white_offer, blue_offer, log_rent;
    };
    // The base type takes p[75] for white and p[78] for blue retention, whereas TYPE2 and TYPE3
    // use one coefficient each for both. With both flags set, the factor -1 subtracts the base
    // coefficient: the white index is -0.3 - 0.6 + 1.1 = 0.2, a probability of about 0.450, and
    // the blue one is -0.6 + 1.1 - 0.9 = -0.4, about 0.599.
    const Case cases[] = {
        {0, 0, 1.0f, k7, retention(0.3f), retention(0.9f), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {1, 0, 0.0f, k8, retention(-0.6f), retention(-0.6f), 0.2f, 0.4f, 0.2f, 0.6f, 0.1f},
        {0, 1, 0.0f, k9, retention(1.1f), retention(1.1f), 0.3f, 0.5f, 0.4f, 0.8f, 0.2f},
        // Both set: type_t1 is formed in integer arithmetic, 1 - 1 - 1 = -1.
        {1, 1, -1.0f, (k8 + k9) - k7, retention((-0.3f + -0.6f) + 1.1f),
         retention((-0.6f + 1.1f) + -0.9f), 0.2f + 0.3f, 0.4f + 0.5f, 0.2f + 0.4f, 0.6f + 0.8f,
         0.1f + 0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "TYPE2 " << c.type2 << " TYPE3 " << c.type3);
        TYPE2_arr[kRow] = c.type2;
        TYPE3_arr[kRow] = c.type3;
        RowConstants rc;
        init_individual(kRow, tr, rc);
        EXPECT_EQ(rc.type_t1, c.type_t1);
        EXPECT_FLOAT_EQ(rc.moving_cost, c.moving_cost);
        EXPECT_FLOAT_EQ(rc.retention_prob_white, c.retention_white);
        EXPECT_FLOAT_EQ(rc.retention_prob_blue, c.retention_blue);
        EXPECT_FLOAT_EQ(rc.white_wage_base, c.white_wage);
        EXPECT_FLOAT_EQ(rc.blue_wage_base, c.blue_wage);
        EXPECT_FLOAT_EQ(rc.white_offer_base, c.white_offer);
        EXPECT_FLOAT_EQ(rc.blue_offer_base, c.blue_offer);
        // The type coefficient acts on the log of the rent: for TYPE2, p[39] / 10 = 0.1 gives 6 *
        // e^0.1, about 6.63.
        for (int r = 0; r < 7; ++r) EXPECT_FLOAT_EQ(rc.regional_rent_base[r], 6.0f * expf(c.log_rent)) << r;
    }
}

TEST_F(RowConstantsTest, MarriedUtilityAndRegionUtility) {
    float p[kParameters];
    for (int i = 0; i < kParameters; ++i) p[i] = 0.0f;
    for (int r = 0; r < 7; ++r) {
        p[126 + r] = static_cast<float>(r + 1);       // constant
        p[133 + r] = 0.5f * static_cast<float>(r);    // WIFE_EDU
        p[140 + r] = -static_cast<float>(r);          // KIDS
        p[147 + r] = 0.25f;                           // AGE
    }
    // Only regions 1 to 5 own these parameters, so region r sits at offset r - 1 in each group of
    // five: p[10] belongs to region 1 and p[14] to region 5.
    for (int r = 1; r <= 5; ++r) {
        p[9 + r] = 0.001f * static_cast<float>(r);    // constants, x 1000
        p[14 + r] = 0.002f, p[19 + r] = 0.003f, p[24 + r] = 0.004f;
    }
    Transforms tr;
    init_parameters(p, tr);
    WIFE_EDU_arr[kRow] = 12;
    KIDS_arr[kRow] = 3;
    AGE_arr[kRow] = 40;

    RowConstants rc;
    // Unmarried first: the utility has to be 0 although WIFE_EDU, KIDS and AGE are not. The REP
    // cells still hold the 0 left by SetUp.
    M_arr[kRow] = 0;
    init_individual(kRow, tr, rc);
    for (int r = 0; r < 7; ++r) {
        EXPECT_EQ(rc.married_utility[r], 0.0f) << r;
        // REP1 = REP2 = REP3 = 0: the region constant alone.
        EXPECT_NEAR(rc.region_utility[r], r == 0 || r == 6 ? 0.0f : static_cast<float>(r), 1e-4f)
            << r;
    }

    M_arr[kRow] = 1;
    REP1_arr[kRow] = 1, REP2_arr[kRow] = 1, REP3_arr[kRow] = 1;
    init_individual(kRow, tr, rc);
    for (int r = 0; r < 7; ++r) {
        // For region 2 this is 3 + 12 * 1 - 3 * 2 + 40 * 0.25 = 19, and the region utility checked
        // below is 2 + 2 + 3 + 4 = 11.
        const float want = static_cast<float>(r + 1) + 12.0f * 0.5f * static_cast<float>(r) -
                           3.0f * static_cast<float>(r) + 40.0f * 0.25f;
        EXPECT_FLOAT_EQ(rc.married_utility[r], want) << r;
        // Regions 0 and 6 have no region-utility terms whatever REP says.
        EXPECT_NEAR(rc.region_utility[r],
                    r == 0 || r == 6 ? 0.0f : static_cast<float>(r) + 2.0f + 3.0f + 4.0f, 1e-4f)
            << r;
    }
}

TEST_F(RowConstantsTest, RentFromZeroParametersAndExperienceSquared) {
    float p[kParameters] = {};
    p[52] = 1.0f;  // EXP_U squared, / 1000
    Transforms tr;
    init_parameters(p, tr);
    // These cells are non-zero so that the zero rent coefficients have to cancel them: the
    // exponent stays 0 and the rent is 6 * e^0 = 6.
    M_arr[kRow] = 1, KIDS_arr[kRow] = 4, TYPE2_arr[kRow] = 1;
    // EXP_U squared is the exact integer product: 46341^2 and 65535^2 lie
    // beyond the 32-bit signed range.
    const uint16_t exp_u[] = {0, 7, 300, 46341, 65535};
    // 46341 squared is 2147488281, just above the signed limit of 2147483647. uint16_t operands
    // are promoted to int, so a plain product of two of them would overflow.
    for (uint16_t x : exp_u) {
        SCOPED_TRACE(testing::Message() << "EXP_U " << x);
        EXP_U_arr[kRow] = x;
        RowConstants rc;
        init_individual(kRow, tr, rc);
        const float sq = static_cast<float>(static_cast<double>(x) * x);
        // The coefficient is scaled before it multiplies the square; sq / 1000 can round
        // differently, and this comparison is exact.
        EXPECT_EQ(rc.white_wage_base, (1.0f / 1000.0f) * sq);
        EXPECT_EQ(rc.blue_wage_base, (1.0f / 1000.0f) * sq);
        // Parameters 30..40 at 0: a rent of 6 in every region.
        for (int r = 0; r < 7; ++r) {
            EXPECT_EQ(rc.regional_rent_base[r], 6.0f) << r;
            EXPECT_EQ(rc.regional_rent[r], 6.0f) << r;
        }
    }
}

TEST_F(RowConstantsTest, AnnuityAndTerminalMultiplier) {
    float p[kParameters] = {};
    Transforms tr;
    init_parameters(p, tr);
    // A = (P - 1) / (P r) with P = (1 + r)^(75 - AGE), r = 0.0152284: the
    // value of an annuity of 1 over 75 - AGE further periods; negative
    // beyond 75, where the multiplier 1 + A falls to 0 at 76 and below.
    const int ages[] = {20, 41, 56, 74, 76, 80, 95};
    // At 74 one period is left: P = 1.0152284 and A is about 0.985. At 76, 1 / P = 1.0152284, so A
    // = (1 - 1 / P) / r = -1 and the multiplier is 0 up to rounding.
    for (int age : ages) {
        SCOPED_TRACE(testing::Message() << "AGE " << age);
        AGE_arr[kRow] = static_cast<uint16_t>(age);
        RowConstants rc;
        init_individual(kRow, tr, rc);
        const double P = std::pow(1.0152284, 75.0 - age);
        const double A = (P - 1.0) / (P * 0.015228391);
        EXPECT_NEAR(rc.annuity_factor, A, 1e-5 * std::max(1.0, std::fabs(A)));
        EXPECT_NEAR(rc.terminal_multiplier, 1.0 + A, 1e-5 * std::max(1.0, std::fabs(A)));
        EXPECT_EQ(rc.annuity_factor < 0.0f, age > 75);
        EXPECT_EQ(rc.AGE, static_cast<float>(age));
    }
    // AGE 75: P = 1 exactly, so no annuity and a multiplier of exactly 1.
    AGE_arr[kRow] = 75;
    RowConstants rc;
    init_individual(kRow, tr, rc);
    EXPECT_EQ(rc.annuity_factor, 0.0f);
    EXPECT_EQ(rc.terminal_multiplier, 1.0f);
}

TEST_F(RowConstantsTest, KeptColumnsAndRowIdentity) {
    float p[kParameters] = {};
    Transforms tr;
    init_parameters(p, tr);
    struct Case {
        int row;
        uint16_t periods;
        int person, type_block, last_observed;
    };
    // Rows 696 and 697 lie on either side of the border between two blocks. The last observed
    // period is PERIODS - 1, so 0 periods give -1.
    const Case cases[] = {{0, 13, 0, 0, 12}, {696, 1, 696, 0, 0}, {697, 0, 0, 1, -1},
                          {2090, 7, 696, 2, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row);
        PERIODS_arr[c.row] = c.periods;
        WAGE_arr[c.row] = 1234.5f;
        // Cut to 32 bits, this would read back as 705032704.
        RENT_MORT_arr[c.row] = 5000000000ull;  // beyond 32 bits
        D_MORT_arr[c.row] = 1;
        RowConstants rc;
        init_individual(c.row, tr, rc);
        EXPECT_EQ(rc.row, c.row);
        EXPECT_EQ(rc.person, c.person);
        EXPECT_EQ(rc.type_block, c.type_block);
        EXPECT_EQ(rc.PERIODS, c.periods);
        EXPECT_EQ(rc.last_observed_period, c.last_observed);
        EXPECT_EQ(rc.WAGE, 1234.5f);
        EXPECT_EQ(rc.RENT_MORT, 5000000000ull);
        EXPECT_EQ(rc.D_MORT, 1);
    }
}

}  // namespace
