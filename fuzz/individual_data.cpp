// "ind_data_3.txt": after a good load every row's PERIODS fits the observed
// histories.
#include "fuzz/fuzz_file.h"
#include "model/sample.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!load_individual_data(fuzz_file("ind_data_3.txt", data, size))) return 0;
    for (int r = 0; r < kRows; ++r) FUZZ_CHECK(PERIODS_arr[r] <= kObservedPeriods);
    return 0;
}
