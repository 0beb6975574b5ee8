#include "model/parameters.h"

#include <cmath>
#include <cstdio>

#include "model/line_reader.h"

bool load_starting_point(const char* file_name, float parameter_vector[kParameters]) {
    LineReader in;
    if (!in.open(file_name, "failed to open starting point file %s\n")) return false;
    bool given[kParameters] = {};
    for (unsigned l = 0; l < kParameters; ++l) {
        if (!in.read(l, true)) return false;
        unsigned short index;
        float value;
        const int n = std::sscanf(in.line_buffer, "%hu%f", &index, &value);
        if (n != 2) {
            in.wrong_format(n, l);
            return false;
        }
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
        unsigned short value;
        const int n = std::sscanf(in.line_buffer, "%hu", &value);
        if (n != 1) {
            in.wrong_format(n, l, false);
            return 0;
        }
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

// The count line is read as a float and truncated toward zero to a 32-bit
// integer, then taken as an unsigned 16-bit number; a value that is not a
// number or lies outside the 32-bit range counts as 0.
uint16_t count_of(float value) {
    if (!(value >= -2147483648.0f && value < 2147483648.0f)) return 0;
    return static_cast<uint16_t>(static_cast<int32_t>(value));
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
            const uint16_t count = count_of(value);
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
