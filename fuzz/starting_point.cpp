// "params.txt": a good load gives every parameter a value.
#include "fuzz/fuzz_file.h"
#include "fuzz/parameter_vector.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* path = fuzz_file("params.txt", data, size);
    float a[kParameters];
    float b[kParameters];
    fill_with(a, kMarkerA);
    fill_with(b, kMarkerB);
    const bool loaded_a = load_starting_point(path, a);
    const bool loaded_b = load_starting_point(path, b);
    FUZZ_CHECK(loaded_a == loaded_b);
    if (!loaded_a) return 0;
    // Compared as bits, since a NaN would be unequal to itself even if both loads stored it. An
    // entry the loader skipped still holds two different markers and fails here.
    for (int i = 0; i < kParameters; ++i) FUZZ_CHECK(bits_of(a[i]) == bits_of(b[i]));
    return 0;
}
