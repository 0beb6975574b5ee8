// "wife_edu.txt": any 16-bit value is a valid entry, so the load itself
// (no crash, no out-of-bounds access) is what is checked.
#include "fuzz/fuzz_file.h"
#include "model/sample.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    load_wife_education(fuzz_file("wife_edu.txt", data, size));
    return 0;
}
