/*
 * Compares the batched exponential with the platform's expf bit for bit, once over all 2^32 input
 * patterns shared out among threads and once over short batches of special values.
 */
#include "model/vector_exp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "model/startup.h"
#include "tests/test_support.h"

namespace {

// Every single-precision input, in the floating-point mode of the programs.
TEST(VectorExp, EqualsPlatformExpfOnEveryInput) {
    // Without the vector code there would be nothing to compare but expf with itself.
    if (!expf_batch_is_vector()) GTEST_SKIP() << "no AVX2/FMA: expf_batch calls expf itself";
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::atomic<uint64_t> mismatches{0};
    std::atomic<uint32_t> first_bad{0};
    std::vector<std::thread> pool;
    for (unsigned k = 0; k < threads; ++k) {
        // k is captured by value because the loop changes it while the threads run.
        pool.emplace_back([&, k] {
            // The floating-point mode belongs to each thread, so every worker sets its own.
            set_floating_point_mode();
            constexpr int kBlock = 4096;
            float x[kBlock], y[kBlock];
            // Each range ends where the next begins, so none is missed or repeated. 64 bits are
            // needed because the last end is 2^32.
            const uint64_t begin = (1ull << 32) * k / threads;
            const uint64_t end = (1ull << 32) * (k + 1) / threads;
            for (uint64_t u = begin; u < end; u += kBlock) {
                const int n = static_cast<int>(std::min<uint64_t>(kBlock, end - u));
                for (int i = 0; i < n; ++i) {
                    const uint32_t bits = static_cast<uint32_t>(u + i);
                    std::memcpy(&x[i], &bits, sizeof bits);
                }
                expf_batch_vector(x, y, n);
                for (int i = 0; i < n; ++i) {
                    if (!same_bits(y[i], expf(x[i]))) {
                        // Keeps the mismatch counted first, which need not be the lowest input.
                        if (mismatches++ == 0) first_bad = static_cast<uint32_t>(u + i);
                    }
                }
            }
        });
    }
    for (auto& t : pool) t.join();
    EXPECT_EQ(mismatches.load(), 0u) << "first differing input bits 0x" << std::hex
                                     << first_bad.load();
}

TEST(VectorExp, BatchLengthsAndSpecialInputs) {
    // Tails shorter than a vector and the inputs the platform treats apart.
    const float special[] = {88.0f,    -88.0f,  88.72284f, 89.0f,  -103.9f, -104.0f,
                             INFINITY, -INFINITY, NAN,     0.0f,   -0.0f,   1e-45f};
    for (int n = 0; n <= 12; ++n) {
        float y[12];
        // With 8 floats to a vector, n = 12 is one full vector and a tail of 4.
        expf_batch(special, y, n);
        for (int i = 0; i < n; ++i) EXPECT_TRUE(same_bits(y[i], expf(special[i]))) << special[i];
    }
}

}  // namespace
