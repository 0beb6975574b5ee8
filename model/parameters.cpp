#include "model/parameters.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "model/line_reader.h"

bool load_starting_point(const char* file_name, float parameter_vector[kParameters]) {
    LineReader in;
    if (!in.open(file_name, "failed to open starting point file %s\n")) return false;
    bool given[kParameters] = {};
    for (unsigned l = 0; l < kParameters; ++l) {
        if (!in.read(l, true)) return false;
        long index_text = 0;
        float value;
        const int n = std::sscanf(in.line_buffer, "%ld%f", &index_text, &value);
        if (n != 2) {
            in.wrong_format(n, l);
            return false;
        }
        if (!in.in_range(index_text, 0, 65535, l, 1)) return false;
        const unsigned short index = static_cast<unsigned short>(index_text);
        if (index >= kParameters) {
            std::printf("line[%hu]: invalid param index: %hu\n", static_cast<unsigned short>(l),
                        index);
            return false;
        }
        parameter_vector[index] = value;
        given[index] = true;
    }
    // Repeated indices leave some parameter without a value: the file is
    // incomplete.
    for (unsigned i = 0; i < kParameters; ++i) {
        if (!given[i]) {
            std::printf("no value for param index %hu in file %s\n", static_cast<unsigned short>(i),
                        file_name);
            return false;
        }
    }
    return true;
}

uint16_t load_dynamic_indexes(const char* file_name, DynamicIndexList& list) {
    list.count = 0;
    LineReader in;
    if (!in.open(file_name, "failed to open dynamic index file %s\n")) return 0;
    unsigned limit = kParameters;
    uint16_t stored[kParameters];
    for (unsigned l = 0; l <= limit; ++l) {
        if (!in.read(l)) return 0;
        long text_value = 0;
        const int n = std::sscanf(in.line_buffer, "%ld", &text_value);
        if (n != 1) {
            in.wrong_format(n, l, false);
            return 0;
        }
        if (!in.in_range(text_value, 0, 65535, l, 1)) return 0;
        const unsigned short value = static_cast<unsigned short>(text_value);
        if (l == 0) {
            if (value > kParameters) {
                std::printf("too many (%hu) params in file %s, should be %hu\n", value, file_name,
                            static_cast<unsigned short>(kParameters));
                return 0;
            }
            limit = value;
        } else {
            if (value >= kParameters) {
                std::printf("line[%hu]: invalid param index: %hu\n",
                            static_cast<unsigned short>(l), value);
                return 0;
            }
            stored[l - 1] = value;
        }
    }
    for (unsigned k = 0; k < limit; ++k) list.index[k] = stored[k];
    list.count = static_cast<uint16_t>(limit);
    return list.count;
}

namespace {

// The count line is read as a float and truncated toward zero; a value that
// is not a number counts as 0, one beyond the range of long as its bound.
long whole_part(float value) {
    if (std::isnan(value)) return 0;
    if (value <= -9.2e18f) return std::numeric_limits<long>::min();
    if (value >= 9.2e18f) return std::numeric_limits<long>::max();
    return static_cast<long>(value);
}

}  // namespace

bool load_dynamic_starting_point(const char* file_name, const DynamicIndexList& list,
                                 float parameter_vector[kParameters]) {
    const unsigned expected = list.count > 0 ? list.count : kParameters;
    LineReader in;
    if (!in.open(file_name, "failed to open starting point file %s\n")) return false;
    for (unsigned l = 0; l <= expected; ++l) {
        if (!in.read(l, true)) return false;
        float value;
        const int n = std::sscanf(in.line_buffer, "%f", &value);
        if (n != 1) {
            in.wrong_format(n, l);
            return false;
        }
        if (l == 0) {
            // The count is an unsigned 16-bit number.
            const long whole = whole_part(value);
            if (!in.in_range(whole, 0, 65535, l, 1)) return false;
            const uint16_t count = static_cast<uint16_t>(whole);
            if (count != expected) {
                std::printf("wrong number of params in file %s is %hu, should be %hu\n", file_name,
                            count, static_cast<unsigned short>(expected));
                return false;
            }
        } else if (list.count > 0) {
            parameter_vector[list.index[l - 1]] = value;
        } else {
            parameter_vector[l - 1] = value;
        }
    }
    return true;
}
