// The maxima of the backward pass against a running maximum from -inf, in
// which a value replaces the best so far only when it is strictly greater:
// a NaN never wins, wherever it stands. The pass reads a value that may be
// NaN through not_nan before it is max2's second operand or a lane of
// max_lanes, and starts a loop of raise_to from such a value; these tests
// take the same forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "model/backward_pass.h"

namespace {

float running_max(const float* v, int n) {
    float best = -INFINITY;
    for (int i = 0; i < n; ++i)
        if (v[i] > best) best = v[i];
    return best;
}

// Equal as values (+0 and -0 alike: the tie rule is checked on its own),
// and never NaN.
void expect_max(float got, float want) {
    EXPECT_FALSE(std::isnan(got));
    EXPECT_TRUE(got == want) << "got " << got << ", want " << want;
}

const float kSpecial[] = {NAN, -NAN, INFINITY, -INFINITY};
const float kValues[] = {NAN, -NAN, INFINITY, -INFINITY, -1e30f, -1.0f, -0.0f,
                         0.0f, 1.0f, 3e38f};

// The lanes as the pass forms them: each read through not_nan; lane 7 is
// the padding, -inf.
std::array<float, kLanes> formed(const std::array<float, 7>& raw) {
    std::array<float, kLanes> v;
    for (int i = 0; i < 7; ++i) v[i] = not_nan(raw[i]);
    v[7] = kNegInf;
    return v;
}

TEST(BackwardMaxima, PairsLeftAndRight) {
    for (float a : kValues)
        for (float b : kValues) {
            SCOPED_TRACE(testing::Message() << "a " << a << ", b " << b);
            const float pair[2] = {a, b};
            const float want = running_max(pair, 2);
            expect_max(not_nan(a), running_max(pair, 1));
            expect_max(max2(a, not_nan(b)), want);
            expect_max(raise_to(not_nan(a), b), want);
        }
}

TEST(BackwardMaxima, TieRules) {
    // max2 keeps the pair rule of the tree, b unless a > b, so a tree on
    // values without NaN gives the same bits as before.
    EXPECT_TRUE(std::signbit(max2(0.0f, -0.0f)));
    EXPECT_FALSE(std::signbit(max2(-0.0f, 0.0f)));
    EXPECT_EQ(max2(2.0f, 1.0f), 2.0f);
    EXPECT_EQ(max2(kNegInf, kNegInf), kNegInf);
    // raise_to is one step of the running maximum: on a tie the best so far
    // stays, the same bits as running_max.
    for (const auto& [best, v] : {std::pair{0.0f, -0.0f}, std::pair{-0.0f, 0.0f}}) {
        const float pair[2] = {best, v};
        EXPECT_EQ(std::signbit(raise_to(best, v)), std::signbit(running_max(pair, 2)));
        EXPECT_EQ(std::signbit(raise_to(best, v)), std::signbit(best));
    }
    EXPECT_EQ(raise_to(2.0f, 1.0f), 2.0f);
    EXPECT_EQ(raise_to(1.0f, 2.0f), 2.0f);
}

TEST(BackwardMaxima, SpecialValuesInEveryLane) {
    // Finite lanes 0..6 with the largest in lane 3.
    const std::array<float, 7> base = {1.0f, -2.0f, 0.5f, 7.0f, -9.0f, 3.0f, 6.5f};
    for (float x : kSpecial)
        for (int i = 0; i < 7; ++i) {
            SCOPED_TRACE(testing::Message() << x << " in lane " << i);
            std::array<float, 7> v = base;
            v[i] = x;
            expect_max(max_lanes(formed(v).data()), running_max(v.data(), 7));
            for (float y : kSpecial)
                for (int j = 0; j < 7; ++j) {
                    if (j == i) continue;
                    SCOPED_TRACE(testing::Message() << y << " in lane " << j);
                    std::array<float, 7> w = v;
                    w[j] = y;
                    expect_max(max_lanes(formed(w).data()), running_max(w.data(), 7));
                }
        }
}

TEST(BackwardMaxima, AllNaNIsMinusInfinity) {
    std::array<float, 7> v;
    v.fill(NAN);
    expect_max(max_lanes(formed(v).data()), kNegInf);
    float best = not_nan(v[0]);
    for (int i = 1; i < 7; ++i) best = raise_to(best, v[i]);
    expect_max(best, kNegInf);
    // All NaN but one lane: that lane, whatever its place.
    for (int i = 0; i < 7; ++i) {
        std::array<float, 7> w = v;
        w[i] = -5.0f;
        SCOPED_TRACE(i);
        expect_max(max_lanes(formed(w).data()), -5.0f);
    }
}

TEST(BackwardMaxima, OrderDoesNotMatter) {
    // Every arrangement of NaNs, -inf and finite values gives the largest
    // finite value, as a tree and as a loop.
    const std::array<float, 7> values = {NAN, kNegInf, 2.0f, -NAN, 5.0f, NAN, -3.0f};
    std::array<int, 7> order = {0, 1, 2, 3, 4, 5, 6};
    int arrangements = 0, wrong = 0;
    do {
        std::array<float, 7> v;
        for (int i = 0; i < 7; ++i) v[i] = values[order[i]];
        float loop = not_nan(v[0]);
        for (int i = 1; i < 7; ++i) loop = raise_to(loop, v[i]);
        const float tree = max_lanes(formed(v).data());
        if (!(tree == 5.0f && loop == 5.0f) && ++wrong <= 5)
            ADD_FAILURE() << "arrangement " << arrangements << ": tree " << tree << ", loop "
                          << loop;
        ++arrangements;
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_EQ(arrangements, 5040);
    EXPECT_EQ(wrong, 0);
}

}  // namespace
