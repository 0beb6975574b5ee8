// The two builds of the backward pass, for any processor and with AVX2, fill
// the value table with the same bits and take the same draws.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "model/backward.h"
#include "model/draw_tables.h"
#include "model/parameters.h"
#include "model/platform.h"
#include "model/row_constants.h"
#include "model/transforms.h"

namespace {

constexpr int kRow = 700;  // type block 1

class BackwardBuildsTest : public testing::Test {
protected:
    // The dynamic index list must be loaded before its starting values, and both must be in p
    // before init_parameters derives tr_ from it.
    void SetUp() override {
        const std::string dir = std::string(REFERENCE_DIR) + "/realistic";
        float p[kParameters] = {};
        DynamicIndexList list;
        ASSERT_TRUE(load_starting_point((dir + "/params.txt").c_str(), p));
        load_dynamic_indexes((dir + "/params_index.txt").c_str(), list);
        ASSERT_TRUE(load_dynamic_starting_point((dir + "/x.txt").c_str(), list, p));
        init_parameters(p, tr_);
        // Read before set_floating_point_mode, so TearDown can put back the mode the process had
        // for tests that run later.
        saved_csr_ = _mm_getcsr();
        set_floating_point_mode();
        // Shocks for every period of the row, period 20 included.
        draws_.resize(kRowBackwardValues);
        // A formula instead of a generator gives both builds the same shocks, within [-2, 2]. The
        // phase depends on the position within a draw's stride, on the draw number and on the row.
        for (size_t i = 0; i < kRowBackwardValues; ++i)
            draws_[i] = 2.0f * std::sin(0.37f * static_cast<float>(i % kBackwardStride + 1) +
                                        1.3f * static_cast<float>(i / kBackwardStride) +
                                        static_cast<float>(kRow));
    }

    void TearDown() override { _mm_setcsr(saved_csr_); }

    Transforms tr_;
    std::vector<float> draws_;  // the row's backward draws
    unsigned saved_csr_ = 0;
};

TEST_F(BackwardBuildsTest, DispatchFollowsTheProcessor) {
    __builtin_cpu_init();
    EXPECT_EQ(solve_emax_uses_avx2(), __builtin_cpu_supports("avx2") != 0);
}

TEST_F(BackwardBuildsTest, SameBitsAndDraws) {
    __builtin_cpu_init();
    // Calling the AVX2 build on a processor without it would stop the process with an illegal
    // instruction.
    if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2 on this processor";
    struct Case {
        const char* name;
        float age;
        int last_observed_period;
    };
    // With over40 switching on where t / 2 + AGE > 39.5, age 24 never reaches it (10 + 24 = 34),
    // age 36 does from period 8 on, and age 70 is past it throughout.
    const Case cases[] = {{"Young", 24.0f, 13}, {"Over40Soon", 36.0f, 6}, {"Old", 70.0f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowConstants rc;
        init_individual(kRow, tr_, rc);
        rc.AGE = c.age;
        rc.last_observed_period = c.last_observed_period;
        // The pass deflates regional_rent in place, so a shared struct would hand the second build
        // rents already deflated by the first.
        RowConstants rc_scalar = rc, rc_avx2 = rc;
        std::vector<float> scalar(kEmaxElements, 0.0f), avx2(kEmaxElements, 0.0f);
        // Equal seeds, so equal generators after the passes mean that both took the same number of
        // uniforms.
        Generator g_scalar(77), g_avx2(77);
        solve_emax_scalar(tr_, rc_scalar, scalar.data(), draws_.data(), g_scalar);
        solve_emax_avx2(tr_, rc_avx2, avx2.data(), draws_.data(), g_avx2);
        EXPECT_TRUE(g_scalar == g_avx2);
        int differing = 0, finite = 0;
        for (size_t i = 0; i < kEmaxElements; ++i) {
            // Comparing bits also tells 0 from -0. The && counts only cells that differ, and just
            // the first five are printed.
            if (std::bit_cast<uint32_t>(scalar[i]) != std::bit_cast<uint32_t>(avx2[i]) &&
                differing++ < 5)
                ADD_FAILURE() << "cell " << i << ": " << scalar[i] << " vs " << avx2[i];
            // The tables start at 0, so a non-zero cell is one the pass wrote. The 230 below is
            // the sum of t + 1 over periods 1 to 20.
            finite += std::isfinite(scalar[i]) && scalar[i] != 0.0f;
        }
        EXPECT_EQ(differing, 0);
        // Every cell the pass writes holds a finite non-zero value: periods
        // 1..20, experience 0..t, per housing region 1 UE, 6 BLUE, 42 WHITE.
        EXPECT_EQ(finite, 230 * 7 * 49);
        // The deflated rents are an output of the pass too, left in each build's own copy.
        for (int r = 0; r < 7; ++r)
            EXPECT_EQ(std::bit_cast<uint32_t>(rc_scalar.regional_rent[r]),
                      std::bit_cast<uint32_t>(rc_avx2.regional_rent[r]));
    }
}

}  // namespace
