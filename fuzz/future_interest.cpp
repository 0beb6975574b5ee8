// "fr_params.txt": an empty file is accepted and leaves the values as they
// were.
#include <cstring>

#include "fuzz/fuzz_file.h"
#include "simulation/scenario_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    float before[7];
    for (int i = 0; i < 7; ++i) FR[i] = before[i] = static_cast<float>(i) + 0.5f;
    const bool loaded = load_future_interest(fuzz_file("fr_params.txt", data, size));
    if (size == 0) {
        FUZZ_CHECK(loaded);
        FUZZ_CHECK(std::memcmp(before, FR, sizeof before) == 0);
    }
    return 0;
}
