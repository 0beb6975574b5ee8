/*
 * Computes expf over an array, four values at a time where the processor allows it and one by one
 * otherwise. The choice is made once, during static initialisation: the processor is queried, then
 * the vector path is compared bit for bit with expf on 4096 inputs, and a single difference
 * selects the scalar path. Callers therefore see the same results on either path.
 */
#include "model/vector_exp.h"

#include <immintrin.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// 2^(i/32) as double bits, less i << 47 so that adding k << 47 scales by 2^(k/32).
struct ExpTable {
    uint64_t bits[32];
    ExpTable() {
        for (int i = 0; i < 32; ++i) {
            const double v = static_cast<double>(exp2l(static_cast<long double>(i) / 32.0L));
            uint64_t u;
            std::memcpy(&u, &v, sizeof u);
            bits[i] = u - (static_cast<uint64_t>(i) << 47);
        }
    }
};
// Must stay defined above use_vector: objects in one source file are initialised in order, and the
// self-check behind use_vector already reads this table.
const ExpTable table;

constexpr double kInvLn2N = 0x1.71547652b82fep+0 * 32;
constexpr double kShift = 0x1.8p+52;
constexpr double kC0 = 0x1.c6af84b912394p-5 / 32 / 32 / 32;
constexpr double kC1 = 0x1.ebfce50fac4f3p-3 / 32 / 32;
constexpr double kC2 = 0x1.62e42ff0c52d6p-1 / 32;

// Splits x * 32 / ln 2 into a whole number k and a remainder r of at most about one half, then
// multiplies 2^(k/32) by a cubic in r. For x = 1 the product is about 46.17, so k = 46, r is about
// 0.17, and the table index is 46 mod 32 = 14.
__attribute__((target("avx2,fma"))) inline __m128 exp4(__m128 x) {
    const __m256d xd = _mm256_cvtps_pd(x);
    const __m256d inv = _mm256_set1_pd(kInvLn2N);
    const __m256d shift = _mm256_set1_pd(kShift);
    __m256d kd = _mm256_fmadd_pd(inv, xd, shift);
    // Adding the shift leaves k in the low bits of the double, in two's complement, so masking and
    // shifting also work for negative k.
    const __m256i ki = _mm256_castpd_si256(kd);
    kd = _mm256_sub_pd(kd, shift);
    const __m256d r = _mm256_fmsub_pd(inv, xd, kd);
    const __m256i index = _mm256_and_si256(ki, _mm256_set1_epi64x(31));
    __m256i t = _mm256_i64gather_epi64(reinterpret_cast<const long long*>(table.bits), index, 8);
    // For k = 46 the entry had 14 << 47 taken off, so the sum adds 32 << 47 = 1 << 52, one step of
    // the exponent: 2^(14/32) doubled.
    t = _mm256_add_epi64(t, _mm256_slli_epi64(ki, 47));
    const __m256d s = _mm256_castsi256_pd(t);
    const __m256d z = _mm256_fmadd_pd(_mm256_set1_pd(kC0), r, _mm256_set1_pd(kC1));
    const __m256d r2 = _mm256_mul_pd(r, r);
    __m256d y = _mm256_fmadd_pd(_mm256_set1_pd(kC2), r, _mm256_set1_pd(1.0));
    y = _mm256_fmadd_pd(z, r2, y);
    y = _mm256_mul_pd(y, s);
    return _mm256_cvtpd_ps(y);
}

// |x| >= 88 or NaN: the platform's own special-case handling.
__attribute__((target("avx2,fma"))) inline int special_lanes(__m128 x) {
    const __m128 ax = _mm_andnot_ps(_mm_set1_ps(-0.0f), x);
    return _mm_movemask_ps(_mm_cmp_ps(ax, _mm_set1_ps(88.0f), _CMP_NLT_UQ));
}

void expf_batch_scalar(const float* x, float* y, int n) {
    for (int i = 0; i < n; ++i) y[i] = expf(x[i]);
}

bool self_check() {
    // A spread of inputs over the whole range, including the special ones.
    constexpr int kCount = 4096;
    float x[kCount], a[kCount];
    uint32_t state = 12345u;
    for (int i = 0; i < kCount; ++i) {
        state = state * 1664525u + 1013904223u;
        float v;
        if (i % 4 == 0) {
            std::memcpy(&v, &state, sizeof v);  // any bit pattern
        } else {
            v = static_cast<float>(static_cast<int32_t>(state)) * (110.0f / 2147483648.0f);
        }
        x[i] = v;
    }
    expf_batch_vector(x, a, kCount);
    for (int i = 0; i < kCount; ++i) {
        const float b = expf(x[i]);
        // Comparing bytes also tells -0 from +0; NaNs match whatever their payload.
        if (std::memcmp(&a[i], &b, sizeof b) != 0 && !(std::isnan(a[i]) && std::isnan(b)))
            return false;
    }
    return true;
}

bool choose_vector() {
    __builtin_cpu_init();
    // Has to come before the self-check, which would execute unsupported instructions on other
    // processors.
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) return false;
    // The check's overflowing inputs set errno; the loaders' read-error line
    // prints the error number as the program found it.
    const int saved_errno = errno;
    const bool ok = self_check();
    errno = saved_errno;
    return ok;
}

const bool use_vector = choose_vector();

}  // namespace

__attribute__((target("avx2,fma"))) void expf_batch_vector(const float* x, float* y, int n) {
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128 v = _mm_loadu_ps(x + i);
        _mm_storeu_ps(y + i, exp4(v));
        // Special lanes are redone from x after y has been written, so the two arrays must not
        // overlap.
        if (special_lanes(v) != 0)
            for (int j = i; j < i + 4; ++j)
                if (!(std::fabs(x[j]) < 88.0f)) y[j] = expf(x[j]);
    }
    for (; i < n; ++i) y[i] = expf(x[i]);
}

void expf_batch(const float* x, float* y, int n) {
    if (use_vector) expf_batch_vector(x, y, n);
    else expf_batch_scalar(x, y, n);
}

bool expf_batch_is_vector() { return use_vector; }
