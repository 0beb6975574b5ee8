/*
 * Compares the simulated choices, wages and rents with the observed sample and prints the tables
 * to stdout. While a row runs, the record steps write only to that row's own log, so rows can run
 * on different workers without a lock; fit_row_begin has to reset the log first. After the row
 * loop fit_clear empties the shared accumulators, fit_merge_row adds the logs one row after
 * another, and fit_report prints the result. The observed side is not kept: fit_report rebuilds it
 * from the sample arrays at each call.
 */
#include "model/fit_report.h"

#include <cstdio>
#include <cstring>

#include "model/sample.h"

namespace {

// Guards indexing by region. The value -1, which fit_report uses for "no region", fails the test
// and so is recorded nowhere.
bool is_region(int r) { return r >= 0 && r < kRegions; }

// The record steps take a chosen alternative 0..62; anything else (no
// alternative chosen) is recorded nowhere.
bool is_choice(int j) { return j >= 0 && j < kAlternatives; }

// Periods of person p that the observed arrays hold.
int observed_periods(int p) {
    // The cap keeps t inside the kObservedPeriods columns of ObservedDistribution. For a person
    // with more periods, the last observed period is kObservedPeriods - 1.
    const int n = PERIODS_arr[p];
    return n < kObservedPeriods ? n : kObservedPeriods;
}

// Adds one value at three levels: type block and region, region over the blocks, and the total.
// The avg row reads the two upper levels directly instead of adding up the cells, so its float
// rounding depends on the order of the calls.
void record(LastPeriodTable& table, int b, int r, float x) {
    table.sum[b][r] += x;
    table.count[b][r] += 1;
    table.region_sum[r] += x;
    table.region_count[r] += 1;
    table.total += x;
    table.total_count += 1;
}

// Every quotient of the report is formed in single precision and printed
// widened to double.
double quotient(float numerator, uint64_t denominator) {
    // The callers test for a zero count first and print dashes, since 0/0 would give a NaN. The
    // count is rounded to float as well, which is exact up to 2^24.
    return static_cast<double>(numerator / static_cast<float>(denominator));
}

double share(uint64_t a, uint64_t n) { return quotient(static_cast<float>(a), n); }

// Observed figures of one last-period table: one value per person.
struct ObservedMeans {
    float sum[kRegions] = {};
    uint64_t count[kRegions] = {};

    // r is used as an index unchecked, so callers pass it through is_region first.
    void add(int r, float x) {
        sum[r] += x;
        count[r] += 1;
    }
};

// Observed distribution over N categories by period.
template <int N>
struct ObservedDistribution {
    // add raises n[t] and one a[c][t] together or neither, so n[t] is the sum of its column and
    // the printed shares of a period add up to 1 apart from rounding.
    uint64_t n[kObservedPeriods] = {};
    uint64_t a[N][kObservedPeriods] = {};

