/*
 * Checks init_parameters, which turns the raw parameter vector into the derived quantities of a
 * Transforms. It is approached from three sides: dumped reference values, a table that ties
 * parameters to their quantity and scaling, and values worked out by hand. named_quantities gives
 * the fields the names used by both the dumps and the table, so a renamed or added field has to be
 * changed there and in both. Many results are compared by their bits, which means that the
 * expected values must repeat the single-precision steps in the same order.
 */
#include "model/transforms.h"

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
#include <vector>

#include "model/parameters.h"
#include "model/startup.h"
#include "tests/test_support.h"

namespace {

const std::string kReferenceDir = REFERENCE_DIR;

// The programs run with flush-to-zero; the tests put the caller's mode back.
class FloatingPointMode {
public:
    // The initializer reads the register before the body changes it, so saved_ holds the caller's
    // mode.
    FloatingPointMode() : saved_(_mm_getcsr()) { set_floating_point_mode(); }
    // Runs on every normal way out of the scope, including the early return of a failed ASSERT, so
    // later tests see the mode they would have had without this object.
    ~FloatingPointMode() { _mm_setcsr(saved_); }

private:
    unsigned saved_;
};

// Every derived quantity under the name the dumps give it; regions of the
// region-utility groups are numbered 1..5 as in the dumps.
std::map<std::string, float> named_quantities(const Transforms& tr) {
    std::map<std::string, float> m;
    // first shifts just the printed index, not the element read: region_utility_const has five
    // elements for regions 1 to 5, so element 0 is stored as region_utility_const[1] and element 4
    // as region_utility_const[5].
    auto add = [&m](const std::string& name, const float* v, int n, int first = 0) {
        for (int k = 0; k < n; ++k) m[name + "[" + std::to_string(first + k) + "]"] = v[k];
    };
    auto one = [&m](const std::string& name, float v) { m[name] = v; };
    add("first_period_utility", tr.first_period_utility, 7);
    add("moving_cost_level", tr.moving_cost_level, 3);
    add("region_utility_const", tr.region_utility_const, 5, 1);
    add("region_utility_rep1", tr.region_utility_rep1, 5, 1);
    add("region_utility_rep2", tr.region_utility_rep2, 5, 1);
    add("region_utility_rep3", tr.region_utility_rep3, 5, 1);
    add("rent_level", tr.rent_level, 7);
    one("rent_coef_M", tr.rent_coef_M);
    one("rent_coef_KIDS", tr.rent_coef_KIDS);
    one("rent_coef_TYPE2", tr.rent_coef_TYPE2);
    one("rent_coef_TYPE3", tr.rent_coef_TYPE3);
    add("white_wage_region", tr.white_wage_region, 7);
    add("white_wage_school", tr.white_wage_school, 3);
    one("wage_coef_EXP_U", tr.wage_coef_EXP_U);
    one("wage_coef_EXP_U_sq", tr.wage_coef_EXP_U_sq);
    one("white_wage_experience", tr.white_wage_experience);
    one("white_wage_experience_sq", tr.white_wage_experience_sq);
    one("wage_coef_over40", tr.wage_coef_over40);
    one("white_wage_TYPE2", tr.white_wage_TYPE2);
    one("white_wage_TYPE3", tr.white_wage_TYPE3);
    add("blue_wage_region", tr.blue_wage_region, 7);
    add("blue_wage_school", tr.blue_wage_school, 3);
    one("blue_wage_experience", tr.blue_wage_experience);
    one("blue_wage_experience_sq", tr.blue_wage_experience_sq);
    one("blue_wage_TYPE2", tr.blue_wage_TYPE2);
    one("blue_wage_TYPE3", tr.blue_wage_TYPE3);
    // The first index is the housing region and the second the work region, 49 entries in all.
    // travel_cost_class has no entry of its own; its three values reach the map through these
    // cells and are checked directly in the table test.
    for (int h = 0; h < 7; ++h)
        for (int w = 0; w < 7; ++w)
            m["travel_cost_matrix[" + std::to_string(h) + "][" + std::to_string(w) + "]"] =
                tr.travel_cost_matrix[h][w];
    one("retention_white_type1", tr.retention_white_type1);
    one("retention_TYPE2", tr.retention_TYPE2);
    one("retention_TYPE3", tr.retention_TYPE3);
    one("retention_blue_type1", tr.retention_blue_type1);
    add("white_offer_region", tr.white_offer_region, 7);
    add("white_offer_school", tr.white_offer_school, 3);
    one("offer_after_ue", tr.offer_after_ue);
    one("offer_coef_AGE", tr.offer_coef_AGE);
    one("white_offer_t", tr.white_offer_t);
    one("white_offer_t_sq", tr.white_offer_t_sq);
    one("white_offer_TYPE2", tr.white_offer_TYPE2);
    one("white_offer_TYPE3", tr.white_offer_TYPE3);
    one("first_period_offer_white", tr.first_period_offer_white);
    one("first_period_offer_blue", tr.first_period_offer_blue);
    add("blue_offer_region", tr.blue_offer_region, 7);
    one("blue_offer_t", tr.blue_offer_t);
    one("blue_offer_t_sq", tr.blue_offer_t_sq);
    one("blue_offer_TYPE2", tr.blue_offer_TYPE2);
    one("blue_offer_TYPE3", tr.blue_offer_TYPE3);
    // The index here follows the parameters, not the type blocks: [1] comes from parameter 108 and
    // [2] from 109, while type_share_of_block gives [2] to block 1 and [1] to block 2.
    add("type_probability", tr.type_probability, 3);
    one("wage_sigma", tr.wage_sigma);
    one("rent_sigma", tr.rent_sigma);
    one("match_weight", tr.match_weight);
    one("mismatch_weight", tr.mismatch_weight);
    one("wage_shock_scale_white", tr.wage_shock_scale_white);
    one("wage_shock_scale_blue", tr.wage_shock_scale_blue);
    one("unemployment_utility", tr.unemployment_utility);
    one("wage_ratio_factor", tr.wage_ratio_factor);
    one("wage_persistence_white", tr.wage_persistence_white);
    one("wage_persistence_blue", tr.wage_persistence_blue);
    add("rent_growth", tr.rent_growth, 7);
    add("married_utility_const", tr.married_utility_const, 7);
    add("married_utility_WIFE_EDU", tr.married_utility_WIFE_EDU, 7);
    add("married_utility_KIDS", tr.married_utility_KIDS, 7);
    add("married_utility_AGE", tr.married_utility_AGE, 7);
    return m;
}

// ---------------------------------------------------------------------------
// The reference cases, bit for bit.

void check_against_dump(const std::string& dir) {
    float p[kParameters] = {};
    ASSERT_TRUE(load_case_parameters(dir, p));
    Transforms tr;
    init_parameters(p, tr);
    const std::map<std::string, float> got = named_quantities(tr);

    std::ifstream dump(dir + "/expected/dump_transforms.txt");
    ASSERT_TRUE(dump.is_open());
    std::map<std::string, int> seen;
    std::string line;
    while (std::getline(dump, line)) {
        std::istringstream in(line);
        std::string name, text;
        ASSERT_TRUE(in >> name >> text) << line;
        // Counted even if the name is unknown or its value is wrong, so the last loop judges
        // coverage alone: a count of 0 means a missing line and 2 a repeated one.
        ++seen[name];
        const auto it = got.find(name);
        if (it == got.end()) {
            // Not fatal, so one run reports all unknown names. The continue is needed because the
            // iterator points at the end of the map and must not be dereferenced.
            ADD_FAILURE() << "dump names an unknown quantity: " << name;
            continue;
        }
        // strtof rounds the text straight to float; going through double could round twice and
        // change the last bit.
        const float want = std::strtof(text.c_str(), nullptr);
        EXPECT_TRUE(same_bits(it->second, want))
            << name << ": got " << it->second << ", dump " << text;
    }
    // The dump covers every quantity exactly once.
    for (const auto& [name, value] : got) EXPECT_EQ(seen[name], 1) << name;
}

TEST(TransformsReference, EveryQuantityMatchesTheDump) {
    // One object covers all three cases and must stay in scope until the loop ends. With
    // flush-to-zero a result too small for a normal float becomes 0, so a case with extreme
    // parameters could differ from its dump in another mode.
    FloatingPointMode mode;
    for (const char* c : {"realistic", "edge", "extreme_age"}) {
        SCOPED_TRACE(c);
        check_against_dump(kReferenceDir + "/" + c);
    }
}

// ---------------------------------------------------------------------------
// Every parameter lands in its own quantity with its own scaling: a vector of
// pairwise different values shows a shifted index or a swapped transform
// that a vector with repeated values would hide.

enum class Scale { none, exp, times1000, div10, div100, div1000, div10000 };

// Recomputes a quantity as init_parameters is expected to form it. The steps stay in float because
// the result is compared by bits: x / 10.0f rounds once, whereas x * 0.1f starts from a rounded
// 0.1 and can end up with another last bit.
float apply(Scale s, float x) {
    switch (s) {
        case Scale::none: return x;
        case Scale::exp: return expf(x);
        case Scale::times1000: return x * 1000.0f;
        case Scale::div10: return x / 10.0f;
        case Scale::div100: return x / 100.0f;
        case Scale::div1000: return x / 1000.0f;
        case Scale::div10000: return x / 10000.0f;
    }
    // Reached only by a value outside the enum; NaN then makes the comparison fail where a
    // plausible number might pass.
    return NAN;
}

// One row ties a run of consecutive parameters to consecutive elements of one quantity. The row
// for rent_level, with 30, 7 and 0, says that p[30] to p[36] become rent_level[0] to rent_level[6]
// unscaled.
struct Group {
    const char* name;  // as in named_quantities; "" for a scalar
    int first_parameter;
    int count;
    // A negative value marks a scalar, whose name carries no index. The region-utility rows start
    // at 1 to match named_quantities.
    int first_index;  // index of the first element in its name
    Scale scale;
};

// The transform table: every parameter except 108, 109 and 112, which form
// the type shares and the match weights (checked below).
const Group kGroups[] = {
    {"first_period_utility", 0, 7, 0, Scale::exp},
    {"moving_cost_level", 7, 3, 0, Scale::exp},
    {"region_utility_const", 10, 5, 1, Scale::times1000},
    {"region_utility_rep1", 15, 5, 1, Scale::times1000},
    {"region_utility_rep2", 20, 5, 1, Scale::times1000},
    {"region_utility_rep3", 25, 5, 1, Scale::times1000},
    {"rent_level", 30, 7, 0, Scale::none},
    {"rent_coef_M", 37, 1, -1, Scale::div10000},
    {"rent_coef_KIDS", 38, 1, -1, Scale::div100},
    {"rent_coef_TYPE2", 39, 1, -1, Scale::div10},
    {"rent_coef_TYPE3", 40, 1, -1, Scale::div10},
    {"white_wage_region", 41, 7, 0, Scale::div10},
    {"white_wage_school", 48, 3, 0, Scale::div100},
    {"wage_coef_EXP_U", 51, 1, -1, Scale::div1000},
    {"wage_coef_EXP_U_sq", 52, 1, -1, Scale::div1000},
    {"white_wage_experience", 53, 1, -1, Scale::div100},
    {"white_wage_experience_sq", 54, 1, -1, Scale::div1000},
    {"wage_coef_over40", 55, 1, -1, Scale::div10},
    {"white_wage_TYPE2", 56, 1, -1, Scale::div10},
    {"white_wage_TYPE3", 57, 1, -1, Scale::div10},
    {"blue_wage_region", 58, 7, 0, Scale::div10},
    {"blue_wage_school", 65, 3, 0, Scale::div100},
    {"blue_wage_experience", 68, 1, -1, Scale::div100},
    {"blue_wage_experience_sq", 69, 1, -1, Scale::div1000},
    {"blue_wage_TYPE2", 70, 1, -1, Scale::div10},
    {"blue_wage_TYPE3", 71, 1, -1, Scale::div10},
    // 72..74: the travel-cost classes, checked through the matrix.
    {"retention_white_type1", 75, 1, -1, Scale::none},
    {"retention_TYPE2", 76, 1, -1, Scale::none},
    {"retention_TYPE3", 77, 1, -1, Scale::none},
    {"retention_blue_type1", 78, 1, -1, Scale::none},
    {"white_offer_region", 79, 7, 0, Scale::none},
    {"white_offer_school", 86, 3, 0, Scale::div10},
    {"offer_after_ue", 89, 1, -1, Scale::none},
    {"offer_coef_AGE", 90, 1, -1, Scale::div100},
    {"white_offer_t", 91, 1, -1, Scale::none},
    {"white_offer_t_sq", 92, 1, -1, Scale::none},
    {"white_offer_TYPE2", 93, 1, -1, Scale::none},
    {"white_offer_TYPE3", 94, 1, -1, Scale::none},
    {"first_period_offer_white", 95, 1, -1, Scale::none},
    {"first_period_offer_blue", 96, 1, -1, Scale::none},
    {"blue_offer_region", 97, 7, 0, Scale::none},
    {"blue_offer_t", 104, 1, -1, Scale::none},
    {"blue_offer_t_sq", 105, 1, -1, Scale::none},
    {"blue_offer_TYPE2", 106, 1, -1, Scale::none},
    {"blue_offer_TYPE3", 107, 1, -1, Scale::none},
    {"wage_sigma", 110, 1, -1, Scale::div10},
    // 111: rent_sigma = exp(p / 10), checked below.
    {"wage_shock_scale_white", 113, 1, -1, Scale::exp},
    {"wage_shock_scale_blue", 114, 1, -1, Scale::exp},
    {"unemployment_utility", 115, 1, -1, Scale::none},
    {"wage_ratio_factor", 116, 1, -1, Scale::exp},
    {"wage_persistence_white", 117, 1, -1, Scale::none},
    {"wage_persistence_blue", 118, 1, -1, Scale::none},
    {"rent_growth", 119, 7, 0, Scale::none},
    {"married_utility_const", 126, 7, 0, Scale::none},
    {"married_utility_WIFE_EDU", 133, 7, 0, Scale::none},
    {"married_utility_KIDS", 140, 7, 0, Scale::none},
    {"married_utility_AGE", 147, 7, 0, Scale::none},
};

TEST(TransformsTable, EachParameterTakesItsOwnTransform) {
    float p[kParameters];
    // The values run from 0.25 to about 0.709 in steps of 0.003, far wider than float rounding at
    // this size, so no two are equal. They also keep expf moderate, between about 1.28 and 2.03.
    for (int i = 0; i < kParameters; ++i) p[i] = 0.25f + 0.003f * static_cast<float>(i);
    Transforms tr;
    init_parameters(p, tr);
    const std::map<std::string, float> got = named_quantities(tr);

    // Marks the parameters that some check below has claimed. The loop at the end reports those
    // left over, so a parameter added to the vector fails here until it gets a check.
    bool covered[kParameters] = {};
    for (const Group& g : kGroups) {
        for (int k = 0; k < g.count; ++k) {
            const int i = g.first_parameter + k;
            covered[i] = true;
            // Scalars keep the bare name; arrays count from first_index. For region_utility_rep1
            // and k = 2 this gives region_utility_rep1[3], which must equal p[17] * 1000.
            const std::string name = g.first_index < 0
                                         ? std::string(g.name)
                                         : std::string(g.name) + "[" +
                                               std::to_string(g.first_index + k) + "]";
            const auto it = got.find(name);
            // Fatal, because the next check dereferences the iterator.
            ASSERT_NE(it, got.end()) << name;
            EXPECT_TRUE(same_bits(it->second, apply(g.scale, p[i])))
                << name << " from parameter " << i << ": got " << it->second << ", want "
                << apply(g.scale, p[i]);
        }
    }
    // The three travel-cost classes.
    for (int k = 0; k < 3; ++k) {
        covered[72 + k] = true;
        EXPECT_TRUE(same_bits(tr.travel_cost_class[k], expf(p[72 + k]))) << k;
    }
    // These three cells stand for the three classes, one each; TravelCostPairRule goes through the
    // full matrix.
    EXPECT_TRUE(same_bits(tr.travel_cost_matrix[0][1], expf(p[72])));
    EXPECT_TRUE(same_bits(tr.travel_cost_matrix[0][3], expf(p[73])));
    EXPECT_TRUE(same_bits(tr.travel_cost_matrix[1][2], expf(p[74])));

    // Type shares: denominator (1 + e1) + e2.
    covered[108] = covered[109] = true;
    const float e1 = expf(p[108]), e2 = expf(p[109]);
    const float d = (1.0f + e1) + e2;
    EXPECT_TRUE(same_bits(tr.type_probability[1], e1 / d));
    EXPECT_TRUE(same_bits(tr.type_probability[2], e2 / d));
    // The remainder comes from two subtractions in this order. 1 / d is the same number on paper
    // but can round to other bits.
    EXPECT_TRUE(same_bits(tr.type_probability[0], (1.0f - e1 / d) - e2 / d));

    covered[111] = true;
    EXPECT_TRUE(same_bits(tr.rent_sigma, expf(p[111] / 10.0f)));

    covered[112] = true;
    const float e = expf(p[112]);
    // The mismatch weight is what the match weight leaves of 1: a parameter of 0 would give 0.5
    // and 0.5.
    EXPECT_TRUE(same_bits(tr.match_weight, e / (1.0f + e)));
    EXPECT_TRUE(same_bits(tr.mismatch_weight, 1.0f - e / (1.0f + e)));

    for (int i = 0; i < kParameters; ++i) EXPECT_TRUE(covered[i]) << "parameter " << i;
}

TEST(TransformsTable, EveryFieldIsWrittenOnEveryCall) {
    // The same vector into a zeroed and into a NaN-filled struct: any field
    // the phase leaves alone keeps what the struct held before the call.
    float p[kParameters];
    for (int i = 0; i < kParameters; ++i) p[i] = -0.4f + 0.005f * static_cast<float>(i);
    Transforms a, b;
    std::memset(&a, 0, sizeof a);
    std::memset(&b, 0xff, sizeof b);
    init_parameters(p, a);
    init_parameters(p, b);
    // memcmp looks at whole structs, padding included. The test therefore depends on Transforms
    // being plain data without gaps, since the two fills would differ in bytes that belong to no
    // field.
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    // And a second call on the same struct gives the same values again.
    Transforms c = a;
    // Here the struct already holds real results, so a quantity that was added to instead of
    // assigned would change.
    init_parameters(p, c);
    EXPECT_EQ(std::memcmp(&a, &c, sizeof a), 0);
}

// ---------------------------------------------------------------------------
// Hand-computed values at chosen parameters, all others 0.

struct HandCase {
    const char* what;
    int parameter;
    float value;
    // A plain function pointer, so the lambdas in the table must not capture anything. It lets a
    // case read a field, an array element or a computed value such as the result of
    // type_share_of_block.
    float (*quantity)(const Transforms&);
    // Compared by bits, so it has to carry the same rounding as the code under test. (1 - 0.6f) -
    // 0.2f is about 0.19999997 in float and (1 - 0.2f) - 0.6f about 0.19999999, and neither equals
    // 0.2f.
    float expected;
};

const HandCase kHandCases[] = {
    // A value different from the 0 that every other parameter holds: a
    // case reading the wrong parameter sees 0 and gets exp(0) = 1 instead.
    {"moving cost of the base type", 7, 0.5f, [](const Transforms& t) { return t.moving_cost_level[0]; }, expf(0.5f)},
    {"moving cost of the TYPE2 rows", 8, -1.25f, [](const Transforms& t) { return t.moving_cost_level[1]; }, expf(-1.25f)},
    {"moving cost of the TYPE3 rows", 9, 2.0f, [](const Transforms& t) { return t.moving_cost_level[2]; }, expf(2.0f)},
    // At log 3, e = 3: the weights are 3/4 and 1/4, so a swap shows.
    {"match weight at log 3", 112, 1.0986123f, [](const Transforms& t) { return t.match_weight; }, 0.75f},
    {"mismatch weight at log 3", 112, 1.0986123f, [](const Transforms& t) { return t.mismatch_weight; }, 0.25f},
    // One share parameter at log 3 (e = 3), the other at 0 (e = 1): the
    // denominator is 5, and type_probability[1] and [2] differ.
    {"type_probability[1] with p108 at log 3", 108, 1.0986123f,
     [](const Transforms& t) { return t.type_probability[1]; }, 0.6f},
    {"type_probability[2] with p108 at log 3", 108, 1.0986123f,
     [](const Transforms& t) { return t.type_probability[2]; }, 0.2f},
    {"type_probability[2] with p109 at log 3", 109, 1.0986123f,
     [](const Transforms& t) { return t.type_probability[2]; }, 0.6f},
    {"type_probability[1] with p109 at log 3", 109, 1.0986123f,
     [](const Transforms& t) { return t.type_probability[1]; }, 0.2f},
    {"type_probability[0] with p108 at log 3", 108, 1.0986123f,
     [](const Transforms& t) { return t.type_probability[0]; }, (1.0f - 0.6f) - 0.2f},
    {"type_probability[0] with p109 at log 3", 109, 1.0986123f,
     [](const Transforms& t) { return t.type_probability[0]; }, (1.0f - 0.2f) - 0.6f},
    // The blocks' shares: p108 moves block 2, p109 block 1, and block 0
    // keeps the remainder.
    {"share of block 2 with p108 at log 3", 108, 1.0986123f,
     [](const Transforms& t) { return type_share_of_block(t, 2); }, 0.6f},
    {"share of block 1 with p108 at log 3", 108, 1.0986123f,
     [](const Transforms& t) { return type_share_of_block(t, 1); }, 0.2f},
    {"share of block 1 with p109 at log 3", 109, 1.0986123f,
     [](const Transforms& t) { return type_share_of_block(t, 1); }, 0.6f},
    {"share of block 2 with p109 at log 3", 109, 1.0986123f,
     [](const Transforms& t) { return type_share_of_block(t, 2); }, 0.2f},
    {"share of block 0 with p108 at log 3", 108, 1.0986123f,
     [](const Transforms& t) { return type_share_of_block(t, 0); }, (1.0f - 0.6f) - 0.2f},
    {"share of block 0 with p109 at log 3", 109, 1.0986123f,
     [](const Transforms& t) { return type_share_of_block(t, 0); }, (1.0f - 0.2f) - 0.6f},
    // wage_sigma is p / 10 with no exponential: a negative value stays negative.
    {"wage sigma of 5", 110, 5.0f, [](const Transforms& t) { return t.wage_sigma; }, 0.5f},
    {"wage sigma of -3", 110, -3.0f, [](const Transforms& t) { return t.wage_sigma; }, -3.0f / 10.0f},
    {"wage sigma of 0", 110, 0.0f, [](const Transforms& t) { return t.wage_sigma; }, 0.0f},
    // rent_sigma is exp(p / 10).
    {"rent sigma of 0", 111, 0.0f, [](const Transforms& t) { return t.rent_sigma; }, 1.0f},
    {"rent sigma of 10", 111, 10.0f, [](const Transforms& t) { return t.rent_sigma; }, expf(1.0f)},
    {"rent sigma of -5", 111, -5.0f, [](const Transforms& t) { return t.rent_sigma; }, expf(-0.5f)},
    {"rent coefficient of M", 37, 3.0f, [](const Transforms& t) { return t.rent_coef_M; }, 3.0f / 10000.0f},
    {"region utility of region 5", 14, 1.5f, [](const Transforms& t) { return t.region_utility_const[4]; }, 1500.0f},
};

TEST(TransformsHand, ChosenParameters) {
    for (const HandCase& c : kHandCases) {
        SCOPED_TRACE(c.what);
        // A fresh zero vector for each case, so no value set by an earlier case carries over.
        float p[kParameters] = {};
        p[c.parameter] = c.value;
        Transforms tr;
        init_parameters(p, tr);
        EXPECT_TRUE(same_bits(c.quantity(tr), c.expected))
            << "got " << c.quantity(tr) << ", want " << c.expected;
    }
}

TEST(TransformsHand, TypeShares) {
    // At (0.6, 1.3) the grouping of the denominator shows in the last bit:
    // (1 + e1) + e2 differs there from 1 + (e1 + e2).
    const float values[][2] = {{0.0f, 0.0f}, {-1.2f, 0.7f}, {3.0f, -2.5f}, {0.6f, 1.3f}};
    // For (-1.2, 0.7) the exponentials are about 0.301 and 2.014, the denominator is 3.315 and the
    // shares are 0.302, 0.091 and 0.607.
    for (const auto& v : values) {
        float p[kParameters] = {};
        p[108] = v[0];
        p[109] = v[1];
        Transforms tr;
        init_parameters(p, tr);
        SCOPED_TRACE(testing::Message() << v[0] << " " << v[1]);
        for (float share : tr.type_probability) {
            // The bounds are strict: no type may vanish or take everything at these parameters.
            // Far lower ones do drive a share to 0, as the -200 in the mixture tests shows.
            EXPECT_GT(share, 0.0f);
            EXPECT_LT(share, 1.0f);
        }
        // Each share is rounded on its own, so the sum is only near 1.
        EXPECT_NEAR(tr.type_probability[0] + tr.type_probability[1] + tr.type_probability[2], 1.0f,
                    1e-6f);
        // type_probability[0], the share of block 0, is the exp(0) term of
        // the three.
        EXPECT_NEAR(tr.type_probability[0], 1.0 / (1.0 + std::exp(v[0]) + std::exp(v[1])), 1e-6);
        // The tolerance check above uses the textbook formula for the remainder, while these
        // repeat the float steps and pin the exact grouping.
        const float e1 = expf(v[0]), e2 = expf(v[1]);
        const float d = (1.0f + e1) + e2;
        EXPECT_TRUE(same_bits(tr.type_probability[1], e1 / d));
        EXPECT_TRUE(same_bits(tr.type_probability[2], e2 / d));
        EXPECT_TRUE(same_bits(tr.type_probability[0], (1.0f - e1 / d) - e2 / d));
    }
}

TEST(TransformsHand, TravelCostPairRule) {
    // Class of every (housing region, work region) pair: 0 diagonal, 1 = k1,
    // 2 = k2, 3 = k3.
    constexpr int kClass[7][7] = {
        {0, 1, 1, 2, 2, 2, 2}, {1, 0, 3, 3, 2, 2, 2}, {1, 3, 0, 2, 2, 2, 2},
        {2, 3, 2, 0, 3, 2, 2}, {2, 2, 2, 3, 0, 2, 2}, {2, 2, 2, 2, 2, 0, 2},
        {2, 2, 2, 2, 2, 2, 0},
    };
    float p[kParameters] = {};
    // The classes become about 1.649, 4.482 and 0.472, all different from each other and from the
    // 0 of the diagonal, so a swapped class shows in any cell.
    p[72] = 0.5f;
    p[73] = 1.5f;
    p[74] = -0.75f;
    Transforms tr;
    std::memset(&tr, 0xff, sizeof tr);  // every cell must be written, the diagonal too
    init_parameters(p, tr);
    // Indexed by the class numbers in kClass. Entry 0 is the diagonal, where housing and work in
    // the same region cost nothing.
    const float k[4] = {0.0f, expf(0.5f), expf(1.5f), expf(-0.75f)};
    for (int h = 0; h < 7; ++h) {
        for (int w = 0; w < 7; ++w) {
            EXPECT_TRUE(same_bits(tr.travel_cost_matrix[h][w], k[kClass[h][w]]))
                << "[" << h << "][" << w << "] = " << tr.travel_cost_matrix[h][w];
            // The cost is the same in both directions. The classes do not follow from one another:
            // pairs 1-3 and 3-4 are class 3, yet 1-4 is class 2, so a change has to be made cell
            // by cell in kClass, on both sides of the diagonal.
            EXPECT_TRUE(same_bits(tr.travel_cost_matrix[h][w], tr.travel_cost_matrix[w][h]));
        }
    }
}

}  // namespace
