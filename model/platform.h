// The clock, the floating-point mode and the file-size signal: what
// start-up, the draw-table fill and the row loop need from the machine.
#pragma once

#include <cstdint>

struct TimeOfDay {
    int64_t seconds;
    int64_t microseconds;
};

TimeOfDay time_of_day();

// The difference in seconds, formed in single precision.
float elapsed_seconds(TimeOfDay start, TimeOfDay end);

// Flush-to-zero and denormals-are-zero for the calling thread.
void set_floating_point_mode();

// Ignores SIGXFSZ for the whole process. A write beyond a file-size limit
// (ulimit -f) then fails with EFBIG, as on a full disk, and the program
// reports it and cuts its output file back, instead of being killed
// mid-line by the signal's default action.
void ignore_file_size_signal();