    // Only the category is checked; t must already be below kObservedPeriods, which
    // observed_periods ensures.
    void add(int category, int t) {
        if (category < 0 || category >= N) return;  // no table cell
        n[t] += 1;
        a[category][t] += 1;
    }
};

constexpr const char* kDash64 =
    "----------------------------------------------------------------\n";
constexpr const char* kDash124 =
    "------------------------------------------------------------------------------------------"
    "----------------------------------\n";
constexpr const char* kDash125 =
    "------------------------------------------------------------------------------------------"
    "-----------------------------------\n";
constexpr const char* kDash132 =
    "------------------------------------------------------------------------------------------"
    "------------------------------------------\n";
// Starts with a newline because the avg row of the last-period tables ends in a tab. After rows
// that end their own line it leaves a blank line.
constexpr const char* kSeparator132 =
    "\n---------------------------------------------------------------------------------------"
    "---------------------------------------------\n";
// The placeholders carry the separator that the number would have had, a tab or, for the average,
// the newline that ends the row.
constexpr const char* kEmpty8 = "--------\t";
constexpr const char* kEmpty9 = "---------\t";
constexpr const char* kEmptyAverage = "--------\n";

// One row of a distribution table: label, count n, then the share of each
// of the N categories (cell(c) gives its count).
template <int N, typename Cell>
void print_share_row(int label, uint64_t n, Cell cell) {
    std::printf("%hu\t%lu\t", static_cast<unsigned short>(label), static_cast<unsigned long>(n));
    for (int c = 0; c < N; ++c) {
        // An empty row still prints N cells, so the columns stay aligned and no share is divided
        // by zero.
        if (n == 0)
            std::printf("%s", kEmpty8);
        else
            std::printf("%f\t", share(cell(c), n));
    }
    std::printf("\n");
}

template <int N>
void print_simulated_rows(const PeriodDistribution<N>& d, int rows) {
    for (int t = 0; t < rows; ++t)
        print_share_row<N>(t, d.count[t], [&](int c) { return d.cell[c][t]; });
}

template <int N>
void print_observed_rows(const ObservedDistribution<N>& d) {
    for (int t = 0; t < kObservedPeriods; ++t)
        print_share_row<N>(t, d.n[t], [&](int c) { return d.a[c][t]; });
}

// The real_ formats apply to the observed row only; the simulated rows print three decimals in
// every table, the rent table included.
struct LastPeriodLayout {
    const char* title;
    const char* empty_cell;  // type-block and avg rows
    const char* real_cell;
    const char* real_average;
};

// Seven region means of one row followed by the row average over the regions
// that have records.
void print_mean_row(const float* sum, const uint64_t* count, const char* cell_format,
                    const char* empty_cell, const char* average_format) {
    // The average is pooled, not a mean of the region means: sums 10 and 60 with counts 1 and 3
    // give 70 / 4 = 17.5, while the region means 10 and 20 would average to 15.
    float s = 0.0f;
    uint64_t n = 0;
    for (int r = 0; r < kRegions; ++r) {
        if (count[r] == 0) {
            std::printf("%s", empty_cell);
            continue;
        }
        std::printf(cell_format, quotient(sum[r], count[r]));
        s += sum[r];
        n += count[r];
    }
    if (n == 0)
        std::printf("%s", kEmptyAverage);
    else
        std::printf(average_format, quotient(s, n));
}

void print_last_period_table(const LastPeriodLayout& layout, const LastPeriodTable& sim,
                             const ObservedMeans& real) {
    std::printf("%s", layout.title);
    std::printf("%s", kDash132);
    std::printf(
        " ty |      1       |       2       |       3       |       4       |       5       |  "
        "     6       |       7       |    average    |\n");
    std::printf("%s", kDash132);
    for (int b = 0; b < 3; ++b) {
        std::printf("%hu\t", static_cast<unsigned short>(b));
        print_mean_row(sim.sum[b], sim.count[b], "%.3f\t", layout.empty_cell, "%.3f\n");
    }
    std::printf("%s", kDash132);
    std::printf("avg\t");
    for (int r = 0; r < kRegions; ++r) {
        if (sim.region_count[r] == 0)
            std::printf("%s", layout.empty_cell);
        else
            std::printf("%.3f\t", quotient(sim.region_sum[r], sim.region_count[r]));
    }
    // The total ends in a tab, unlike the average of the type-block rows; the separator below ends
    // the line.
    if (sim.total_count == 0)
        std::printf("%s", layout.empty_cell);
    else
        std::printf("%.3f\t", quotient(sim.total, sim.total_count));
    std::printf("%s", kSeparator132);
    std::printf("real\t");
    // Empty cells of the observed row use the eight-dash mark whatever layout.empty_cell is.
    print_mean_row(real.sum, real.count, layout.real_cell, kEmpty8, layout.real_average);
}

constexpr const char* kRegionHeader =
    "      1       |      2        |      3        |       4        |      5       |       6 "
    "     |      7      |\n";

}  // namespace

