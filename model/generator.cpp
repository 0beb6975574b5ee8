#include "model/generator.h"

#include <emmintrin.h>

#include <cmath>

void Generator::seed(uint32_t s) {
    // Seeding of the platform's TYPE_3 generator: a Lehmer sequence fills the
    // 31 words, then 310 values are discarded.
    int32_t w[31];
    w[0] = static_cast<int32_t>(s == 0 ? 1 : s);
    for (int i = 1; i < 31; ++i) {
        // 16807 * w[i-1] % (2^31 - 1) without overflow (Schrage).
        const int32_t hi = w[i - 1] / 127773;
        const int32_t lo = w[i - 1] % 127773;
        int32_t word = 16807 * lo - 2836 * hi;
        if (word < 0) word += 2147483647;
        w[i] = word;
    }
    // In linear form: r[i] = w[i] for i < 31, r[i] = r[i-31] for 31 <= i < 34,
    // then r[i] = r[i-31] + r[i-3]; the stream's first output is r[344] >> 1.
    uint32_t r[34];
    for (int i = 0; i < 31; ++i) r[i] = static_cast<uint32_t>(w[i]);
    for (int i = 31; i < 34; ++i) r[i] = r[i - 31];
    // Keep the last 31 words r[3..33] as history: words i-31 .. i-1 for i = 34.
    i_ = 34;
    for (int i = 3; i < 34; ++i) r_[i & 31] = r[i];
    // Discard up to output index 344.
    for (int k = 34; k < 344; ++k) next();
}

void Generator::state(uint32_t out[31]) const {
    for (int j = 0; j < 31; ++j) out[j] = r_[(i_ - 31 + j) & 31];
}

bool Generator::operator==(const Generator& o) const {
    uint32_t a[31], b[31];
    state(a);
    o.state(b);
    for (int j = 0; j < 31; ++j)
        if (a[j] != b[j]) return false;
    return true;
}

namespace {

constexpr int kDeg = 31;

// Reduce a product of degree <= 60 in place, using x^k = x^(k-3) + x^(k-31);
// going downwards each folded term lands below the ones still to fold.
void reduce(uint32_t p[2 * kDeg - 1]) {
    for (int k = 2 * kDeg - 2; k >= kDeg; --k) {
        p[k - 3] += p[k];
        p[k - 31] += p[k];
    }
}

// c = c^2 mod the characteristic polynomial.
void square(uint32_t c[kDeg]) {
    uint32_t p[2 * kDeg - 1] = {};
    for (int i = 0; i < kDeg; ++i) {
        p[2 * i] += c[i] * c[i];
        const uint32_t twice = 2 * c[i];
        for (int j = i + 1; j < kDeg; ++j) p[i + j] += twice * c[j];
    }
    reduce(p);
    for (int i = 0; i < kDeg; ++i) c[i] = p[i];
}

// c = c * x mod the characteristic polynomial.
void times_x(uint32_t c[kDeg]) {
    const uint32_t top = c[kDeg - 1];
    for (int i = kDeg - 1; i > 0; --i) c[i] = c[i - 1];
    c[0] = top;
    c[28] += top;
}

// Stepping costs about 2 ns per value, computing and applying a jump some
// 6-10 us for distances of a few thousand: below this one, step.
constexpr uint64_t kStepLimit = 4096;

}  // namespace

Generator::Jump Generator::jump_of(uint64_t n) {
    Jump j{};
    // Left-to-right square-and-multiply. While the exponent so far is below
    // 31, x^e is just the unit vector e, so the leading bits cost nothing.
    int bit = 63;
    while (bit >= 0 && (n >> bit) == 0) --bit;
    uint64_t e = 0;
    while (bit >= 0 && ((e << 1) | ((n >> bit) & 1)) < kDeg) {
        e = (e << 1) | ((n >> bit) & 1);
        --bit;
    }
    j.c[e] = 1;
    for (; bit >= 0; --bit) {
        square(j.c);
        if ((n >> bit) & 1) times_x(j.c);
    }
    return j;
}

