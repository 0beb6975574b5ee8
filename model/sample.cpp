/*
 * Defines the sample arrays and fills them from three text files, one line per row. Each loader
 * passes read_line_file a description of the file and two lambdas: scan converts the text and
 * returns the number of values converted, keep checks the ranges and stores the values. Storing
 * goes on column by column, so a failed load can leave the arrays partly filled. load_moments_data
 * reads PERIODS_arr, so load_individual_data has to succeed before it.
 */
#include "model/sample.h"

#include <cstdio>

#include "model/line_reader.h"

// Indexed by row; zero until a loader writes them, as static storage is.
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

// Values are parsed as long and compared with this limit before narrowing; a bare cast would turn
// 65536 into 0.
constexpr long kUnsigned16 = 65535;

// The 14 columns correspond to the 14 conversions in the scan lambda of load_individual_data, so
// the two have to change together.
constexpr LineFile kIndividualFile{
    .open_failure = "failed to open individual file %s\n",
    .lines = kRows,
    .columns = 14,
    .fields = "ddddfddu",  // WAGE is a float, RENT_MO unsigned
    .format_hint = "format: M\tKIDS\tEXP_U\tSCHOOL\tWAGE\tAG\tPERIODS\tRENT_MO\tD_MO\tREP1\tREP2\t"
                   "REP3\tTYPE3\tTYPE2\n",
};

constexpr LineFile kWifeEducationFile{
    .open_failure = "failed to open wife education file %s\n",
    .lines = kRows,
    .columns = 1,
    .format_hint = "format: WIFE_EDU\n",
};

// One identifier and four codes for each of 13 periods: 1 + 4 x 13 = 53. The history index
// therefore reaches 12, which kObservedPeriods must cover.
constexpr LineFile kMomentsFile{
    .open_failure = "failed to open moments file %s\n",
    .lines = kRows,
    .columns = 53,
};

}  // namespace

bool load_individual_data(const char* file_name) {
    // The 16-bit columns, by column number from 1; WAGE (5) and RENT_MO (8)
    // are read straight into their arrays.
    uint16_t* const narrow[14] = {M_arr,   KIDS_arr,   EXP_U_arr, SCHOOL_arr, nullptr,
                                  AGE_arr, PERIODS_arr, nullptr,  D_MORT_arr, REP1_arr,
                                  REP2_arr, REP3_arr,  TYPE3_arr, TYPE2_arr};
    // Every value is written when the line converts all 14.
    long v[14] = {};
    // sscanf writes WAGE and RENT_MO straight into row l, before keep has looked at the line; v[4]
    // and v[7] stay unused at 0.
    const auto scan = [&](const char* text, unsigned l) {
        // %lu stores an unsigned long, so the pointer cast below needs both types to have the same
        // size; where long has 32 bits the build stops here.
        static_assert(sizeof(unsigned long) == sizeof(uint64_t));
        return std::sscanf(text, "%ld%ld%ld%ld%f%ld%ld%lu%ld%ld%ld%ld%ld%ld", &v[0], &v[1],
                           &v[2], &v[3], &WAGE_arr[l], &v[5], &v[6],
                           reinterpret_cast<unsigned long*>(&RENT_MORT_arr[l]), &v[8], &v[9],
                           &v[10], &v[11], &v[12], &v[13]);
    };
    const auto keep = [&](const LineReader& in, unsigned l) {
        for (int c = 0; c < 14; ++c) {
            // The null entries are WAGE and RENT_MO, which scan has already stored and which get
            // no range check.
            if (narrow[c] == nullptr) continue;
            if (!in.in_range(v[c], 0, kUnsigned16, l, c + 1)) return LineOutcome::failed;
            narrow[c][l] = static_cast<uint16_t>(v[c]);
        }
        // PERIODS bounds loops over the history arrays, so a larger value would let them run past
        // the row's last entry.
        if (PERIODS_arr[l] > kObservedPeriods) {
            in.out_of_range(l, 7, PERIODS_arr[l]);
            return LineOutcome::failed;
        }
        return LineOutcome::more;
    };
    return read_line_file(file_name, kIndividualFile, scan, keep);
}