// Resets the log for a new run of the row, which matters because the same logs serve every
// evaluation. With a filter_flag other than 1 the log stays uncounted: the record steps return at
// once and fit_merge_row skips the row.
void fit_row_begin(FitRowLog& log, int filter_flag) {
    std::memset(&log, 0, sizeof log);
    log.counted = filter_flag == 1;
}

void fit_record_period(FitRowLog& log, int t, int j) {
    // t and j are checked before they are decoded, since both end up as array indexes.
    if (!log.counted || t < 0 || t >= kMaxPeriods || !is_choice(j)) return;
    const int q = code_quotient(j);
    const int k = code_housing(j);
    const int occupation = occupation_of_quotient(q);
    log.period_count[t] += 1;
    log.occupation[occupation][t] += 1;
    log.housing[k][t] += 1;
    // Work regions are counted for white-collar choices only, so work_count, not period_count, is
    // the denominator of the work table.
    if (occupation == WHITE) {
        const int w = white_work_region(q);
        log.work_count[t] += 1;
        log.work[w][t] += 1;
        // These two have no period index: they pool the periods, and each housing region k is the
        // denominator of its own row of work regions.
        log.house_work_count[k] += 1;
        log.house_work_cell[k][w] += 1;
    }
}

void fit_record_last_period(FitRowLog& log, int row, int t, int j, float rent, float wage) {
    // The n_last test keeps the append at the end inside log.last, which takes at most
    // kMaxForwardDraws records.
    if (!log.counted || log.n_last >= kMaxForwardDraws || !is_choice(j)) return;
    const int q = code_quotient(j);
    const int k = code_housing(j);
    // Starts as "nothing recorded": rent region -1 and wage kind 0 are the values that
    // fit_merge_row skips.
    LastPeriodRecord rec{-1, 0, 0, 0.0f, 0.0f};

    bool rent_recorded = true;
    // In likelihood builds a simulated rent counts only where the person's housing region is
    // observed in that period; other builds record it for every valid choice.
    if constexpr (cfg.with_likelihood)
        rent_recorded = t >= 0 && t < kObservedPeriods && live_arr[row][t] >= 0;
    if (rent_recorded) {
        rec.rent_region = static_cast<int8_t>(k);
        // Rent and wage are brought from a period to a month here, while fit_report takes the
        // observed figures as they stand.
        rec.rent = rent / kMonthsPerPeriod;
    }

    // Persons for whom this test is true add no simulated wage, but their rent may still be
    // recorded.
    if (!is_wage_period_person(row % kPersons)) {
        if (q >= 2) {
            rec.wage_kind = 1;
            rec.wage_region = static_cast<int8_t>(white_work_region(q));
            rec.wage = wage / kMonthsPerPeriod;
        } else if (q == 1) {
            // Kind 2 is a blue-collar wage. It is booked under the housing region k, as the
            // observed side does when it falls back on the region lived in.
            rec.wage_kind = 2;
            rec.wage_region = static_cast<int8_t>(k);
            rec.wage = wage / kMonthsPerPeriod;
        }
    }

    // A record with neither rent nor wage is dropped, so n_last can be smaller than the number of
    // calls.
    if (rec.rent_region >= 0 || rec.wage_kind != 0) log.last[log.n_last++] = rec;
}

// Has to run before the first merge of each evaluation, or the sums of the previous one would be
// carried over.
void fit_clear(FitAccumulators& acc) { std::memset(&acc, 0, sizeof acc); }

