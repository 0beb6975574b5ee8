// "params_index.txt": the count returned is the list's, at most one per
// parameter, and every listed index names a parameter. A failed load leaves
// the list empty (every parameter dynamic).
#include "fuzz/fuzz_file.h"
#include "model/parameters.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DynamicIndexList list;
    list.count = 7;
    const uint16_t count = load_dynamic_indexes(fuzz_file("params_index.txt", data, size), list);
    FUZZ_CHECK(count == list.count);
    FUZZ_CHECK(count <= kParameters);
    for (unsigned k = 0; k < count; ++k) FUZZ_CHECK(list.index[k] < kParameters);
    return 0;
}
