#include "model/parameters.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "model/line_reader.h"

namespace {

// Each line an index and its value, one line per parameter.
constexpr LineFile kStartingPointFile{
    .open_failure = "failed to open starting point file %s\n",
    .lines = kParameters,
    .columns = 2,
    .fields = "df",
    .line_numbers_as_int = true,
};

// A count line, then that many indices; the longest such file has a line
// per parameter after the count.
constexpr LineFile kDynamicIndexFile{
    .open_failure = "failed to open dynamic index file %s\n",
    .lines = kParameters + 1,
    .columns = 1,
    .blank_before_break = false,
};

// A count line, then one value per dynamic parameter; the count of lines is
// set by the index list.
constexpr LineFile dynamic_starting_point_file(unsigned values) {
    return {
        .open_failure = "failed to open starting point file %s\n",
        .lines = values + 1,
        .columns = 1,
        .fields = "f",
        .line_numbers_as_int = true,
    };
}

// The count line is read as a float and truncated toward zero; a value that
// is not a number counts as 0, one beyond the range of long as its bound.
long whole_part(float value) {
    if (std::isnan(value)) return 0;
    if (value <= -9.2e18f) return std::numeric_limits<long>::min();
    if (value >= 9.2e18f) return std::numeric_limits<long>::max();
    return static_cast<long>(value);
}

}  // namespace

bool load_starting_point(const char* file_name, float parameter_vector[kParameters]) {
    bool given[kParameters] = {};
    long index_text = 0;
    float value;
    const auto scan = [&](const char* text, unsigned) {
        return std::sscanf(text, "%ld%f", &index_text, &value);
    };
    const auto keep = [&](const LineReader& in, unsigned l) {
        if (!in.in_range(index_text, 0, 65535, l, 1)) return LineOutcome::failed;
        const unsigned short index = static_cast<unsigned short>(index_text);
        if (index >= kParameters) {
            std::printf("line[%hu]: invalid param index: %hu\n", static_cast<unsigned short>(l),
                        index);
            return LineOutcome::failed;
        }
        parameter_vector[index] = value;
        given[index] = true;
        return LineOutcome::more;
    };
    if (!read_line_file(file_name, kStartingPointFile, scan, keep)) return false;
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
    unsigned limit = kParameters;
    uint16_t stored[kParameters];
    long text_value = 0;
    const auto scan = [&](const char* text, unsigned) {
        return std::sscanf(text, "%ld", &text_value);
    };
    const auto keep = [&](const LineReader& in, unsigned l) {
        if (!in.in_range(text_value, 0, 65535, l, 1)) return LineOutcome::failed;
        const unsigned short value = static_cast<unsigned short>(text_value);
        if (l == 0) {
            if (value > kParameters) {
                std::printf("too many (%hu) params in file %s, should be %hu\n", value, file_name,
                            static_cast<unsigned short>(kParameters));
                return LineOutcome::failed;
            }
            limit = value;
        } else {
            if (value >= kParameters) {
                std::printf("line[%hu]: invalid param index: %hu\n",
                            static_cast<unsigned short>(l), value);
                return LineOutcome::failed;
            }
            stored[l - 1] = value;
        }
        return l == limit ? LineOutcome::last : LineOutcome::more;
    };
    if (!read_line_file(file_name, kDynamicIndexFile, scan, keep)) return 0;
    for (unsigned k = 0; k < limit; ++k) list.index[k] = stored[k];
    list.count = static_cast<uint16_t>(limit);
    return list.count;
}

bool load_dynamic_starting_point(const char* file_name, const DynamicIndexList& list,
                                 float parameter_vector[kParameters]) {
    const unsigned expected = list.count > 0 ? list.count : kParameters;
    float value;
    const auto scan = [&](const char* text, unsigned) { return std::sscanf(text, "%f", &value); };
    const auto keep = [&](const LineReader& in, unsigned l) {
        if (l == 0) {
            // The count is an unsigned 16-bit number.
            const long whole = whole_part(value);
            if (!in.in_range(whole, 0, 65535, l, 1)) return LineOutcome::failed;
            const uint16_t count = static_cast<uint16_t>(whole);
            if (count != expected) {
                std::printf("wrong number of params in file %s is %hu, should be %hu\n", file_name,
                            count, static_cast<unsigned short>(expected));
                return LineOutcome::failed;
            }
        } else if (list.count > 0) {
            parameter_vector[list.index[l - 1]] = value;
        } else {
            parameter_vector[l - 1] = value;
        }
        return LineOutcome::more;
    };
    return read_line_file(file_name, dynamic_starting_point_file(expected), scan, keep);
}
