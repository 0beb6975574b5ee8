#include "simulation/scenario_files.h"

#include <cstdio>

#include "model/line_reader.h"
#include "model/sample.h"

float FR[7];

bool load_individual_filter(const char* file_name) {
    LineReader in;
    if (!in.open(file_name, "failed to open individual filter file %s\n")) return false;
    for (unsigned l = 0; l < kRows; ++l) {
        if (!in.read(l)) return false;
        long value = 0;
        const int n = std::sscanf(in.line_buffer, "%ld", &value);
        if (n != 1) {
            in.wrong_format(n, l);
            return false;
        }
        if (!in.in_range(value, 0, 65535, l, 1)) return false;
        IND_FILTER_arr[l] = static_cast<uint16_t>(value);
        if (IND_FILTER_arr[l] != 0 && IND_FILTER_arr[l] != 1) {
            std::printf("line[%hu]: expected values for filter are 0/1 only (%hu)\n",
                        static_cast<unsigned short>(l), IND_FILTER_arr[l]);
            return false;
        }
    }
    return true;
}

bool load_future_interest(const char* file_name) {
    LineReader in;
    if (!in.open(file_name, "failed to open future intrest file %s\n")) return false;
    if (!in.read_or_end(0)) return false;
    if (in.ended) return true;
    const int n = std::sscanf(in.line_buffer, "%f%f%f%f%f%f%f", &FR[0], &FR[1], &FR[2], &FR[3],
                              &FR[4], &FR[5], &FR[6]);
    if (n != 7) {
        std::printf("wrong format in file %s number of columns: %d \n", file_name, n);
        std::printf("line: %s\n", in.line_buffer);
        return false;
    }
    return true;
}
