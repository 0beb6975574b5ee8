// Shared by the fuzz targets: each input becomes the content of a real file
// in a private folder, and the loader under test reads that file as it would
// in a run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Writes the input to <private folder>/file_name and returns its path. The
// first call creates the folder (removed at exit) and sends standard output,
// where the loaders print their messages, to /dev/null; set FUZZ_SHOW_OUTPUT=1
// to see them when replaying an input.
const char* fuzz_file(const char* file_name, const uint8_t* data, size_t size);

// A broken invariant is a finding: name it and abort, so that libFuzzer
// keeps the input.
#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "invariant broken: %s (%s:%d)\n", #condition, __FILE__,       \
                         __LINE__);                                                            \
            std::abort();                                                                      \
        }                                                                                      \
    } while (0)