bool load_wife_education(const char* file_name) {
    long value = 0;
    const auto scan = [&](const char* text, unsigned) {
        return std::sscanf(text, "%ld", &value);
    };
    const auto keep = [&](const LineReader& in, unsigned l) {
        if (!in.in_range(value, 0, kUnsigned16, l, 1)) return LineOutcome::failed;
        WIFE_EDU_arr[l] = static_cast<uint16_t>(value);
        return LineOutcome::more;
    };
    return read_line_file(file_name, kWifeEducationFile, scan, keep);
}

bool load_moments_data(const char* file_name) {
    // v[0] is the identifier (unsigned 32-bit, not kept), then per period t
    // the occupation, housing region, work region and alternative (signed
    // 16-bit) in v[1 + 4t] .. v[4 + 4t].
    long v[53] = {};
    const auto scan = [&](const char* text, unsigned) {
        return std::sscanf(
            text,
            "%ld%ld%ld%ld%ld%ld%ld%ld%ld%ld%ld%ld%ld%ld%ld%ld%ld%ld%ld%ld%ld%ld%ld%ld%ld%ld%ld"
            "%ld%ld%ld%ld%ld%ld%ld%ld%ld%ld%ld%ld%ld%ld%ld%ld%ld%ld%ld%ld%ld%ld%ld%ld%ld%ld",
            &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11],
            &v[12], &v[13], &v[14], &v[15], &v[16], &v[17], &v[18], &v[19], &v[20], &v[21],
            &v[22], &v[23], &v[24], &v[25], &v[26], &v[27], &v[28], &v[29], &v[30], &v[31],
            &v[32], &v[33], &v[34], &v[35], &v[36], &v[37], &v[38], &v[39], &v[40], &v[41],
            &v[42], &v[43], &v[44], &v[45], &v[46], &v[47], &v[48], &v[49], &v[50], &v[51],
            &v[52]);
    };
    const auto keep = [&](const LineReader& in, unsigned l) {
        // The identifier is checked against the unsigned 32-bit range and then dropped; rows are
        // matched by line position alone.
        if (!in.in_range(v[0], 0, 4294967295L, l, 1)) return LineOutcome::failed;
        int16_t* const history[4] = {occupation_arr[l], live_arr[l], work_arr[l], sample_arr[l]};
        for (int c = 1; c < 53; ++c) {
            if (!in.in_range(v[c], -32768, 32767, l, c + 1)) return LineOutcome::failed;
            // The remainder picks the array and the quotient the period: c = 7 gives 6 % 4 = 2 and
            // 6 / 4 = 1, the work region of period 1.
            history[(c - 1) % 4][(c - 1) / 4] = static_cast<int16_t>(v[c]);
        }
        const int16_t* o = occupation_arr[l];
        const int16_t* h = live_arr[l];
        const int16_t* w = work_arr[l];
        const int16_t* s = sample_arr[l];
        // The observed periods of the row index the model's tables: their
        // codes must lie in range or mark a missing entry.
        for (int t = 0; t < PERIODS_arr[l] && t < kObservedPeriods; ++t) {
            // File column, counted from 1, of the period's occupation: t = 2 gives 10, which was
            // parsed into v[9].
            const int column = 2 + 4 * t;
            // Occupation and alternative have only an upper bound, so every negative code passes
            // as missing, whereas the two regions accept -1 as their only negative code. The comma
            // expression reports the value first and then yields the failed outcome.
            if (o[t] > BLUE) return in.out_of_range(l, column, o[t]), LineOutcome::failed;
            if (h[t] < -1 || h[t] > kRegions - 1)
                return in.out_of_range(l, column + 1, h[t]), LineOutcome::failed;
            if (w[t] < -1 || w[t] > kRegions - 1)
                return in.out_of_range(l, column + 2, w[t]), LineOutcome::failed;
            if (s[t] > kAlternatives - 1) return in.out_of_range(l, column + 3, s[t]), LineOutcome::failed;
        }
        return LineOutcome::more;
    };
    return read_line_file(file_name, kMomentsFile, scan, keep);
}
