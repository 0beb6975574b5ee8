#include "model/sample.h"

#include <cstdio>

#include "model/line_reader.h"

uint16_t M_arr[kRows];
uint16_t KIDS_arr[kRows];
uint16_t EXP_U_arr[kRows];
uint16_t SCHOOL_arr[kRows];
float WAGE_arr[kRows];
uint16_t AGE_arr[kRows];
uint16_t PERIODS_arr[kRows];
uint64_t RENT_MORT_arr[kRows];
uint16_t D_MORT_arr[kRows];
uint16_t REP1_arr[kRows];
uint16_t REP2_arr[kRows];
uint16_t REP3_arr[kRows];
uint16_t TYPE3_arr[kRows];
uint16_t TYPE2_arr[kRows];
uint16_t WIFE_EDU_arr[kRows];
uint16_t IND_FILTER_arr[kRows];

int16_t occupation_arr[kRows][kObservedPeriods];
int16_t live_arr[kRows][kObservedPeriods];
int16_t work_arr[kRows][kObservedPeriods];
int16_t sample_arr[kRows][kObservedPeriods];

namespace {

// A value that the model would use as an array index but that lies outside
// the array: rejected before the model runs.
void out_of_range(const LineReader& in, unsigned line, int column, long value) {
    std::printf("value out of range in file %s at line [%hu] column %d: %ld\n", in.name,
                static_cast<unsigned short>(line), column, value);
}

}  // namespace

bool load_individual_data(const char* file_name) {
    LineReader in;
    if (!in.open(file_name, "failed to open individual file %s\n")) return false;
    for (unsigned l = 0; l < kRows; ++l) {
        if (!in.read(l)) return false;
        static_assert(sizeof(unsigned long) == sizeof(uint64_t));
        const int n = std::sscanf(in.line_buffer, "%hu%hu%hu%hu%f%hu%hu%lu%hu%hu%hu%hu%hu%hu",
                                  &M_arr[l], &KIDS_arr[l], &EXP_U_arr[l], &SCHOOL_arr[l],
                                  &WAGE_arr[l], &AGE_arr[l], &PERIODS_arr[l],
                                  reinterpret_cast<unsigned long*>(&RENT_MORT_arr[l]),
                                  &D_MORT_arr[l], &REP1_arr[l], &REP2_arr[l], &REP3_arr[l],
                                  &TYPE3_arr[l], &TYPE2_arr[l]);
        if (n != 14) {
            in.wrong_format(n, l);
            std::printf(
                "format: M\tKIDS\tEXP_U\tSCHOOL\tWAGE\tAG\tPERIODS\tRENT_MO\tD_MO\tREP1\tREP2\tREP3\t"
                "TYPE3\tTYPE2\n");
            return false;
        }
        if (PERIODS_arr[l] > kObservedPeriods) {
            out_of_range(in, l, 7, PERIODS_arr[l]);
            return false;
        }
    }
    return true;
}

bool load_wife_education(const char* file_name) {
    LineReader in;
    if (!in.open(file_name, "failed to open wife education file %s\n")) return false;
    for (unsigned l = 0; l < kRows; ++l) {
        if (!in.read(l)) return false;
        const int n = std::sscanf(in.line_buffer, "%hu", &WIFE_EDU_arr[l]);
        if (n != 1) {
            in.wrong_format(n, l);
            std::printf("format: WIFE_EDU\n");
            return false;
        }
    }
    return true;
}

bool load_moments_data(const char* file_name) {
    LineReader in;
    if (!in.open(file_name, "failed to open moments file %s\n")) return false;
    for (unsigned l = 0; l < kRows; ++l) {
        if (!in.read(l)) return false;
        unsigned identifier;
        int16_t* o = occupation_arr[l];
        int16_t* h = live_arr[l];
        int16_t* w = work_arr[l];
        int16_t* s = sample_arr[l];
        const int n = std::sscanf(
            in.line_buffer,
            "%u%hd%hd%hd%hd%hd%hd%hd%hd%hd%hd%hd%hd%hd%hd%hd%hd%hd%hd%hd%hd%hd%hd%hd%hd%hd%hd"
            "%hd%hd%hd%hd%hd%hd%hd%hd%hd%hd%hd%hd%hd%hd%hd%hd%hd%hd%hd%hd%hd%hd%hd%hd%hd%hd",
            &identifier, &o[0], &h[0], &w[0], &s[0], &o[1], &h[1], &w[1], &s[1], &o[2], &h[2],
            &w[2], &s[2], &o[3], &h[3], &w[3], &s[3], &o[4], &h[4], &w[4], &s[4], &o[5], &h[5],
            &w[5], &s[5], &o[6], &h[6], &w[6], &s[6], &o[7], &h[7], &w[7], &s[7], &o[8], &h[8],
            &w[8], &s[8], &o[9], &h[9], &w[9], &s[9], &o[10], &h[10], &w[10], &s[10], &o[11],
            &h[11], &w[11], &s[11], &o[12], &h[12], &w[12], &s[12]);
        if (n != 53) {
            in.wrong_format(n, l);
            return false;
        }
        // The observed periods of the row index the model's tables: their
        // codes must lie in range or mark a missing entry.
        for (int t = 0; t < PERIODS_arr[l] && t < kObservedPeriods; ++t) {
            const int column = 2 + 4 * t;
            if (o[t] > 2) return out_of_range(in, l, column, o[t]), false;
            if (h[t] < -1 || h[t] > 6) return out_of_range(in, l, column + 1, h[t]), false;
            if (w[t] < -1 || w[t] > 6) return out_of_range(in, l, column + 2, w[t]), false;
            if (s[t] > 62) return out_of_range(in, l, column + 3, s[t]), false;
        }
    }
    return true;
}
