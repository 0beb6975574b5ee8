// The first-argument parameter file, read against three index lists: the
// empty one (every parameter, in order), all 154 in order, and a short
// unordered one as in the edge reference case. A good load writes exactly
// the listed parameters.
#include <array>

#include "fuzz/fuzz_file.h"
#include "fuzz/parameter_vector.h"

namespace {

DynamicIndexList make_list(const uint16_t* index, uint16_t count) {
    DynamicIndexList list;
    for (uint16_t k = 0; k < count; ++k) list.index[k] = index[k];
    list.count = count;
    return list;
}

std::array<DynamicIndexList, 3> index_lists() {
    static const uint16_t short_list[] = {76, 16, 96, 145, 66, 60, 109, 144, 151, 105,
                                          46, 94, 113, 107, 55, 19,  52,  149, 134, 39};
    uint16_t all[kParameters];
    for (uint16_t k = 0; k < kParameters; ++k) all[k] = k;
    return {DynamicIndexList{}, make_list(all, kParameters), make_list(short_list, 20)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::array<DynamicIndexList, 3> lists = index_lists();
    const char* path = fuzz_file("x.txt", data, size);
    for (const DynamicIndexList& list : lists) {
        float a[kParameters];
        float b[kParameters];
        fill_with(a, kMarkerA);
        fill_with(b, kMarkerB);
        const bool loaded_a = load_dynamic_starting_point(path, list, a);
        const bool loaded_b = load_dynamic_starting_point(path, list, b);
        FUZZ_CHECK(loaded_a == loaded_b);
        if (!loaded_a) continue;
        bool listed[kParameters] = {};
        if (list.count == 0)
            for (bool& entry : listed) entry = true;
        for (unsigned k = 0; k < list.count; ++k) listed[list.index[k]] = true;
        for (int i = 0; i < kParameters; ++i) {
            if (listed[i])
                FUZZ_CHECK(bits_of(a[i]) == bits_of(b[i]));
            else
                FUZZ_CHECK(bits_of(a[i]) == kMarkerA && bits_of(b[i]) == kMarkerB);
        }
    }
    return 0;
}
