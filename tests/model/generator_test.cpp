#include "model/generator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Runs n calls of next(): the reference every jump is checked against.
void step(Generator& g, uint64_t n) {
    for (uint64_t k = 0; k < n; ++k) g.next();
}

bool same_state(const Generator& a, const Generator& b) {
    uint32_t sa[31], sb[31];
    a.state(sa);
    b.state(sb);
    for (int j = 0; j < 31; ++j)
        if (sa[j] != sb[j]) return false;
    return true;
}

bool is_identity(const Generator::Jump& j) {
    if (j.c[0] != 1) return false;
    for (int k = 1; k < 31; ++k)
        if (j.c[k] != 0) return false;
    return true;
}

// Period of every word's lowest bit (x^31 + x^3 + 1 is primitive mod 2) and
// of the full 32-bit words.
constexpr uint64_t kLowBitPeriod = (uint64_t{1} << 31) - 1;
constexpr uint64_t kFullPeriod = (uint64_t{1} << 31) * kLowBitPeriod;

// ---------------------------------------------------------------------------
// The stream against the platform's own srandom/random.

TEST(GeneratorStream, MatchesPlatformRandom) {
    // Ten million values per seed: the ring index wraps many times.
    const uint32_t seeds[] = {12345u, 1u, 0u, 42u, 2147483647u, 3000000000u};
    constexpr int kValues = 10'000'000;
    for (const uint32_t s : seeds) {
        SCOPED_TRACE(s);
        srandom(s);
        Generator g(s);
        int bad = -1;
        uint32_t got = 0, want = 0;
        for (int k = 0; k < kValues && bad < 0; ++k) {
            want = static_cast<uint32_t>(random());
            got = g.next();
            if (got != want) bad = k;
        }
        EXPECT_EQ(bad, -1) << "first mismatch: " << got << " != " << want;
    }
}

TEST(GeneratorStream, SeedReplacesState) {
    Generator a(99);
    step(a, 12345);
    a.seed(5);
    const Generator b(5);
    EXPECT_TRUE(a == b);
    EXPECT_EQ(a.next(), Generator(b).next());
    // Seeds 0 and 1 give the same stream, as srandom does.
    EXPECT_TRUE(Generator(0) == Generator(1));
    EXPECT_TRUE(Generator() == Generator(1));
    EXPECT_FALSE(Generator(1) == Generator(2));
}

// ---------------------------------------------------------------------------
// Jump-ahead.

TEST(GeneratorJump, DiscardEqualsStepping) {
    // Around the switch from stepping to jumping, and well beyond it.
    const uint64_t distances[] = {0,    1,     2,     3,     30,    31,     32,     33,
                                  61,   62,    999,   1000,  1001,  4095,   4096,   4097,
                                  19999, 20000, 65536, 772800, 999999, 10'000'000};
    // Starting points: straight after seeding, and at odd offsets so the ring
    // index is not aligned.
    const uint64_t offsets[] = {0, 7, 1234};
    for (const uint64_t off : offsets) {
        for (const uint64_t n : distances) {
            SCOPED_TRACE(testing::Message() << "offset " << off << ", n " << n);
            Generator stepped(12345);
            step(stepped, off);
            Generator jumped = stepped;
            step(stepped, n);
            jumped.discard(n);
            EXPECT_TRUE(same_state(jumped, stepped));
            EXPECT_TRUE(jumped == stepped);
            // The ring buffer must be laid out so next() carries on correctly.
            for (int k = 0; k < 100; ++k) ASSERT_EQ(jumped.next(), stepped.next()) << k;
        }
    }
}

TEST(GeneratorJump, ApplyEqualsStepping) {
    // apply() always uses the coefficients, so check it also at distances
    // where discard() would step.
    const uint64_t distances[] = {0, 1, 2, 27, 28, 29, 30, 31, 32, 59, 60, 61, 62, 63, 64,
                                  100, 500, 4096, 772800, 3'000'001};
    for (const uint64_t n : distances) {
        SCOPED_TRACE(n);
        const Generator::Jump j = Generator::jump_of(n);
        Generator stepped(42);
        step(stepped, 3);
        Generator jumped = stepped;
        step(stepped, n);
        jumped.apply(j);
        EXPECT_TRUE(jumped == stepped);
        for (int k = 0; k < 64; ++k) ASSERT_EQ(jumped.next(), stepped.next()) << k;
    }
}

