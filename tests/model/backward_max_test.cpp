// The maxima of the backward pass against a running maximum from -inf, in
// which a value replaces the best so far only when it is strictly greater:
// a NaN never wins, wherever it stands. The step functions of the pass run
// as each of its two builds compiles them (backward_max_steps.h), on raw
// values with NaN and infinities in every position, in both layouts of the
// value table.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "model/backward_pass.h"
#include "tests/model/backward_max_steps.h"

namespace {

using backward_max::MaxSteps;
using backward_max::RawFlows;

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

// The builds of the pass that this processor can run.
std::vector<MaxSteps> builds() {
    std::vector<MaxSteps> b = {backward_max::max_steps_scalar()};
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) b.push_back(backward_max::max_steps_avx2());
    return b;
}

// The rule's operand that must not be NaN is a NotNan, which a float never
// becomes without not_nan: passing one that may be NaN does not compile.
template <class V, class C>
concept MaxOfTakes = requires(V v, C c) { max_of(v, c); };
static_assert(MaxOfTakes<float, NotNan> && MaxOfTakes<NotNan, NotNan>);
static_assert(!MaxOfTakes<float, float> && !MaxOfTakes<NotNan, float>);
static_assert(!std::is_convertible_v<float, NotNan> && !std::is_constructible_v<NotNan, float>);

TEST(BackwardMaxima, PairsLeftAndRight) {
    for (float a : kValues)
        for (float b : kValues) {
            SCOPED_TRACE(testing::Message() << "a " << a << ", b " << b);
            const float pair[2] = {a, b};
            const float want = running_max(pair, 2);
            expect_max(not_nan(a), running_max(pair, 1));
            // Either operand may be the one that was cleaned.
            expect_max(max_of(a, not_nan(b)), want);
            expect_max(max_of(b, not_nan(a)), want);
        }
    expect_max(kClosed, kNegInf);
}

TEST(BackwardMaxima, TieRules) {
    // A tie keeps the clean operand: the best so far of a loop, and the
    // right-hand operand of a tree, whose bits are those of a > b ? a : b.
    for (const auto& [v, c] : {std::pair{0.0f, -0.0f}, std::pair{-0.0f, 0.0f}}) {
        const float pair[2] = {c, v};
        EXPECT_EQ(std::signbit(max_of(v, not_nan(c))), std::signbit(c));
        EXPECT_EQ(std::signbit(max_of(v, not_nan(c))), std::signbit(running_max(pair, 2)));
        EXPECT_EQ(std::signbit(max_of(v, not_nan(c))), std::signbit(v > c ? v : c));
    }
    EXPECT_EQ(max_of(2.0f, not_nan(1.0f)), 2.0f);
    EXPECT_EQ(max_of(1.0f, not_nan(2.0f)), 2.0f);
    EXPECT_EQ(max_of(kNegInf, kClosed), kNegInf);
}

TEST(BackwardMaxima, SpecialValuesInEveryLane) {
    // Finite lanes 0..6 with the largest in lane 3.
    const float base[kRegions] = {1.0f, -2.0f, 0.5f, 7.0f, -9.0f, 3.0f, 6.5f};
    for (const MaxSteps& steps : builds()) {
        SCOPED_TRACE(steps.name);
        for (float x : kSpecial)
            for (int i = 0; i < kRegions; ++i) {
                SCOPED_TRACE(testing::Message() << x << " in lane " << i);
                float v[kRegions];
                std::copy(std::begin(base), std::end(base), v);
                v[i] = x;
                expect_max(steps.max_lanes(v), running_max(v, kRegions));
                for (float y : kSpecial)
                    for (int j = 0; j < kRegions; ++j) {
                        if (j == i) continue;
                        SCOPED_TRACE(testing::Message() << y << " in lane " << j);
                        float w[kRegions];
                        std::copy(std::begin(v), std::end(v), w);
                        w[j] = y;
                        expect_max(steps.max_lanes(w), running_max(w, kRegions));
                    }
            }
    }
}

TEST(BackwardMaxima, AllNaNIsMinusInfinity) {
    float v[kRegions];
    std::fill(std::begin(v), std::end(v), NAN);
    NotNan best = not_nan(v[0]);
    for (int i = 1; i < kRegions; ++i) best = max_of(v[i], best);
    expect_max(best, kNegInf);
    for (const MaxSteps& steps : builds()) {
        SCOPED_TRACE(steps.name);
        expect_max(steps.max_lanes(v), kNegInf);
        // All NaN but one lane: that lane, whatever its place.
        for (int i = 0; i < kRegions; ++i) {
            float w[kRegions];
            std::copy(std::begin(v), std::end(v), w);
            w[i] = -5.0f;
            SCOPED_TRACE(i);
            expect_max(steps.max_lanes(w), -5.0f);
        }
    }
}

