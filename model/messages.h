// Text that a row prints while it runs, kept with the row so that rows can
// run out of order and still print in row order.
//
// Every message text of the programs is interface text: scripts compare
// the outputs byte for byte, so the texts stay as they are, odd spelling and
// grammar included. Do not correct "erorr [...] reading file" and its two
// line formats (line_reader.cpp), "failed to open future intrest file"
// (scenario_files.cpp), "future interest paramsfrom file"
// (scenario_driver.cpp), "valid values is:4" and "between -100 to 100"
// (startup.cpp), "failed open output file" (the two estimation programs),
// "live contradict sample" and "existing invalid work rg" (likelihood.cpp)
// or the number-then-name of "moved state from %hu to %s" (forward.cpp).
// One text is shared: "failed to allocate the value table" (estimation.cpp)
// is also what a failed draw buffer prints.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

struct MessageBuffer {
    std::string text;

    void clear() { text.clear(); }

    __attribute__((format(printf, 2, 3))) void print(const char* format, ...) {
        char line[512];
        va_list args;
        va_start(args, format);
        const int n = std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        if (n > 0) text.append(line, static_cast<size_t>(n) < sizeof line ? n : sizeof line - 1);
    }
};