TEST(GeneratorJump, JumpOfSmallDistanceIsUnitVector) {
    for (uint64_t n = 0; n < 31; ++n) {
        const Generator::Jump j = Generator::jump_of(n);
        for (uint64_t k = 0; k < 31; ++k) EXPECT_EQ(j.c[k], k == n ? 1u : 0u) << n << " " << k;
    }
    // x^31 = x^28 + 1.
    const Generator::Jump j31 = Generator::jump_of(31);
    for (int k = 0; k < 31; ++k) EXPECT_EQ(j31.c[k], (k == 0 || k == 28) ? 1u : 0u) << k;
}

TEST(GeneratorJump, RepeatedJumpEqualsRepeatedStepping) {
    // The same precomputed jump used many times along one stream.
    constexpr uint64_t kDistance = 772800;
    const Generator::Jump j = Generator::jump_of(kDistance);
    Generator stepped(2147483647u);
    Generator jumped = stepped;
    for (int rep = 0; rep < 8; ++rep) {
        step(stepped, kDistance);
        jumped.apply(j);
        ASSERT_TRUE(jumped == stepped) << rep;
        // Wander off by a few values so later jumps start unaligned.
        for (int k = 0; k <= rep; ++k) ASSERT_EQ(jumped.next(), stepped.next());
    }
}