void Generator::apply(const Jump& j) {
    // t[0..30] are the current 31 words, t[31..60] the 30 that follow; the
    // new word m of the state is sum_k c[k] t[k + m]. Padding to 32 terms
    // (c[31] = 0) lets the compiler vectorise the sums.
    uint32_t c[32], t[62];
    for (int k = 0; k < kDeg; ++k) c[k] = j.c[k];
    c[31] = 0;
    state(t);
    for (int k = kDeg; k < 2 * kDeg - 1; ++k) t[k] = t[k - 3] + t[k - 31];
    t[61] = 0;
    for (int m = 0; m < kDeg; ++m) {
        uint32_t v = 0;
        for (int k = 0; k < 32; ++k) v += c[k] * t[k + m];
        r_[(i_ - 31 + m) & 31] = v;
    }
}

void Generator::discard(uint64_t n) {
    if (n < kStepLimit) {
        for (uint64_t k = 0; k < n; ++k) next();
        return;
    }
    apply(jump_of(n));
}

float randn01(Generator& g, NormalState& s) {
    if (s.use_last == 1) {
        s.use_last = 0;
        return s.y2;
    }
    float x1, x2, w;
    do {
        const float u1 = rand01(g);
        x1 = (u1 - 1.0f) + u1;
        const float u2 = rand01(g);
        x2 = (u2 - 1.0f) + u2;
        w = x1 * x1 + x2 * x2;
    } while (!(w > 0.0f && w < 1.0f));
    const float f = std::sqrt(logf(w) * -2.0f / w);
    s.y2 = x2 * f;
    s.use_last = 1;
    return x1 * f;
}

void Generator::fill_rand01(float* out, int n) {
    // Words are produced in blocks in a linear buffer whose first 31 entries
    // are the current state. Unrolling the recurrence four times,
    //   r[i] = r[i-12] + r[i-31] + r[i-34] + r[i-37] + r[i-40],
    // puts every input at least four places back, so four words come at once;
    // the lag of 12 keeps the short-distance load aligned with the store that
    // wrote it.
    constexpr int kBlock = 4096;
    alignas(16) uint32_t buf[32 + kBlock];
    uint32_t* b = buf + 1;  // b[31] is 16-byte aligned
    while (n > 0) {
        const int m = n < kBlock ? n : kBlock;
        for (int j = 0; j < 31; ++j) b[j] = r_[(i_ - 31 + j) & 31];
        int j = 0;
        for (; j < 12 && j < m; ++j) b[31 + j] = b[28 + j] + b[j];
        for (; j + 4 <= m; j += 4) {
            const int i = 31 + j;
            __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(b + i - 12));
            v = _mm_add_epi32(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i - 31)));
            v = _mm_add_epi32(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i - 34)));
            v = _mm_add_epi32(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i - 37)));
            v = _mm_add_epi32(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i - 40)));
            _mm_store_si128(reinterpret_cast<__m128i*>(b + i), v);
        }
        for (; j < m; ++j) b[31 + j] = b[28 + j] + b[j];
        // rand01 of each word: (word >> 1) rounded to single precision, times 2^-31.
        const __m128 scale = _mm_set1_ps(4.656612873077393e-10f);
        int k = 0;
        for (; k + 4 <= m; k += 4) {
            const __m128i v =
                _mm_srli_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(b + 31 + k)), 1);
            _mm_storeu_ps(out + k, _mm_mul_ps(_mm_cvtepi32_ps(v), scale));
        }
        for (; k < m; ++k) out[k] = rand01_of(b[31 + k] >> 1);
        // The last 31 words become the state.
        i_ += static_cast<uint32_t>(m);
        for (int q = 0; q < 31; ++q) r_[(i_ - 31 + q) & 31] = b[m + q];
        out += m;
        n -= m;
    }
}
