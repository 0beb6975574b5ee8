// "ind_filter.txt": after a good load every row's filter is 0 or 1.
#include "fuzz/fuzz_file.h"
#include "model/sample.h"
#include "simulation/scenario_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!load_individual_filter(fuzz_file("ind_filter.txt", data, size))) return 0;
    for (int r = 0; r < kRows; ++r) FUZZ_CHECK(IND_FILTER_arr[r] == 0 || IND_FILTER_arr[r] == 1);
    return 0;
}
