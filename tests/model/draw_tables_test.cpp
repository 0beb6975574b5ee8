#include "model/draw_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The first n deviates of the stream seeded with 12345.
std::vector<float> deviates(int n) {
    Generator g(12345);
    NormalState ns;
    std::vector<float> v(n);
    for (float& x : v) x = randn01(g, ns);
    return v;
}

TEST(DrawTables, CellOrderOfOneRow) {
    // Per cell: 30 backward values, then D forward values; cells in the order
    // slot, region, component.
    constexpr int D = 100;
    std::vector<float> b(kBackwardDraws * kCell), f(D * kCell);
    Generator g(12345);
    NormalState ns;
    fill_cells(g, ns, b.data(), f.data(), D, 1);
    const std::vector<float> v = deviates(2 * (30 + D));
    EXPECT_EQ(f[0], v[30]) << "randn_f_arr[0][0][0][0][0] is the 31st deviate";
    EXPECT_EQ(b[0], v[0]);
    EXPECT_EQ(b[29 * kCell], v[29]);
    EXPECT_EQ(f[(D - 1) * kCell], v[30 + D - 1]);
    EXPECT_EQ(b[1], v[30 + D]) << "cell (0,0,0,1) follows cell (0,0,0,0)";
    EXPECT_EQ(f[1], v[30 + D + 30]);
}

TEST(DrawTables, OddCallCountCarriesTheCachedDeviate) {
    // 635 calls per cell: the last forward draw of cell (0,0,0,0) is the first
    // deviate of a pair, and the first backward draw of cell (0,0,0,1) is the
    // cached second one, drawn without touching the generator.
    constexpr int D = 605;
    std::vector<float> b(kBackwardDraws * kCell), f(D * kCell);
    Generator g(12345);
    NormalState ns;
    fill_cells(g, ns, b.data(), f.data(), D, 1);

    Generator h(12345);
    NormalState hs;
    for (int i = 0; i < 634; ++i) randn01(h, hs);
    const float first = randn01(h, hs);  // the 635th deviate starts a pair
    ASSERT_EQ(hs.use_last, 1);
    EXPECT_EQ(f[(D - 1) * kCell], first);
    EXPECT_EQ(b[1], hs.y2);
}

TEST(DrawTables, DiscardedBackwardDrawsStillConsumeTheStream) {
    constexpr int D = 333;
    std::vector<float> f(D * kCell);
    Generator g(12345);
    NormalState ns;
    fill_cells(g, ns, nullptr, f.data(), D, 1);
    EXPECT_EQ(f[0], deviates(31)[30]);
}

TEST(DrawTables, ParallelFillEqualsTheSequentialFill) {
    // Fill the process-wide tables, then repeat the fill row by row on one
    // row's worth of scratch: every value and the final stream position agree.
    fill_draw_tables();
    const Generator after_fill = model_stream;
    constexpr int D = 100;
    std::vector<float> b(kBackwardDraws * kCell), f(D * kCell);
    Generator g(12345);
    NormalState ns;
    for (int I = 0; I < kRows; ++I) {
        fill_row(g, ns, b.data(), f.data(), D, 1, 0);
        for (int k = 0; k < kBackwardDraws; ++k)
            ASSERT_EQ(std::memcmp(&randn_b_arr[k][I][0][0][0], &b[k * kCell], kCell * sizeof(float)), 0)
                << "backward draw " << k << " of row " << I;
        for (int k = 0; k < D; ++k)
            ASSERT_EQ(std::memcmp(&randn_f_arr[k][I][0][0][0], &f[k * kCell], kCell * sizeof(float)), 0)
                << "forward draw " << k << " of row " << I;
    }
    EXPECT_TRUE(g == after_fill);
    EXPECT_EQ(ns.use_last, 0);
}

TEST(DrawTables, PolarScanCountsTriesOfTwoValues) {
    // Successive takes, across the scan's block boundaries, end where the
    // deviates they stand for end.
    Generator a(12345);
    NormalState ns;
    PolarScan scan(a);
    uint64_t used = 0, deviates = 0;
    for (uint64_t pairs : {1ull, 2ull, 7ull, 27300ull, 1ull, 5000ull}) {
        for (uint64_t i = 0; i < 2 * pairs; ++i) randn01(a, ns);
        used += scan.take(pairs);
        deviates += 2 * pairs;
        Generator c(12345);
        c.discard(used);
        EXPECT_TRUE(c == a) << pairs << " pairs";
    }
    // Rejected tries occurred, so a scan that counted two values per pair
    // would have failed above.
    EXPECT_GT(used, deviates);
}

}  // namespace
