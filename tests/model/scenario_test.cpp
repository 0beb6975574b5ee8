/*
 * Pins down the arithmetic of the scenario: which moves between regions carry a lump sum, which
 * regions and columns count as targeted, and where random draws change category. The checks are
 * exact, with no tolerance, so a changed rounding step fails them.
 */
#include <gtest/gtest.h>

#include "model/backward.h"
#include "model/forward.h"
#include "model/scenario.h"

namespace {

TEST(LumpSumTerm, EntryExitAndNoTerm) {
    struct Case {
        int from, to;
        float term;
    };
    // Entering region 4 or 5 from outside gives 59000 and leaving gives -61000; a move between 4
    // and 5, or one wholly outside them, gives nothing.
    const Case cases[] = {{0, 4, 59000.0f}, {3, 5, 59000.0f},  {6, 4, 59000.0f}, {4, 0, -61000.0f},
                          {5, 6, -61000.0f}, {4, 5, 0.0f},     {5, 4, 0.0f},     {2, 6, 0.0f},
                          {5, 5, 0.0f},      {0, 0, 0.0f},     {1, 3, 0.0f}};
    for (const Case& c : cases)
        EXPECT_EQ(lump_sum_term(c.from, c.to), c.term) << c.from << " -> " << c.to;
    for (int a = 0; a < 7; ++a)
        for (int b = 0; b < 7; ++b)
            EXPECT_EQ(lump_sum_term(a, b) != 0.0f, is_target_region(a) != is_target_region(b));
}

TEST(ScenarioFactors, TargetRegionsAndSubsidisedColumns) {
    for (int r = 0; r < 7; ++r) {
        EXPECT_EQ(is_target_region(r), r == 4 || r == 5) << r;
        EXPECT_EQ(is_subsidised_column(r), r == 1 || r == 2 || r == 4 || r == 5) << r;
    }
    const Scenario s = make_scenario(type_rent, 0.2f);
    EXPECT_EQ(s.one_minus_f, 1.0f - 0.2f);
    EXPECT_EQ(s.one_plus_f, 1.0f + 0.2f);
    EXPECT_EQ(s.six_f, 6.0f * 0.2f);
}

// The category boundaries of the random initial state fall where the single-
// precision products put them, not at exact thirds and sevenths.
TEST(RandomInitialState, CategoryBoundaries) {
    EXPECT_EQ(category_of(0, kOccupationScale, 3), 0);
    // Neighbouring integers fall in different categories because floats here are 64 apart:
    // 715827872 is a tie that rounds down to 715827840, while 715827873 rounds up to 715827904.
    EXPECT_EQ(category_of(715827872u, kOccupationScale, 3), 0);
    EXPECT_EQ(category_of(715827873u, kOccupationScale, 3), 1);
    EXPECT_EQ(category_of(1840700224u, kRegionScale, 7), 5);
    EXPECT_EQ(category_of(1840700225u, kRegionScale, 7), 6);
    // The 64 largest values round to 2^31: taken as the last category.
    EXPECT_EQ(category_of(2147483647u, kOccupationScale, 3), 2);
    EXPECT_EQ(category_of(2147483584u, kRegionScale, 7), 6);
    EXPECT_EQ(category_of(2147483583u, kRegionScale, 7), 6);
}

}  // namespace
