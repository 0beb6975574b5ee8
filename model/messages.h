// Text that a row prints while it runs, kept with the row so that rows can
// run out of order and still print in row order.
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
