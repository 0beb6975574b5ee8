/*
 * Wraps the system clock, the SSE control register and the SIGXFSZ disposition in small functions
 * that keep no state of their own.
 */
#include "model/platform.h"

#include <signal.h>
#include <sys/time.h>
#include <xmmintrin.h>

TimeOfDay time_of_day() {
    timeval tv;
    gettimeofday(&tv, nullptr);
    return {static_cast<int64_t>(tv.tv_sec), static_cast<int64_t>(tv.tv_usec)};
}

float elapsed_seconds(TimeOfDay start, TimeOfDay end) {
    const float seconds = static_cast<float>(end.seconds - start.seconds);
    // Negative when the microsecond part wraps: 1.9 s to 3.1 s gives 2 and -800000, hence 1.2.
    const float micro = static_cast<float>(end.microseconds - start.microseconds);
    return seconds + micro / 1000000.0f;
}

void set_floating_point_mode() {
    // MXCSR bit 15: flush to zero; bit 6: denormals are zero.
    _mm_setcsr(_mm_getcsr() | 0x8040u);
}

void ignore_file_size_signal() { signal(SIGXFSZ, SIG_IGN); }
