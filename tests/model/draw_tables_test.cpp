#include "model/draw_tables.h"

#include <gtest/gtest.h>
#include <omp.h>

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
    EXPECT_EQ(f[0], v[30]) << "forward draw 0 of cell (0,0,0,0) is the 31st deviate";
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

// The row starts found with `threads` threads, and the stream after them.
std::vector<Generator> row_starts_with(int threads) {
    const int saved = omp_get_max_threads();
    omp_set_num_threads(threads);
    find_draw_rows();
    omp_set_num_threads(saved);
    std::vector<Generator> starts;
    for (int I = 0; I <= kRows; ++I) starts.push_back(draw_row_start(I));
    starts.push_back(model_stream);
    return starts;
}

TEST(DrawTables, RowStartsDoNotDependOnTheThreads) {
    const std::vector<Generator> one = row_starts_with(1);
    const std::vector<Generator> many = row_starts_with(omp_get_num_procs() > 2 ? omp_get_num_procs() : 3);
    for (int I = 0; I <= kRows; ++I) ASSERT_TRUE(one[I] == many[I]) << "row " << I;
    EXPECT_TRUE(one[kRows + 1] == one[kRows]) << "the stream goes on after the last row";
    EXPECT_TRUE(many[kRows + 1] == many[kRows]);
}

TEST(DrawTables, RowsFilledOnTheirOwnEqualTheWholeTableFill) {
    // The whole-table fill in stream order, one row at a time on one row's
    // worth of scratch, against each row filled from its own start; period
    // 20 of a row against slot 0 of the next row (of row 0 and the next draw
    // for the last row), and the stream after the last row.
    find_draw_rows();
    constexpr RowDrawUse kAll{true, kForwardDraws, kSlots};
    std::vector<float> b(kBackwardDraws * kCell), f(kForwardDraws * kCell);
    std::vector<float> rb(kRowBackwardValues), rf(kRowForwardValues);
    std::vector<float> period20(kBackwardDraws * kSlotValues);  // of the row before
    std::vector<float> row0_slot0(kBackwardDraws * kSlotValues);
    auto slot0 = [&b](int k) { return &b[k * kCell]; };
    Generator g(12345);
    NormalState ns;
    for (int I = 0; I < kRows; ++I) {
        ASSERT_TRUE(g == draw_row_start(I)) << "start of row " << I;
        fill_row(g, ns, b.data(), f.data(), kForwardDraws, 1, 0);
        fill_row_draws(I, kAll, rb.data(), rf.data());
        for (int k = 0; k < kBackwardDraws; ++k) {
            ASSERT_EQ(std::memcmp(&rb[k * kBackwardStride], &b[k * kCell], kCell * sizeof(float)), 0)
                << "backward draw " << k << " of row " << I;
            if (I > 0)
                ASSERT_EQ(std::memcmp(&period20[k * kSlotValues], slot0(k), kSlotValues * sizeof(float)), 0)
                    << "period 20 of draw " << k << " of row " << I - 1;
            else
                std::memcpy(&row0_slot0[k * kSlotValues], slot0(k), kSlotValues * sizeof(float));
            std::memcpy(&period20[k * kSlotValues], &rb[k * kBackwardStride + kCell],
                        kSlotValues * sizeof(float));
        }
        ASSERT_EQ(std::memcmp(rf.data(), f.data(), f.size() * sizeof(float)), 0) << "forward draws of row " << I;
    }
    for (int k = 0; k < kBackwardDraws; ++k) {
        const int from = (k + 1) % kBackwardDraws;
        EXPECT_EQ(std::memcmp(&period20[k * kSlotValues], &row0_slot0[from * kSlotValues],
                              kSlotValues * sizeof(float)),
                  0)
            << "period 20 of draw " << k << " of the last row";
    }
    EXPECT_TRUE(g == draw_row_start(kRows));
    EXPECT_TRUE(g == model_stream);
    EXPECT_EQ(ns.use_last, 0);
}

TEST(DrawTables, ARowMakesOnlyTheDrawsItReads) {
    // What a row reads equals the whole row's fill; what it does not read is
    // left as it was.
    find_draw_rows();
    constexpr RowDrawUse kAll{true, kForwardDraws, kSlots};
    std::vector<float> all_b(kRowBackwardValues), all_f(kRowForwardValues);
    const RowDrawUse uses[] = {{false, kForwardDraws, 13}, {true, 37, 5}, {false, 1, 1},
                               {true, 0, 0},             {false, 85, kSlots}, {true, kForwardDraws, 7}};
    const float kUntouched = -1234.5f;
    for (const int I : {0, 1, 696, 697, 1500, kRows - 1}) {
        fill_row_draws(I, kAll, all_b.data(), all_f.data());
        for (const RowDrawUse& use : uses) {
            SCOPED_TRACE(testing::Message() << "row " << I << ", backward " << use.backward << ", "
                                            << use.forward_draws << " draws of " << use.forward_slots
                                            << " slots");
            std::vector<float> rb(kRowBackwardValues, kUntouched), rf(kRowForwardValues, kUntouched);
            fill_row_draws(I, use, use.backward ? rb.data() : nullptr, rf.data());
            if (use.backward) {
                EXPECT_EQ(std::memcmp(rb.data(), all_b.data(), rb.size() * sizeof(float)), 0);
            }
            int bad = 0;
            for (int d = 0; d < kForwardDraws; ++d)
                for (int c = 0; c < kCell; ++c) {
                    const bool read = d < use.forward_draws && c / kSlotValues < use.forward_slots;
                    const float want = read ? all_f[d * kForwardStride + c] : kUntouched;
                    if (std::memcmp(&rf[d * kForwardStride + c], &want, sizeof want) != 0 && bad++ < 3)
                        ADD_FAILURE() << "draw " << d << ", value " << c << ": " << rf[d * kForwardStride + c];
                }
            EXPECT_EQ(bad, 0);
        }
    }
}

TEST(DrawTables, SkippedDeviatesEndWhereTheCallsEnd) {
    // From a fresh pair or with a cached deviate, even and odd counts, short
    // and long: the generator, the cache and the next deviates agree with
    // those of n calls.
    for (const bool cached : {false, true}) {
        for (const uint64_t n : {0ull, 1ull, 2ull, 3ull, 7ull, 8ull, 9ull, 100ull, 605ull, 5000ull, 12345ull}) {
            SCOPED_TRACE(testing::Message() << n << " deviates, cached " << cached);
            Generator a(777), b(777);
            NormalState as, bs;
            if (cached) {
                randn01(a, as);
                randn01(b, bs);
            }
            for (uint64_t i = 0; i < n; ++i) randn01(a, as);
            skip_deviates(b, bs, n);
            EXPECT_TRUE(a == b);
            ASSERT_EQ(as.use_last, bs.use_last);
            for (int i = 0; i < 3; ++i) EXPECT_EQ(randn01(a, as), randn01(b, bs)) << "deviate " << i << " after";
        }
    }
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
