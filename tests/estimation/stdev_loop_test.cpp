/*
 * Tests that stdev_loop evaluates the likelihood once per parameter, with just that parameter
 * shifted by dx times its magnitude, and then puts the old value back. The callbacks stand in for
 * the likelihood and record what they are handed, while stdout is captured so the printed progress
 * can be checked or kept out of the test output.
 */
#include "estimation/stdev_loop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

std::vector<float> evaluated_vector(const float* p) { return std::vector<float>(p, p + kParameters); }

TEST(StdevLoop, MovesOneParameterAtATimeAndRestoresItBitForBit) {
    float p[kParameters];
    for (int i = 0; i < kParameters; ++i) p[i] = 0.37f * static_cast<float>(i - 70);
    // Adding a zero step to -0.0f gives +0.0f, so evaluation 4 differs from the original only in
    // its sign bit, which same_bits can tell apart.
    p[3] = 0.0f;
    p[4] = -0.0f;
    p[5] = 2.0f;
    p[6] = -2.5f;
    p[7] = NAN;
    p[8] = 1e-30f;
    float original[kParameters];
    std::memcpy(original, p, sizeof p);

    const float dx = 1.0f / 100.0f;
    std::vector<std::vector<float>> seen;
    testing::internal::CaptureStdout();
    stdev_loop(p, dx, [&](const float* v) {
        seen.push_back(evaluated_vector(v));
        // The size is read after the push, so the evaluation of parameter j returns 101 + j.
        return 100.0 + static_cast<double>(seen.size());
    });
    const std::string out = testing::internal::GetCapturedStdout();

    ASSERT_EQ(seen.size(), static_cast<size_t>(kParameters));
    for (int j = 0; j < kParameters; ++j) {
        for (int i = 0; i < kParameters; ++i) {
            const float expected = i == j ? original[i] + std::fabs(original[i]) * dx : original[i];
            if (std::isnan(expected)) EXPECT_TRUE(std::isnan(seen[j][i]));
            else EXPECT_TRUE(same_bits(seen[j][i], expected)) << "evaluation " << j << " parameter " << i;
        }
    }
    // A zero parameter is not moved, but its evaluation is still made.
    EXPECT_TRUE(same_bits(seen[3][3], 0.0f));
    // Undoing the step by subtraction could leave rounding errors or lose the sign of -0.0f, and
    // would fail here.
    for (int i = 0; i < kParameters; ++i) EXPECT_TRUE(same_bits(p[i], original[i])) << i;

    EXPECT_NE(out.find("done stdev calculation for x[5] = 2.000000 + 0.020000 likelihood = 106.000000\n"),
              std::string::npos);
    EXPECT_NE(out.find("done stdev calculation for x[153] ="), std::string::npos);
    size_t lines = 0;
    for (char c : out) lines += c == '\n';
    EXPECT_EQ(lines, static_cast<size_t>(kParameters));
}

TEST(StdevLoop, MinusOneHundredPercentMovesToOldMinusItsMagnitude) {
    float p[kParameters];
    for (int i = 0; i < kParameters; ++i) p[i] = (i % 2 == 0 ? 1.0f : -1.0f) * (1.0f + i);
    std::vector<float> moved;
    testing::internal::CaptureStdout();
    stdev_loop(p, -100.0f / 100.0f, [&](const float* v) {
        // The size before the push is the index of the parameter being moved.
        moved.push_back(v[moved.size()]);
        return 0.0;
    });
    testing::internal::GetCapturedStdout();
    for (int i = 0; i < kParameters; ++i)
        EXPECT_EQ(moved[i], i % 2 == 0 ? 0.0f : 2.0f * p[i]) << i;
}

}  // namespace
