/*
 * Checks that a snapshot puts the process-wide sample back when its scope ends, with a second one
 * nested inside so that edited values, and not just zeros, have to return.
 */
#include <gtest/gtest.h>

#include "model/sample.h"
#include "tests/test_support.h"

namespace {

TEST(SampleArraysSnapshot, PutsBackEveryArrayAsItWas) {
    SampleArraysSnapshot outer;  // leaves the process-wide sample as found
    clear_sample_arrays();
    M_arr[0] = 1;
    WAGE_arr[kRows - 1] = 2.5f;
    RENT_MORT_arr[7] = 900;
    IND_FILTER_arr[3] = 1;
    sample_arr[kRows - 1][kObservedPeriods - 1] = 20;
    {
        SampleArraysSnapshot inner;
        clear_sample_arrays();
        M_arr[1] = 4;
        EXPECT_EQ(M_arr[0], 0);
    }
    EXPECT_EQ(M_arr[0], 1);
    // The 4 written in the inner scope must be gone.
    EXPECT_EQ(M_arr[1], 0);
    EXPECT_EQ(WAGE_arr[kRows - 1], 2.5f);
    EXPECT_EQ(RENT_MORT_arr[7], 900u);
    EXPECT_EQ(IND_FILTER_arr[3], 1);
    EXPECT_EQ(sample_arr[kRows - 1][kObservedPeriods - 1], 20);
}

}  // namespace
