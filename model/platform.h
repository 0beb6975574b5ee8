// The clock and the floating-point mode: what start-up, the draw-table fill
// and the row loop need from the machine.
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
