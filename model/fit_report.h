// Model-fit report: the simulated distributions collected while the rows are
// simulated, and the report that sets them beside the observed sample.
//
// Rows may be simulated out of order (one worker per row); each row's record
// steps therefore write into the row's own FitRowLog, and fit_merge_row folds
// the logs into FitAccumulators in row order. Counts are integers, so their
// order does not matter; the single-precision sums are replayed record by
// record in the order of the simulation, so every sum is formed exactly as a
// sequential run forms it.
#pragma once

#include <cstdint>

#include "model/config.h"
#include "model/vocabulary.h"

template <int N>
struct PeriodDistribution {
    uint64_t count[kMaxPeriods];
    uint64_t cell[N][kMaxPeriods];
};

struct LastPeriodTable {
    float sum[3][7];
    uint64_t count[3][7];
    float region_sum[7];
    uint64_t region_count[7];
    float total;
    uint64_t total_count;
};

struct FitAccumulators {
    PeriodDistribution<3> sim_occupation;  // cell index: 0 UE, 1 WHITE, 2 BLUE
    PeriodDistribution<7> sim_housing;
    PeriodDistribution<7> sim_work;        // WHITE periods only
    uint64_t house_work_count[7];          // [housing region]
    uint64_t house_work_cell[7][7];        // [housing region][work region]
    LastPeriodTable white_wage_table;      // region = work region
    LastPeriodTable blue_wage_table;       // region = housing region
    LastPeriodTable rent_table;            // region = housing region
};

// One last-period record of one draw, kept for the ordered merge.
struct LastPeriodRecord {
    int8_t rent_region;  // -1: no rent recorded
    int8_t wage_kind;    // 0 none, 1 WHITE (white_wage_table), 2 BLUE
    int8_t wage_region;
    float rent;          // monthly amount (already divided by 6)
    float wage;          // monthly amount (already divided by 6)
};

// What one row's record steps add.
struct FitRowLog {
    bool counted;  // filter_flag of the row was 1 (nothing recorded otherwise)
    uint32_t period_count[kMaxPeriods];
    uint32_t occupation[3][kMaxPeriods];
    uint32_t housing[7][kMaxPeriods];
    uint32_t work_count[kMaxPeriods];
    uint32_t work[7][kMaxPeriods];
    uint32_t house_work_count[7];
    uint32_t house_work_cell[7][7];
    int n_last;  // number of entries of `last` in use, in draw order
    LastPeriodRecord last[kMaxForwardDraws];
};

// Clears the log at the start of a row; filter_flag is the row's flag.
void fit_row_begin(FitRowLog& log, int filter_flag);

// Record steps, called by the choice step for every simulated period t of
// every draw (j: the chosen choice code 0..62).
void fit_record_period(FitRowLog& log, int t, int j);

// Called right after fit_record_period in the last simulated period of a draw;
// rent and wage are per-period amounts (the wage is ignored for UE).
void fit_record_last_period(FitRowLog& log, int row, int t, int j, float rent, float wage);

void fit_clear(FitAccumulators& acc);
void fit_merge_row(FitAccumulators& acc, int row, const FitRowLog& log);

// Prints the report on standard output. type_probability: the three type
// shares as Transforms holds them, each printed by its index ("type k
// probability"); sim_table_rows is 13 or 20.
void fit_report(const FitAccumulators& acc, const float type_probability[3], int sim_table_rows);