TEST(GeneratorJump, JumpsCompose) {
    struct Case {
        uint64_t a, b;
    };
    const Case cases[] = {
        {1'600'000'000, 1'600'000'000},
        {1'600'000'000, 1},
        {1, 1'600'000'000},
        {123'456'789'012, 987'654'321},
        {uint64_t{1} << 40, (uint64_t{1} << 40) + 12345},
        {19999, 20001},
        {4095, 4097},
        {4096, 4096},
        {5, 1'000'000'007},
        {0, 4'000'000'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " + " << c.b);
        Generator two(1);
        two.discard(c.a);
        two.discard(c.b);
        Generator one(1);
        one.discard(c.a + c.b);
        EXPECT_TRUE(one == two);
        Generator other_order(1);
        other_order.apply(Generator::jump_of(c.b));
        other_order.apply(Generator::jump_of(c.a));
        EXPECT_TRUE(other_order == one);
        EXPECT_EQ(one.next(), two.next());
        // A long jump really moves the stream.
        if (c.a + c.b != 0) {
            EXPECT_FALSE(one == Generator(1));
        }
    }
}

TEST(GeneratorJump, FullPeriodReturnsToStart) {
    // x^period = 1 in the ring of polynomials mod 2^32: the jump is the
    // identity and the stream comes back to where it was. Half the period
    // does not, so the exponent arithmetic is really exercised.
    EXPECT_TRUE(is_identity(Generator::jump_of(kFullPeriod)));
    EXPECT_FALSE(is_identity(Generator::jump_of(kFullPeriod / 2)));
    EXPECT_FALSE(is_identity(Generator::jump_of(kFullPeriod / kLowBitPeriod)));
    EXPECT_FALSE(is_identity(Generator::jump_of(kFullPeriod - 1)));

    Generator g(12345);
    step(g, 17);
    const Generator start = g;
    g.discard(kFullPeriod);
    EXPECT_TRUE(g == start);
    // One short of the period lands one value before the start.
    Generator h = start;
    h.discard(kFullPeriod - 1);
    EXPECT_FALSE(h == start);
    h.next();
    EXPECT_TRUE(h == start);
}

TEST(GeneratorJump, LowBitsRepeatAfterLowBitPeriod) {
    // Mod 2 the words follow a maximal-length sequence of period 2^31 - 1.
    Generator g(42);
    uint32_t before[31], after[31];
    g.state(before);
    g.discard(kLowBitPeriod);
    g.state(after);
    bool any_word_changed = false;
    for (int j = 0; j < 31; ++j) {
        EXPECT_EQ(before[j] & 1u, after[j] & 1u) << j;
        any_word_changed = any_word_changed || before[j] != after[j];
    }
    EXPECT_TRUE(any_word_changed);
}

TEST(GeneratorJump, StateListsLastWordsOldestFirst) {
    // next() returns the newest word shifted right by one; after 31 more
    // values the old state has been replaced by exactly those words.
    Generator g(7);
    step(g, 5);
    uint32_t words[31];
    Generator copy = g;
    for (int k = 0; k < 31; ++k) {
        copy.next();
        uint32_t s[31];
        copy.state(s);
        words[k] = s[30];
    }
    uint32_t s[31];
    g.discard(31);
    g.state(s);
    for (int j = 0; j < 31; ++j) EXPECT_EQ(s[j], words[j]) << j;
    Generator g2 = g;
    for (int k = 0; k < 31; ++k) {
        const uint32_t v = g2.next();
        uint32_t t[31];
        g2.state(t);
        EXPECT_EQ(v, t[30] >> 1) << k;
    }
}

// ---------------------------------------------------------------------------
// Uniform values.

TEST(Rand01Of, EdgeValues) {
    struct Case {
        uint32_t r;
        float want;
    };
    const float two_m31 = std::ldexp(1.0f, -31);
    const Case cases[] = {
        {0u, 0.0f},
        {1u, two_m31},
        {2u, 2 * two_m31},
        {(1u << 24) - 1, std::ldexp(static_cast<float>((1u << 24) - 1), -31)},
        {1u << 30, 0.5f},
        {2147483647u, 1.0f},
        {2147483647u - 63, 1.0f},            // 2^31 - 64: the tie rounds to even, 2^31
        {2147483647u - 64, 1.0f - std::ldexp(1.0f, -24)},  // 2^31 - 65
        {2147483647u - 127, 1.0f - std::ldexp(1.0f, -24)},  // 2^31 - 128
        {2147483647u - 190, 1.0f - std::ldexp(1.0f, -24)},  // 2^31 - 191
        {2147483647u - 191, 1.0f - std::ldexp(1.0f, -23)},  // 2^31 - 192, tie to even
    };
    for (const Case& c : cases) EXPECT_EQ(rand01_of(c.r), c.want) << c.r;
}

TEST(Rand01Of, OneExactlyFromTopSixtyFourOutputs) {
    for (uint32_t r = 2147483647u - 63; r != 2147483648u; ++r) EXPECT_EQ(rand01_of(r), 1.0f) << r;
    EXPECT_LT(rand01_of(2147483647u - 64), 1.0f);
}

TEST(Rand01Of, SmallOutputsAreExact) {
    // Below 2^24 the conversion is exact and the scaling is a power of two.
    for (uint32_t r = 0; r < (1u << 24); r += 4099)
        EXPECT_EQ(rand01_of(r), std::ldexp(static_cast<float>(r), -31)) << r;
}

TEST(Rand01, UsesNextOutput) {
    Generator g(12345);
    Generator copy = g;
    for (int k = 0; k < 100000; ++k) {
        const float u = rand01(g);
        const float want = rand01_of(copy.next());
        ASSERT_EQ(u, want) << k;
        ASSERT_GE(u, 0.0f);
        ASSERT_LE(u, 1.0f);
    }
    EXPECT_TRUE(g == copy);
}

// ---------------------------------------------------------------------------
// Normal deviates.

// The polar method written out from a copy of the generator. Returns the
// pair's two deviates and counts the tries it took.
struct Pair {
    float first, second;
    int tries;
};

Pair polar_pair(Generator& g) {
    Pair p{0.0f, 0.0f, 0};
    float x1, x2, w;
    do {
        const float u1 = rand01(g);
        x1 = (u1 - 1.0f) + u1;
        const float u2 = rand01(g);
        x2 = (u2 - 1.0f) + u2;
        w = x1 * x1 + x2 * x2;
        ++p.tries;
    } while (!(w > 0.0f && w < 1.0f));
    const float f = std::sqrt(logf(w) * -2.0f / w);
    p.first = x1 * f;
    p.second = x2 * f;
    return p;
}

TEST(RandN01, MatchesPolarMethodBitForBit) {
    const uint32_t seeds[] = {12345u, 1u, 987654321u};
    for (const uint32_t s : seeds) {
        SCOPED_TRACE(s);
        Generator g(s);
        Generator ref = g;
        NormalState ns;
        int rejected = 0;
        for (int k = 0; k < 50000; ++k) {
            const Generator before_pair = g;
            const Pair p = polar_pair(ref);
            rejected += p.tries - 1;

            // The first call draws the pair: two values per try, rejected
            // tries included.
            Generator counted = before_pair;
            counted.discard(2 * static_cast<uint64_t>(p.tries));
            const float a = randn01(g, ns);
            ASSERT_EQ(a, p.first) << k;
            ASSERT_TRUE(g == ref) << k;
            ASSERT_TRUE(g == counted) << k;
            ASSERT_EQ(ns.use_last, 1);

            // The second returns the other value without drawing.
            const Generator before_second = g;
            const float b = randn01(g, ns);
            ASSERT_EQ(b, p.second) << k;
            ASSERT_TRUE(g == before_second) << k;
            ASSERT_EQ(ns.use_last, 0);
        }
        // About 21% of tries are rejected; make sure the path was exercised.
        EXPECT_GT(rejected, 5000);
    }
}

TEST(RandN01, RejectsTryOnUnitCircle) {
    // A try with w exactly 1 must be rejected (accepting it would give 0).
    // Such pairs are rare; find the first one in a stream by scanning.
    Generator scan(42);
    float prev = rand01(scan);
    uint64_t pos = 0;
    bool found = false;
    for (uint64_t k = 1; k < 50'000'000 && !found; ++k) {
        const float u = rand01(scan);
        const float x1 = (prev - 1.0f) + prev;
        const float x2 = (u - 1.0f) + u;
        if (x1 * x1 + x2 * x2 == 1.0f) {
            pos = k - 1;
            found = true;
        }
        prev = u;
    }
    ASSERT_TRUE(found);

    Generator g(42);
    g.discard(pos);
    Generator ref = g;
    Generator one_try = g;
    one_try.discard(2);
    const Pair p = polar_pair(ref);
    EXPECT_GE(p.tries, 2);
    NormalState ns;
    const float a = randn01(g, ns);
    EXPECT_EQ(a, p.first);
    EXPECT_NE(a, 0.0f);
    EXPECT_TRUE(g == ref);
    EXPECT_FALSE(g == one_try);
    EXPECT_EQ(randn01(g, ns), p.second);
}

TEST(RandN01, StateCarriesAcrossGenerators) {
    // The cached value lives in NormalState, not in the generator.
    Generator g(3);
    Generator ref = g;
    NormalState ns;
    const Pair p = polar_pair(ref);
    EXPECT_EQ(randn01(g, ns), p.first);
    Generator other(4);
    const Generator other_before = other;
    EXPECT_EQ(randn01(other, ns), p.second);
    EXPECT_TRUE(other == other_before);
    // With a fresh state the next call draws a new pair.
    NormalState fresh;
    const Pair q = polar_pair(ref);
    EXPECT_EQ(randn01(g, fresh), q.first);
    EXPECT_TRUE(g == ref);
}

TEST(RandN01, DeviatesLookStandardNormal) {
    Generator g(2024);
    NormalState ns;
    constexpr int kN = 200000;
    double sum = 0, sum2 = 0;
    for (int k = 0; k < kN; ++k) {
        const double v = randn01(g, ns);
        ASSERT_TRUE(std::isfinite(v));
        sum += v;
        sum2 += v * v;
    }
    const double mean = sum / kN;
    const double var = sum2 / kN - mean * mean;
    EXPECT_NEAR(mean, 0.0, 0.015);  // about 7 standard errors
    EXPECT_NEAR(var, 1.0, 0.025);
}

}  // namespace

namespace {

// Block generation gives the values and the final state of one rand01 call
// after another, whatever the block length.
TEST(GeneratorBlock, FillRand01EqualsRand01Calls) {
    for (int n : {0, 1, 3, 11, 12, 13, 16, 112, 3360, 4095, 4096, 4097, 10001}) {
        for (uint32_t seed : {12345u, 7u}) {
            Generator a(seed), b(seed);
            a.discard(seed);  // start from varied ring positions
            b.discard(seed);
            std::vector<float> block(n);
            a.fill_rand01(block.data(), n);
            for (int i = 0; i < n; ++i) {
                const float v = rand01(b);
                ASSERT_EQ(std::memcmp(&v, &block[i], sizeof v), 0) << "n=" << n << " i=" << i;
            }
            EXPECT_TRUE(a == b) << "n=" << n;
            EXPECT_EQ(a.next(), b.next());
        }
    }
}

}  // namespace
