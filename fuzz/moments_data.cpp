// "olim_wide_3.txt": after a good load every observed period of every row
// holds codes the model can use as indices. Every row is given the longest
// history, so the loader checks (and the target verifies) all 13 periods.
#include "fuzz/fuzz_file.h"
#include "model/sample.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (int r = 0; r < kRows; ++r) PERIODS_arr[r] = kObservedPeriods;
    if (!load_moments_data(fuzz_file("olim_wide_3.txt", data, size))) return 0;
    for (int r = 0; r < kRows; ++r) {
        for (int t = 0; t < PERIODS_arr[r]; ++t) {
            FUZZ_CHECK(occupation_arr[r][t] <= 2);
            FUZZ_CHECK(live_arr[r][t] >= -1 && live_arr[r][t] <= 6);
            FUZZ_CHECK(work_arr[r][t] >= -1 && work_arr[r][t] <= 6);
            FUZZ_CHECK(sample_arr[r][t] <= 62);
        }
    }
    return 0;
}
