/*
 * Loads the policy programs' two extra inputs through read_line_file, handing it a file
 * description, a scan callback that converts one line and returns sscanf's field count, and a keep
 * callback that checks or stores the result.
 */
#include "simulation/scenario_files.h"

#include <cstdio>

#include "model/line_reader.h"
#include "model/sample.h"

float FR[7];

namespace {

constexpr LineFile kIndividualFilterFile{
    .open_failure = "failed to open individual filter file %s\n",
    .lines = kRows,
    .columns = 1,
};

// One line; a file that ends before it (or cannot be read) is accepted.
constexpr LineFile kFutureInterestFile{
    .open_failure = "failed to open future intrest file %s\n",
    .lines = 1,
    .columns = 7,
    .fields = "fffffff",
    .numbered_offending_line = false,
    .may_end_early = true,
};

}  // namespace

bool load_individual_filter(const char* file_name) {
    long value = 0;
    const auto scan = [&](const char* text, unsigned) {
        return std::sscanf(text, "%ld", &value);
    };
    const auto keep = [&](const LineReader& in, unsigned l) {
        // Must precede the 16-bit cast: 65537 would wrap to 1 and pass the 0/1 test below.
        if (!in.in_range(value, 0, 65535, l, 1)) return LineOutcome::failed;
        IND_FILTER_arr[l] = static_cast<uint16_t>(value);
        // The entry is already stored, so callers cannot rely on the array's contents after a
        // false return.
        if (IND_FILTER_arr[l] != 0 && IND_FILTER_arr[l] != 1) {
            std::printf("line[%hu]: expected values for filter are 0/1 only (%hu)\n",
                        static_cast<unsigned short>(l), IND_FILTER_arr[l]);
            return LineOutcome::failed;
        }
        return LineOutcome::more;
    };
    return read_line_file(file_name, kIndividualFilterFile, scan, keep);
}

bool load_future_interest(const char* file_name) {
    const auto scan = [](const char* text, unsigned) {
        // Converts straight into FR, so a line of six values changes FR[0] to FR[5] before its
        // count is judged.
        return std::sscanf(text, "%f%f%f%f%f%f%f", &FR[0], &FR[1], &FR[2], &FR[3], &FR[4], &FR[5],
                           &FR[6]);
    };
    const auto keep = [](const LineReader&, unsigned) { return LineOutcome::more; };
    return read_line_file(file_name, kFutureInterestFile, scan, keep);
}
