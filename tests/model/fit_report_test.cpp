/*
 * Checks the text that the fit report prints and the sums that feed it. One group of tests writes
 * values straight into the accumulators or the global sample arrays, captures standard output and
 * compares whole lines, tabs included. The other group sends simulated draws through a FitRowLog,
 * from fit_row_begin through the recording calls to fit_merge_row, and then reads the accumulators
 * without printing. The sample arrays are global state shared by the tests, so the fixture clears
 * them before a test and restores them afterwards.
 */
#include "model/fit_report.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "model/sample.h"
#include "tests/test_support.h"

namespace {

class FitReportTest : public testing::Test {
protected:
    void SetUp() override {
        clear_sample_arrays();
        // The tests and fit_merge_row add to acc, so it has to start out cleared.
        fit_clear(acc);
    }

    // Returns the whole printed report as one string. The argument sets the length of the
    // simulated tables; a test that looks at a period beyond 12 must ask for more rows than the
    // default.
    std::string report(int sim_table_rows = 13) {
        testing::internal::CaptureStdout();
        fit_report(acc, type_probability, sim_table_rows);
        return testing::internal::GetCapturedStdout();
    }

    float type_probability[3] = {0.25f, 0.25f, 0.5f};

    // Has to be a member, not a local of SetUp, because the restore must wait until the test body
    // has finished.
    SampleArraysSnapshot sample_;  // restores what SetUp clears
    FitAccumulators acc;
};

// The first line starting with `prefix` after the first occurrence of
// `title`, including its line break; empty if there is none.
std::string line_after(const std::string& out, const std::string& title,
                       const std::string& prefix) {
    // Anchoring on the title matters because the tables share row labels such as "0\t" and
    // "avg\t". A table that lacks the wanted row yields a later table's row, if one has it.
    const size_t at = out.find(title);
    if (at == std::string::npos) return "";
    // The search starts on the title's last character, so a title that ends in a line break, or is
    // just "\n", can supply the break before the wanted line. Putting "\n" before the prefix keeps
    // "1\t" from matching inside "11\t".
    const size_t start = out.find("\n" + prefix, at + title.size() - 1);
    if (start == std::string::npos) return "";
    const size_t end = out.find('\n', start + 1);
    // The count end - start takes in the closing line break. If the last line has none, end is
    // npos and substr stops at the end of the text.
    return out.substr(start + 1, end - start);
}

std::string repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

const std::string kWhiteTitle = "average white wage in last period:";
const std::string kBlueTitle = "average blue wage in last period:";
const std::string kRentTitle = "average rent in last period:";
const std::string kOccupationTitle = "occupation distribution:";
const std::string kEmpty8 = "--------\t";
const std::string kEmpty9 = "---------\t";
// Carries a line break instead of a tab because the average is the last column of the numbered
// rows and the real row. The avg row closes with a tab and then the break, so its empty average is
// written with kEmpty8.
const std::string kEmptyAverage = "--------\n";

TEST_F(FitReportTest, TypeSharesPrintedByTheirIndex) {
    // Three shares that are neither equal nor a sum to 1: the report prints
    // each one as given, [0] included, and none in the place of another.
    type_probability[0] = 0.125f;
    type_probability[1] = 0.5f;
    type_probability[2] = 0.0625f;
    const std::string out = report();
    // The report opens with a line break, so the search for the end of the first printed line
    // starts at index 1. The shares are exact binary fractions, and six decimals show them without
    // rounding.
    EXPECT_EQ(out.substr(0, out.find('\n', 1) + 1),
              "\ntype 0 probability = 0.125000\ttype 1 probability = 0.500000\t"
              "type 2 probability = 0.062500\t\n");
}

TEST_F(FitReportTest, LastPeriodRowsUseSinglePrecisionAndEmptyMarkers) {
    LastPeriodTable& white = acc.white_wage_table;
    // 2^24 + 1 is not a float: the row sum stays 2^24 (2^24 + 2 in double).
    white.sum[0][0] = 16777216.0f;
    white.count[0][0] = 1;
    // Region 1 stays empty between filled regions, so the row must show a marker there and still
    // average over the three records around it.
    white.sum[0][2] = 1.0f;
    white.count[0][2] = 1;
    white.sum[0][3] = 1.0f;
    white.count[0][3] = 1;
    // 10000001 / 3 is 3333333.75 in single precision (3333333.667 in double).
    white.sum[2][4] = 10000001.0f;
    white.count[2][4] = 3;
    white.region_sum[0] = 16777216.0f;
    white.region_count[0] = 1;
    white.region_sum[2] = 1.0f;
    white.region_count[2] = 1;
    white.region_sum[3] = 1.0f;
    white.region_count[3] = 1;
    white.region_sum[4] = 10000001.0f;
    white.region_count[4] = 3;
    // The grand total is deliberately not the sum of the cells: 30 / 4 gives 7.500, a figure that
    // can only come from total and total_count.
    white.total = 30.0f;
    white.total_count = 4;

    LastPeriodTable& rent = acc.rent_table;
    rent.sum[1][6] = 12.0f;
    rent.count[1][6] = 4;
    rent.region_sum[6] = 12.0f;
    rent.region_count[6] = 4;
    rent.total = 12.0f;
    rent.total_count = 4;

    const std::string out = report();

    // The row average is 16777216 / 3 = 5592405.33, and floats of this size are 0.5 apart, so it
    // becomes 5592405.500. A sum in double would give 16777218 / 3 = 5592406.000.
    EXPECT_EQ(line_after(out, kWhiteTitle, "0\t"),
              "0\t16777216.000\t" + kEmpty8 + "1.000\t1.000\t" + repeat(kEmpty8, 3) +
                  "5592405.500\n");
    EXPECT_EQ(line_after(out, kWhiteTitle, "1\t"), "1\t" + repeat(kEmpty8, 7) + kEmptyAverage);
    EXPECT_EQ(line_after(out, kWhiteTitle, "2\t"),
              "2\t" + repeat(kEmpty8, 4) + "3333333.750\t" + repeat(kEmpty8, 2) + "3333333.750\n");
    EXPECT_EQ(line_after(out, kWhiteTitle, "avg\t"),
              "avg\t16777216.000\t" + kEmpty8 + "1.000\t1.000\t3333333.750\t" +
                  repeat(kEmpty8, 2) + "7.500\t\n");

    // The rent table marks empty simulated cells with nine dashes; its row
    // averages and real row keep the eight-dash markers.
    EXPECT_EQ(line_after(out, kRentTitle, "0\t"), "0\t" + repeat(kEmpty9, 7) + kEmptyAverage);
    EXPECT_EQ(line_after(out, kRentTitle, "1\t"), "1\t" + repeat(kEmpty9, 6) + "3.000\t3.000\n");
    EXPECT_EQ(line_after(out, kRentTitle, "avg\t"), "avg\t" + repeat(kEmpty9, 6) + "3.000\t3.000\t\n");
    // The sample was cleared and no person was set up, so the real row has nothing to average.
    EXPECT_EQ(line_after(out, kRentTitle, "real\t"), "real\t" + repeat(kEmpty8, 7) + kEmptyAverage);

    // An empty table prints the eight-dash marker in its avg row too.
    EXPECT_EQ(line_after(out, kBlueTitle, "avg\t"), "avg\t" + repeat(kEmpty8, 8) + "\n");
}

TEST_F(FitReportTest, OccupationRowsInTableOrderAndEmptyPeriods) {
    // The first index of cell is the occupation and the second the period. Period 0 holds 1 + 2 =
    // 3 records, which gives the shares 1/3 and 2/3 in the row checked below.
    acc.sim_occupation.count[0] = 3;
    acc.sim_occupation.cell[0][0] = 1;  // UE
    acc.sim_occupation.cell[1][0] = 2;  // WHITE
    acc.sim_occupation.count[19] = 4;
    acc.sim_occupation.cell[2][19] = 4;  // BLUE
    // One observed person: WHITE, then a missing occupation.
    PERIODS_arr[0] = 2;
    occupation_arr[0][0] = 1;
    // A missing occupation must not count, so period 1 has zero observations and prints markers
    // instead of a division by zero.
    occupation_arr[0][1] = -1;

    // Twenty rows are needed to reach period 19, the last one filled above.
    const std::string out = report(20);
    // The rule of 58 dashes divides the simulated rows from the observed ones. The match begins at
    // the line break before it, so the observed text starts with "\n", which the later line_after
    // calls pass as their title. If the rule is missing, substr throws and the test fails.
    const size_t separator = out.find("\n" + repeat("-", 58) + "\n");
    const std::string observed = out.substr(separator, out.find(kWhiteTitle) - separator);

    EXPECT_EQ(line_after(out, kOccupationTitle, "0\t"), "0\t3\t0.333333\t0.666667\t0.000000\t\n");
    EXPECT_EQ(line_after(out, kOccupationTitle, "1\t"), "1\t0\t" + repeat(kEmpty8, 3) + "\n");
    EXPECT_EQ(line_after(out, kOccupationTitle, "19\t"), "19\t4\t0.000000\t0.000000\t1.000000\t\n");
    EXPECT_EQ(line_after(observed, "\n", "0\t"), "0\t1\t0.000000\t1.000000\t0.000000\t\n");
    EXPECT_EQ(line_after(observed, "\n", "1\t"), "1\t0\t" + repeat(kEmpty8, 3) + "\n");
    // The observed rows stop at period 12.
    EXPECT_EQ(line_after(observed, "\n", "13\t"), "");
}

// One person's last observed period and the real-row cell it should fill in
// each last-period table (-1: none).
struct ObservedCase {
    const char* name;
    int periods;
    int alternative;  // sample_arr at the last period
    int occupation;
    int live;
    int work;
    float wage;
    // With a value of 1 the person's rent must stay out of the rent row, even when it is positive.
    int d_mort;
    uint64_t rent;
    int white_region;
    int blue_region;
    int rent_region;
};

// A known alternative decides the wage region; without one, a white wage goes to the work region
// and a blue wage to the housing region. Rent follows the housing region in either case. In
// BlueAlternativeBeforeHousingRegion, code 9 puts the blue wage in region 2 while live = 6 puts
// the rent in region 6.
const ObservedCase kObservedCases[] = {
    {"MissingAlternativeWhiteUsesWorkRegion", 3, -1, 1, 2, 3, 5000.5f, 0, 900, 3, -1, 2},
    {"MissingAlternativeBlueUsesHousingRegion", 3, -1, 2, 4, -1, 5000.5f, 0, 900, -1, 4, 4},
    {"MissingAlternativeWhiteWithoutWorkRegion", 3, -1, 1, 2, -1, 5000.5f, 0, 900, -1, -1, 2},
    {"MissingAlternativeBlueWithoutHousingRegion", 3, -1, 2, -1, 5, 5000.5f, 0, 900, -1, -1, -1},
    {"MissingAlternativeUnemployed", 3, -1, 0, 2, 3, 5000.5f, 0, 900, -1, -1, 2},
    {"MissingAlternativeWithoutWage", 3, -1, 1, 2, 3, 0.0f, 0, 900, -1, -1, 2},
    {"WhiteAlternativeBeforeWorkRegion", 3, white_code(5, 1), 1, 1, 0, 5000.5f, 0, 900, 5, -1, 1},
    {"BlueAlternativeBeforeHousingRegion", 3, 7 + 2, 2, 6, 4, 5000.5f, 0, 900, -1, 2, 6},
    // The two wage rows test the person independently of each other.
    {"WhiteAlternativeWithBlueOccupation", 3, white_code(5, 1), 2, 1, 0, 5000.5f, 0, 900, 5, 1, 1},
    {"WorkRegionWithoutCellIsSkipped", 3, -1, 1, 2, -2, 5000.5f, 0, 900, -1, -1, 2},
    {"OwnerAddsNoRent", 3, 7 + 2, 2, 2, 2, 5000.5f, 1, 900, -1, 2, -1},
    {"ZeroRentAddsNoRent", 3, 7 + 2, 2, 2, 2, 5000.5f, 0, 0, -1, 2, -1},
    {"NoObservedPeriod", 0, -1, 0, 0, 0, 5000.5f, 0, 900, -1, -1, -1},
};

// A case prints as its name in gtest's listings and failure messages.
void PrintTo(const ObservedCase& c, std::ostream* os) { *os << c.name; }

class FitReportObserved : public FitReportTest,
                          public testing::WithParamInterface<ObservedCase> {};

// With a single person the row average equals the one filled cell, so the value appears twice. A
// region of -1 matches no column and leaves the row empty. The value is passed as text because
// wages print three decimals and rents four.
std::string expected_real_row(int region, const char* value) {
    std::string s = "real\t";
    for (int r = 0; r < kRegions; ++r) s += r == region ? std::string(value) + "\t" : kEmpty8;
    return s + (region < 0 ? kEmptyAverage : std::string(value) + "\n");
}

TEST_P(FitReportObserved, LastPeriodRealRows) {
    const ObservedCase& c = GetParam();
    // The case is person 1. Its earlier periods and the last period of
    // person 0 (which counts for nothing) hold a WHITE job in region 0, so
    // reading any other period than the last shows in the rows.
    const int p = 1;
    // Code 14 is a white job with work and housing region 0. In the case without periods, periods
    // - 1 is -1, which in a row-major table of kObservedPeriods columns is this very slot of
    // person 0.
    sample_arr[0][kObservedPeriods - 1] = 14;
    occupation_arr[0][kObservedPeriods - 1] = 1;
    // Stops one short of the last period: with three periods it fills 0 and 1, and with zero
    // periods nothing.
    for (int t = 0; t + 1 < c.periods; ++t) {
        sample_arr[p][t] = 14;
        occupation_arr[p][t] = 1;
    }
    PERIODS_arr[p] = static_cast<uint16_t>(c.periods);
    // Wage and rent are set even when the person has no periods, so the empty rows of that case
    // come from the period count and not from missing amounts.
    WAGE_arr[p] = c.wage;
    D_MORT_arr[p] = static_cast<uint16_t>(c.d_mort);
    RENT_MORT_arr[p] = c.rent;
    // Without this test a case with zero periods would write to column -1.
    if (c.periods > 0) {
        const int t = c.periods - 1;
        sample_arr[p][t] = static_cast<int16_t>(c.alternative);
        occupation_arr[p][t] = static_cast<int16_t>(c.occupation);
        live_arr[p][t] = static_cast<int16_t>(c.live);
        work_arr[p][t] = static_cast<int16_t>(c.work);
    }

    const std::string out = report();

    EXPECT_EQ(line_after(out, kWhiteTitle, "real\t"), expected_real_row(c.white_region, "5000.500"));
    EXPECT_EQ(line_after(out, kBlueTitle, "real\t"), expected_real_row(c.blue_region, "5000.500"));
    EXPECT_EQ(line_after(out, kRentTitle, "real\t"), expected_real_row(c.rent_region, "900.0000"));
}

INSTANTIATE_TEST_SUITE_P(FitReport, FitReportObserved, testing::ValuesIn(kObservedCases),
                         [](const testing::TestParamInfo<ObservedCase>& info) {
                             return std::string(info.param.name);
                         });

// One draw's last period and what it should add to the last-period tables.
struct RecordCase {
    const char* name;
    // Type block times kPersons plus the person's number, so kPersons + 214 is person 214 in block
    // 1.
    int row;
    int filter_flag;
    int choice;
    bool housing_known;  // live_arr of the last period is not negative
    int rent_region;     // -1: none
    int wage_table;      // 0 none, 1 white, 2 blue
    int wage_region;
};

// Rent goes to the housing part of the choice code, a white wage to its work part and a blue wage
// to its housing part. The override persons keep their rent record but add no wage, whichever type
// block they are in; persons 83 and 85 show that the neighbours of 84 are unaffected. With an
// unknown housing region, the rent is dropped only when cfg.with_likelihood is set.
const RecordCase kRecordCases[] = {
    {"WhiteAddsRentAndWage", 85, 1, white_code(2, 5), true, 5, 1, 2},
    {"BlueAddsWageAtHousingRegion", kPersons + 83, 1, 7 + 4, true, 4, 2, 4},
    {"UnemployedAddsRentOnly", 2 * kPersons + 3, 1, 6, true, 6, 0, 0},
    {"OverridePerson84", 84, 1, white_code(2, 5), true, 5, 0, 0},
    {"OverridePerson214", kPersons + 214, 1, 7 + 4, true, 4, 0, 0},
    {"OverridePerson399", 2 * kPersons + 399, 1, white_code(6, 0), true, 0, 0, 0},
    {"OverridePerson620", 620, 1, 7 + 1, true, 1, 0, 0},
    {"OverridePerson640", kPersons + 640, 1, 14 + 3, true, 3, 0, 0},
    {"UnknownHousingRegion", 5, 1, white_code(2, 5), false, cfg.with_likelihood ? -1 : 5, 1, 2},
    {"FilteredRow", 7, 0, white_code(2, 5), true, -1, 0, 0},
};

void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

class FitReportRecord : public FitReportTest, public testing::WithParamInterface<RecordCase> {};

// Counts over the whole table, so a record that lands in a wrong cell is noticed as well as a
// missing one.
uint64_t table_records(const LastPeriodTable& table) {
    uint64_t n = 0;
    for (int b = 0; b < 3; ++b)
        for (int r = 0; r < kRegions; ++r) n += table.count[b][r];
    return n;
}

TEST_P(FitReportRecord, LastPeriodRecords) {
    const RecordCase& c = GetParam();
    const int t = 4;
    const int b = c.row / kPersons;
    // Amounts are divided by 6 on their way into the tables: 1200 becomes 200 and 4800 becomes
    // 800. Both quotients are exact in float, which permits the plain equality checks below.
    const float rent = 1200.0f;
    const float wage = 4800.0f;
    // Only the sign matters here. The expected rent region comes from the choice code, so a known
    // region can be stored as 0 even where the rent belongs in region 5.
    live_arr[c.row][t] = c.housing_known ? 0 : -1;

    FitRowLog log;
    fit_row_begin(log, c.filter_flag);
    fit_record_period(log, t, c.choice);
    fit_record_last_period(log, c.row, t, c.choice, rent, wage);
    // The log holds the row's records until this call, so the checks on acc must come after it.
    fit_merge_row(acc, c.row, log);

    if (c.rent_region < 0) {
        EXPECT_EQ(table_records(acc.rent_table), 0u);
    } else {
        EXPECT_EQ(table_records(acc.rent_table), 1u);
        EXPECT_EQ(acc.rent_table.count[b][c.rent_region], 1u);
        EXPECT_EQ(acc.rent_table.sum[b][c.rent_region], 200.0f);
        EXPECT_EQ(acc.rent_table.region_sum[c.rent_region], 200.0f);
        EXPECT_EQ(acc.rent_table.total, 200.0f);
    }
    const LastPeriodTable* tables[2] = {&acc.white_wage_table, &acc.blue_wage_table};
    for (int kind = 1; kind <= 2; ++kind) {
        const LastPeriodTable& table = *tables[kind - 1];
        SCOPED_TRACE(kind == 1 ? "white wage table" : "blue wage table");
        // A wage_table of 0 matches neither kind, so both wage tables are then required to be
        // empty.
        if (kind != c.wage_table) {
            EXPECT_EQ(table_records(table), 0u);
            continue;
        }
        EXPECT_EQ(table_records(table), 1u);
        EXPECT_EQ(table.count[b][c.wage_region], 1u);
        EXPECT_EQ(table.sum[b][c.wage_region], 800.0f);
        EXPECT_EQ(table.region_count[c.wage_region], 1u);
        EXPECT_EQ(table.total_count, 1u);
    }
    // The occupation count depends on the filter flag alone: an override person whose wage is left
    // out is still counted here.
    EXPECT_EQ(acc.sim_occupation.count[t], c.filter_flag == 1 ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(FitReport, FitReportRecord, testing::ValuesIn(kRecordCases),
                         [](const testing::TestParamInfo<RecordCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(FitReportTest, PeriodRecordsDecodeChoiceCodes) {
    FitRowLog log;
    fit_row_begin(log, 1);
    fit_record_period(log, 0, 3);               // UE, housing 3
    fit_record_period(log, 1, 7 + 4);           // BLUE, housing 4
    fit_record_period(log, 2, white_code(2, 5));  // WHITE, work 2, housing 5
    fit_merge_row(acc, 10, log);

    EXPECT_EQ(acc.sim_occupation.cell[0][0], 1u);
    // Codes run UE, BLUE, WHITE, but the table rows run UE, WHITE, BLUE. Code 11 gives 11 / 7 = 1,
    // the BLUE block, which is stored in row 2.
    EXPECT_EQ(acc.sim_occupation.cell[2][1], 1u);
    EXPECT_EQ(acc.sim_occupation.cell[1][2], 1u);
    EXPECT_EQ(acc.sim_housing.cell[3][0], 1u);
    EXPECT_EQ(acc.sim_housing.cell[4][1], 1u);
    EXPECT_EQ(acc.sim_housing.cell[5][2], 1u);
    for (int t = 0; t < 3; ++t) {
        EXPECT_EQ(acc.sim_occupation.count[t], 1u);
        EXPECT_EQ(acc.sim_housing.count[t], 1u);
    }
    // Only the WHITE period enters the work and house-work tables.
    EXPECT_EQ(acc.sim_work.count[0] + acc.sim_work.count[1], 0u);
    EXPECT_EQ(acc.sim_work.count[2], 1u);
    EXPECT_EQ(acc.sim_work.cell[2][2], 1u);
    // Summing over the housing regions shows that the UE and BLUE periods left no record under
    // another region.
    uint64_t house_work = 0;
    for (int k = 0; k < kRegions; ++k) house_work += acc.house_work_count[k];
    EXPECT_EQ(house_work, 1u);
    EXPECT_EQ(acc.house_work_count[5], 1u);
    // The housing region comes first and the work region second, while sim_work is indexed by work
    // region and then period.
    EXPECT_EQ(acc.house_work_cell[5][2], 1u);
}

// Compares floats by their bits, so a difference in the last place fails, and so does a zero of
// the other sign, which == would accept.
void expect_same_table(const LastPeriodTable& got, const LastPeriodTable& want) {
    for (int b = 0; b < 3; ++b)
        for (int r = 0; r < kRegions; ++r) {
            EXPECT_EQ(std::bit_cast<uint32_t>(got.sum[b][r]), std::bit_cast<uint32_t>(want.sum[b][r]))
                << "b " << b << " r " << r;
            EXPECT_EQ(got.count[b][r], want.count[b][r]) << "b " << b << " r " << r;
        }
    for (int r = 0; r < kRegions; ++r) {
        EXPECT_EQ(std::bit_cast<uint32_t>(got.region_sum[r]), std::bit_cast<uint32_t>(want.region_sum[r]))
            << "r " << r;
        EXPECT_EQ(got.region_count[r], want.region_count[r]) << "r " << r;
    }
    EXPECT_EQ(std::bit_cast<uint32_t>(got.total), std::bit_cast<uint32_t>(want.total));
    EXPECT_EQ(got.total_count, want.total_count);
}

// The cell, the region and the grand total are separate running float sums. Deriving the total
// from the region sums would round differently and break the bitwise comparison.
void add(LastPeriodTable& table, int b, int r, float x) {
    table.sum[b][r] += x;
    table.count[b][r] += 1;
    table.region_sum[r] += x;
    table.region_count[r] += 1;
    table.total += x;
    table.total_count += 1;
}

TEST_F(FitReportTest, OrderedMergeMatchesSequentialSums) {
    // Rows in all three type blocks, each with several draws whose amounts
    // span many magnitudes, so that any other summation order rounds
    // differently.
    const int rows[] = {2, 3, kPersons + 1, kPersons + 500, 2 * kPersons + 9};
    // Must equal the length of rows. The persons in it, 2, 3, 1, 500 and 9, are none of the
    // override persons, so each planned wage is expected in a table.
    const int n_rows = 5;
    const int draws = 6;
    const int horizon = 3;
    uint32_t seed = 12345;
    auto next = [&seed] {
        // A fixed seed and wrapping unsigned arithmetic give the same plan on each run. The shift
        // drops the low bits, which are poorly mixed: multiplier and increment are odd, so the
        // lowest bit merely alternates.
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    struct Draw {
        int choice;
        float rent;
        float wage;
    };
    std::vector<std::vector<Draw>> plan(n_rows);
    for (auto& row_plan : plan)
        for (int d = 0; d < draws; ++d) {
            const int choice = 7 + static_cast<int>(next() % 56);  // BLUE or WHITE
            // Powers of two from 1 to 2^23 spread the amounts widely, so small ones lose digits
            // when added to a large running sum.
            const float scale = static_cast<float>(1u << (next() % 24));
            const float rent = scale * (1.0f + static_cast<float>(next() % 1000) / 7.0f);
            const float wage = scale * (1.0f + static_cast<float>(next() % 1000) / 3.0f);
            row_plan.push_back({choice, rent, wage});
        }

    // Logs filled out of row order, as the parallel simulation may fill them.
    std::vector<FitRowLog> logs(n_rows);
    for (int i = n_rows - 1; i >= 0; --i) {
        fit_row_begin(logs[i], 1);
        for (const Draw& d : plan[i])
            for (int t = 0; t < horizon; ++t) {
                fit_record_period(logs[i], t, d.choice);
                if (t == horizon - 1)
                    fit_record_last_period(logs[i], rows[i], t, d.choice, d.rent, d.wage);
            }
    }
    // Float addition depends on its order, so the merge must go through the rows in ascending
    // order, whatever order the logs were filled in.
    for (int i = 0; i < n_rows; ++i) fit_merge_row(acc, rows[i], logs[i]);

    // The same records summed one by one in simulation order.
    FitAccumulators want;
    fit_clear(want);
    float reversed_total = 0.0f;
    for (int i = 0; i < n_rows; ++i)
        for (const Draw& d : plan[i]) {
            const int b = rows[i] / kPersons;
            // Code 33, for example, gives 33 / 7 = 4 and 33 % 7 = 5: white, work region 4 - 2 = 2,
            // housing region 5. The largest planned code, 62, gives work region 6, the last one.
            const int q = d.choice / 7;
            const int k = d.choice % 7;
            // The division comes before the addition, because dividing a finished sum by 6 would
            // round differently.
            add(want.rent_table, b, k, d.rent / 6.0f);
            if (q == 1)
                add(want.blue_wage_table, b, k, d.wage / 6.0f);
            else
                add(want.white_wage_table, b, q - 2, d.wage / 6.0f);
        }
    // Adds the same rents backwards, as a measure of whether order affects this plan at all.
    for (int i = n_rows - 1; i >= 0; --i)
        for (int d = draws - 1; d >= 0; --d) reversed_total += plan[i][d].rent / 6.0f;
    // The fixture must be order-sensitive for the comparison to mean anything.
    ASSERT_NE(std::bit_cast<uint32_t>(reversed_total), std::bit_cast<uint32_t>(want.rent_table.total));

    {
        SCOPED_TRACE("rent table");
        expect_same_table(acc.rent_table, want.rent_table);
    }
    {
        SCOPED_TRACE("white wage table");
        expect_same_table(acc.white_wage_table, want.white_wage_table);
    }
    {
        SCOPED_TRACE("blue wage table");
        expect_same_table(acc.blue_wage_table, want.blue_wage_table);
    }
    // Each draw is recorded once in each of the three periods, so a period holds 5 * 6 = 30
    // records.
    for (int t = 0; t < horizon; ++t)
        EXPECT_EQ(acc.sim_occupation.count[t], static_cast<uint64_t>(n_rows * draws));
}

}  // namespace