void fit_merge_row(FitAccumulators& acc, int row, const FitRowLog& log) {
    if (!log.counted || row < 0 || row >= kRows) return;
    for (int t = 0; t < kMaxPeriods; ++t) {
        // Occupation and housing share one denominator, because fit_record_period files each
        // counted period under both.
        acc.sim_occupation.count[t] += log.period_count[t];
        acc.sim_housing.count[t] += log.period_count[t];
        acc.sim_work.count[t] += log.work_count[t];
        for (int o = 0; o < 3; ++o) acc.sim_occupation.cell[o][t] += log.occupation[o][t];
        for (int r = 0; r < kRegions; ++r) {
            acc.sim_housing.cell[r][t] += log.housing[r][t];
            acc.sim_work.cell[r][t] += log.work[r][t];
        }
    }
    for (int k = 0; k < kRegions; ++k) {
        acc.house_work_count[k] += log.house_work_count[k];
        for (int w = 0; w < kRegions; ++w) acc.house_work_cell[k][w] += log.house_work_cell[k][w];
    }

    // The float sums are formed record by record in draw order, as a
    // sequential run forms them.
    const int b = row / kPersons;
    for (int d = 0; d < log.n_last; ++d) {
        const LastPeriodRecord& rec = log.last[d];
        // One record can feed two tables, rent and one of the wages, but never both wage tables,
        // as it holds a single wage_kind.
        if (rec.rent_region >= 0) record(acc.rent_table, b, rec.rent_region, rec.rent);
        if (rec.wage_kind == 1) record(acc.white_wage_table, b, rec.wage_region, rec.wage);
        if (rec.wage_kind == 2) record(acc.blue_wage_table, b, rec.wage_region, rec.wage);
    }
}