TEST(BackwardMaxima, OrderDoesNotMatter) {
    // Every arrangement of NaNs, -inf and finite values gives the largest
    // finite value, as a tree and as a loop.
    const std::array<float, 7> values = {NAN, kNegInf, 2.0f, -NAN, 5.0f, NAN, -3.0f};
    for (const MaxSteps& steps : builds()) {
        SCOPED_TRACE(steps.name);
        std::array<int, 7> order = {0, 1, 2, 3, 4, 5, 6};
        int arrangements = 0, wrong = 0;
        do {
            float v[kRegions];
            for (int i = 0; i < 7; ++i) v[i] = values[order[i]];
            NotNan loop = not_nan(v[0]);
            for (int i = 1; i < 7; ++i) loop = max_of(v[i], loop);
            const float tree = steps.max_lanes(v);
            if (!(tree == 5.0f && loop == 5.0f) && ++wrong <= 5)
                ADD_FAILURE() << "arrangement " << arrangements << ": tree " << tree << ", loop "
                              << loop;
            ++arrangements;
        } while (std::next_permutation(order.begin(), order.end()));
        EXPECT_EQ(arrangements, 5040);
        EXPECT_EQ(wrong, 0);
    }
}

// ------------------------------------------------ moving and keeping the job

// The layouts of the value table: the standard one, and the lump-sum one
// seen from an origin outside the target regions and from one inside them.
struct Layout {
    const char* name;
    bool lump_sum;
    int origin;
};
const Layout kLayouts[] = {{"standard", false, 0}, {"lump sum from 0", true, 0},
                           {"lump sum from 4", true, 4}};

// The moving cost: finite, and the values that make a net value NaN where
// an offer is infinite (inf - inf) or closed (-inf + inf), or everywhere.
const float kMovingCosts[] = {7.5f, INFINITY, -INFINITY, NAN};

void lump_terms(const Layout& layout, float (&ls)[kRegions]) {
    for (int r = 0; r < kRegions; ++r)
        ls[r] = layout.lump_sum ? lump_sum_term(layout.origin, r) : 0.0f;
}

// Finite, distinct flow values, so that one alternative is the best.
RawFlows finite_flows() {
    RawFlows f{};
    uint32_t x = 12345;
    auto next = [&x] {
        x = x * 1664525u + 1013904223u;
        return static_cast<float>(static_cast<int>(x >> 12) % 20000 - 10000) * 0.25f + 0.125f;
    };
    for (int r = 0; r < kRegions; ++r) {
        f.ue[r] = next();
        f.bnu[r] = next();
        f.bn[r] = next();
        for (int w = 0; w < kRegions; ++w) {
            f.wnu[r][w] = next();
            f.wn[r][w] = next();
        }
    }
    return f;
}

// Every raw flow value a test can replace: destination, then staying UE,
// BLUE after UE, BLUE, WHITE after UE and WHITE by work region.
std::vector<float*> positions(RawFlows& f) {
    std::vector<float*> p;
    p.reserve(kRegions * (3 + 2 * kRegions));
    for (int r = 0; r < kRegions; ++r) {
        p.push_back(&f.ue[r]);
        p.push_back(&f.bnu[r]);
        p.push_back(&f.bn[r]);
        for (int w = 0; w < kRegions; ++w) {
            p.push_back(&f.wnu[r][w]);
            p.push_back(&f.wn[r][w]);
        }
    }
    return p;
}

// The rule: over every destination and alternative, the running maximum of
// the net value (flow - MC, plus the destination's term).
void wanted_moves(const RawFlows& f, float MC, const float (&ls)[kRegions], bool lump_sum,
                  float& ue, float& emp) {
    float best_ue = -INFINITY, best_emp = -INFINITY;
    auto take = [&](float& best, float flow, int r) {
        const float net = lump_sum ? (flow - MC) + ls[r] : flow - MC;
        if (net > best) best = net;
    };
    for (int r = 0; r < kRegions; ++r) {
        take(best_ue, f.ue[r], r);
        take(best_ue, f.bnu[r], r);
        take(best_emp, f.ue[r], r);
        take(best_emp, f.bn[r], r);
        for (int w = 0; w < kRegions; ++w) {
            take(best_ue, f.wnu[r][w], r);
            take(best_emp, f.wn[r][w], r);
        }
    }
    ue = best_ue;
    emp = best_emp;
}

// Runs the build's step of the layout and counts results that differ from
// the rule (or are NaN); prints the first few.
struct MoveCheck {
    const MaxSteps& steps;
    const Layout& layout;
    float ls[kRegions];
    int cases = 0, wrong = 0;

    MoveCheck(const MaxSteps& s, const Layout& l) : steps(s), layout(l) { lump_terms(l, ls); }

