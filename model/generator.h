// The additive feedback generator of the platform's srandom/random
// (31 words of state, separation 3), reproduced bit for bit for any seed,
// plus rand01 and the polar-method randn01.
#pragma once

#include <cstdint>

class Generator {
public:
    Generator() { seed(1); }
    explicit Generator(uint32_t s) { seed(s); }

    // Same state as srandom(s).
    void seed(uint32_t s);

    // Next value of the stream, as random() returns it: 0 .. 2^31 - 1.
    uint32_t next() {
        // r[i] = r[i-3] + r[i-31]; slot i&31 held r[i-32], no longer needed.
        const uint32_t v = r_[(i_ - 3) & 31] + r_[(i_ - 31) & 31];
        r_[i_ & 31] = v;
        ++i_;
        return v >> 1;
    }

    // A precomputed advance by a fixed number of values: the coefficients of
    // x^n mod x^31 - x^28 - 1 over the integers mod 2^32. The word n places
    // ahead of any word of the stream is sum_j c[j] * (the word j places
    // ahead of it), so one Jump serves every position of every stream.
    struct Jump {
        uint32_t c[31];
    };

    // The jump by n values: O(31^2 log n), no allocation.
    static Jump jump_of(uint64_t n);

    // Advance the stream by the distance j was made for; costs about 1000
    // multiply-adds whatever that distance is.
    void apply(const Jump& j);

    // Advance the stream by n values, as n calls of next() would: plain
    // stepping for short distances, a jump otherwise.
    void discard(uint64_t n);

    // out[i] = rand01 of the next n values, in stream order.
    void fill_rand01(float* out, int n);

    // The last 31 words produced (oldest first): the whole state.
    void state(uint32_t out[31]) const;

    bool operator==(const Generator& o) const;

private:
    uint32_t r_[32];
    uint32_t i_;  // index of the next word to produce (mod 32)
};

// Uniform value from a generator output: rounded to single precision, times
// 2^-31. Outputs from 2^31 - 64 up round to 2^31 and so give exactly 1.
inline float rand01_of(uint32_t r) {
    return static_cast<float>(static_cast<int32_t>(r)) * 4.656612873077393e-10f;
}

inline float rand01(Generator& g) { return rand01_of(g.next()); }

// Polar-method normal deviates in single precision, caching the second value.
struct NormalState {
    float y2 = 0.0f;
    int use_last = 0;
};

float randn01(Generator& g, NormalState& s);