void fit_report(const FitAccumulators& acc, const float type_probability[3], int sim_table_rows) {
    // The clamp keeps the printed rows within the kMaxPeriods periods that fit_merge_row fills.
    if (sim_table_rows < 0) sim_table_rows = 0;
    if (sim_table_rows > kMaxPeriods) sim_table_rows = kMaxPeriods;

    // Observed figures, one pass over the persons (type block 0).
    ObservedDistribution<3> occupation;
    ObservedDistribution<kRegions> housing;
    ObservedDistribution<kRegions> work;
    ObservedMeans white_wage;
    ObservedMeans blue_wage;
    ObservedMeans rent;
    for (int p = 0; p < kPersons; ++p) {
        const int periods = observed_periods(p);
        for (int t = 0; t < periods; ++t) {
            const int o = occupation_arr[p][t];
            if (o >= 0) occupation.add(o, t);
            if (live_arr[p][t] >= 0) housing.add(live_arr[p][t], t);
            // The same condition as on the simulated side: a work region counts only in a
            // white-collar period.
            if (work_arr[p][t] >= 0 && o == WHITE) work.add(work_arr[p][t], t);
        }
        if (periods == 0) continue;  // no last observed period

        const int last = periods - 1;
        const int j = sample_arr[p][last];
        const int o = occupation_arr[p][last];
        const int h = live_arr[p][last];
        const int w = work_arr[p][last];
        const float wage = WAGE_arr[p];

        // A missing last alternative (negative j) falls through to the
        // occupation test of the same period.
        int region = -1;
        if (j > 13 && wage > 0.0f)
            region = white_work_region(code_quotient(j));
        else if (o == WHITE && w != -1 && wage > 0.0f)
            region = w;
        if (is_region(region)) white_wage.add(region, wage);

        region = -1;
        // Alternatives 7 to 13 are the blue-collar ones, one per region: j = 9 gives region 2.
        if (j >= 7 && j <= 13 && wage > 0.0f)
            region = j - 7;
        else if (o == BLUE && h != -1 && wage > 0.0f)
            region = h;
        if (is_region(region)) blue_wage.add(region, wage);

        // The observed rent takes only persons with D_MORT_arr equal to 0 and a positive amount,
        // so a zero does not pull the mean down.
        if (h >= 0 && D_MORT_arr[p] == 0 && RENT_MORT_arr[p] > 0 && is_region(h))
            rent.add(h, static_cast<float>(RENT_MORT_arr[p]));
    }

    // The shares by their index, as init_parameters formed them: the
    // likelihood weights block 0 by [0], block 1 by [2] and block 2 by [1].
    std::printf("\ntype 0 probability = %f\t", static_cast<double>(type_probability[0]));
    std::printf("type 1 probability = %f\t", static_cast<double>(type_probability[1]));
    std::printf("type 2 probability = %f\t", static_cast<double>(type_probability[2]));

    std::printf("\n\noccupation distribution:\n\n");
    std::printf("%s", kDash64);
    std::printf(" T |   count   |     UE      |      WHITE     |       BLUE     |\n");
    std::printf("%s", kDash64);
    // Only the simulated rows follow sim_table_rows; the observed rows below are always
    // kObservedPeriods long.
    print_simulated_rows(acc.sim_occupation, sim_table_rows);
    std::printf("\n----------------------------------------------------------\n");
    print_observed_rows(occupation);

    const LastPeriodLayout white_layout{"\n\naverage white wage in last period:\n\n", kEmpty8,
                                        "%.3f\t", "%.3f\n"};
    const LastPeriodLayout blue_layout{"\n\naverage blue wage in last period:\n\n", kEmpty8,
                                       "%.3f\t", "%.3f\n"};
    const LastPeriodLayout rent_layout{"\n\naverage rent in last period:\n\n", kEmpty9, "%.4f\t",
                                       "%.4f\n"};
    print_last_period_table(white_layout, acc.white_wage_table, white_wage);
    print_last_period_table(blue_layout, acc.blue_wage_table, blue_wage);
    print_last_period_table(rent_layout, acc.rent_table, rent);

    std::printf("\n\nhousing region distribution (all types):\n\n");
    std::printf("%s", kDash125);
    std::printf(" T |   count    |%s", kRegionHeader);
    std::printf("%s", kDash125);
    print_simulated_rows(acc.sim_housing, sim_table_rows);
    std::printf("%s", kSeparator132);
    print_observed_rows(housing);

    std::printf("\n\nwork region distribution (all types):\n\n");
    std::printf("%s", kDash125);
    std::printf(" T |   count    |%s", kRegionHeader);
    std::printf("%s", kDash125);
    print_simulated_rows(acc.sim_work, sim_table_rows);
    std::printf("%s", kSeparator132);
    print_observed_rows(work);

    std::printf("\n\nhouse-work region distribution (all types):\n\n");
    std::printf("%s", kDash124);
    std::printf(" rg |   count   |%s", kRegionHeader);
    std::printf("%s", kDash124);
    // Labels run from 1 here, to match the region numbers of the header, whereas the period tables
    // count from 0. These shares are fractions of 1; the reference rows below are percentages.
    for (int k = 0; k < kRegions; ++k)
        print_share_row<kRegions>(k + 1, acc.house_work_count[k],
                                  [&](int w) { return acc.house_work_cell[k][w]; });
    std::printf("%s", kSeparator132);

    // Reference split of work regions by housing region, in percent; not
    // computed from the sample.
    std::printf("%hu\t-----\t57.63000\t3.390000\t38.98000\t0.000000\t0.000000\t0.000000\t0.000000\n",
                static_cast<unsigned short>(1));
    std::printf("%hu\t-----\t47.47000\t30.30000\t14.14000\t8.080000\t0.000000\t0.000000\t0.000000\n",
                static_cast<unsigned short>(2));
    std::printf("%hu\t-----\t25.96000\t5.140000\t58.10000\t4.110000\t3.340000\t0.510000\t2.830000\n",
                static_cast<unsigned short>(3));
    std::printf("%hu\t-----\t0.000000\t0.000000\t0.000000\t90.58000\t9.420000\t0.000000\t0.000000\n",
                static_cast<unsigned short>(4));
    std::printf("%hu\t-----\t0.000000\t1.310000\t3.270000\t32.03000\t63.40000\t0.000000\t0.000000\n",
                static_cast<unsigned short>(5));
    std::printf("%hu\t-----\t1.880000\t0.000000\t9.380000\t0.000000\t0.000000\t88.75000\t0.000000\n",
                static_cast<unsigned short>(6));
    std::printf("%hu\t-----\t0.000000\t0.000000\t0.000000\t0.000000\t0.000000\t0.000000\t100.0000\n",
                static_cast<unsigned short>(7));
}