    void run(const RawFlows& f, float MC, const std::string& what) {
        float got_ue, got_emp, want_ue, want_emp;
        if (layout.lump_sum)
            steps.best_moves_lump_sum(f, MC, ls, got_ue, got_emp);
        else
            steps.best_moves(f, MC, got_ue, got_emp);
        wanted_moves(f, MC, ls, layout.lump_sum, want_ue, want_emp);
        ++cases;
        const bool ok = !std::isnan(got_ue) && !std::isnan(got_emp) && got_ue == want_ue &&
                        got_emp == want_emp;
        if (!ok && ++wrong <= 5)
            ADD_FAILURE() << steps.name << ", " << layout.name << ", MC " << MC << ", " << what
                          << ": got " << got_ue << " / " << got_emp << ", want " << want_ue
                          << " / " << want_emp;
    }
};

TEST(BackwardMaxima, BestMovesTakeNoNaN) {
    const RawFlows base = finite_flows();
    constexpr int n = kRegions * (3 + 2 * kRegions);
    for (const MaxSteps& steps : builds())
        for (const Layout& layout : kLayouts) {
            MoveCheck check(steps, layout);
            for (float MC : kMovingCosts) {
                check.run(base, MC, "finite flows");
                RawFlows all_nan = base;
                for (float* p : positions(all_nan)) *p = NAN;
                check.run(all_nan, MC, "every flow NaN");
                // One special value in every position, then a second one in
                // every other position.
                for (int i = 0; i < n; ++i)
                    for (float x : kSpecial) {
                        RawFlows f = base;
                        *positions(f)[i] = x;
                        check.run(f, MC, "position " + std::to_string(i) + " = " +
                                             std::to_string(x));
                        if (x != INFINITY && !std::isnan(x)) continue;
                        for (int j = 0; j < n; ++j) {
                            if (j == i) continue;
                            for (float y : {NAN, INFINITY}) {
                                RawFlows g = f;
                                *positions(g)[j] = y;
                                check.run(g, MC, "positions " + std::to_string(i) + ", " +
                                                     std::to_string(j));
                            }
                        }
                    }
            }
            EXPECT_EQ(check.wrong, 0) << steps.name << ", " << layout.name << ": of "
                                      << check.cases << " cases";
        }
}

TEST(BackwardMaxima, KeepingTheJobTakesNoNaN) {
    // Finite staying values [destination][work region], distinct per lane.
    float base[kRegions][kLanes];
    for (int d = 0; d < kRegions; ++d)
        for (int w = 0; w < kLanes; ++w)
            base[d][w] = static_cast<float>((d * 5 + w * 3) % 11) * 10.5f - 40.0f + 0.25f * w;
    for (const MaxSteps& steps : builds())
        for (const Layout& layout : kLayouts) {
            float ls[kRegions];
            lump_terms(layout, ls);
            int cases = 0, wrong = 0;
            auto run = [&](const float (&v)[kRegions][kLanes], float MC, const std::string& what) {
                float keep[kLanes];
                if (layout.lump_sum)
                    steps.keep_white_job_lump_sum(v, MC, ls, keep);
                else
                    steps.keep_white_job(v, MC, keep);
                for (int w = 0; w < kRegions; ++w) {
                    float want = -INFINITY;
                    for (int d = 0; d < kRegions; ++d) {
                        const float net = layout.lump_sum ? (v[d][w] - MC) + ls[d] : v[d][w] - MC;
                        if (net > want) want = net;
                    }
                    ++cases;
                    if ((std::isnan(keep[w]) || keep[w] != want) && ++wrong <= 5)
                        ADD_FAILURE() << steps.name << ", " << layout.name << ", MC " << MC
                                      << ", " << what << ", lane " << w << ": got " << keep[w]
                                      << ", want " << want;
                }
            };
            for (float MC : kMovingCosts) {
                run(base, MC, "finite values");
                for (int d = 0; d < kRegions; ++d)
                    for (int w = 0; w < kRegions; ++w)
                        for (float x : kSpecial) {
                            float v[kRegions][kLanes];
                            std::memcpy(v, base, sizeof v);
                            v[d][w] = x;
                            run(v, MC, "[" + std::to_string(d) + "][" + std::to_string(w) +
                                           "] = " + std::to_string(x));
                            for (int e = 0; e < kRegions; ++e) {
                                if (e == d) continue;
                                float u[kRegions][kLanes];
                                std::memcpy(u, v, sizeof u);
                                u[e][w] = NAN;
                                run(u, MC, "and [" + std::to_string(e) + "] NaN");
                            }
                        }
                float all_nan[kRegions][kLanes];
                for (auto& row : all_nan) std::fill(std::begin(row), std::end(row), NAN);
                run(all_nan, MC, "every value NaN");
            }
            EXPECT_EQ(wrong, 0) << steps.name << ", " << layout.name << ": of " << cases
                                << " lanes";
        }
}

}  // namespace
