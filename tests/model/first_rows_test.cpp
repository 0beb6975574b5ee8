// The first rows of the likelihood evaluator's run on the reference cases,
// pass by pass: where each pass starts in the generator stream and how far
// it moves it (dump_stream.txt), and what row 0's forward pass records
// (dump_sim_row0.txt); and the value table of row 0 where infinities and
// NaNs reach the maxima (dump_emax_row0.txt).
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "model/backward.h"
#include "model/draw_tables.h"
#include "model/fit_report.h"
#include "model/forward.h"
#include "model/generator.h"
#include "model/parameters.h"
#include "model/row_constants.h"
#include "model/sample.h"
#include "model/startup.h"
#include "model/transforms.h"
#include "tests/test_support.h"

namespace {

const std::string kReferenceDir = REFERENCE_DIR;

// One line of dump_stream.txt.
struct PassStart {
    int row;
    std::string phase;  // "backward" or "forward"
    uint32_t first_value;
    // Kept as text so that dumped_float can turn it straight into a float for the comparison and a
    // failure can print it exactly as dumped.
    std::string first_rand01;
    uint64_t rand01_calls;
};

// Blank lines and lines starting with '#' are skipped. An unreadable line fails the test and is
// left out, and a file that does not open gives an empty vector, so the caller has to check the
// size before indexing. The checks here are non-fatal because gtest's ASSERT macros cannot be used
// in a function that returns a value.
std::vector<PassStart> read_stream_dump(const std::string& dir) {
    std::ifstream in(dir + "/expected/dump_stream.txt");
    EXPECT_TRUE(in.is_open());
    std::vector<PassStart> v;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        PassStart p;
        if (!(s >> p.row >> p.phase >> p.first_value >> p.first_rand01 >> p.rand01_calls)) {
            ADD_FAILURE() << "unreadable line: " << line;
            continue;
        }
        v.push_back(p);
    }
    return v;
}

// strtof rounds the decimal text to float in one step; reading a double first and narrowing it
// could round twice and miss the dumped bits.
float dumped_float(const std::string& text) { return std::strtof(text.c_str(), nullptr); }

// The program's start-up on a reference case without its printing: the
// sample, the draw tables (which leave the stream where the rows begin) and
// the parameters, in the program's floating-point mode.
class FirstRowsTest : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // Saved before the mode changes, so that TearDown can give later tests in the same process
        // the control register they would have had. gtest calls TearDown even when an assertion in
        // SetUp fails.
        saved_csr_ = _mm_getcsr();
        set_floating_point_mode();
        clear_sample_arrays();
        dir_ = kReferenceDir + "/" + GetParam();
        // The loaders' printing is captured and dropped. The capture ends before the assertion on
        // `loaded`, so a failed load does not leave stdout redirected. The && chain stops at the
        // first file that fails to load.
        testing::internal::CaptureStdout();
        const bool loaded = load_individual_data((dir_ + "/ind_data_3.txt").c_str()) &&
                            load_wife_education((dir_ + "/wife_edu.txt").c_str()) &&
                            load_moments_data((dir_ + "/olim_wide_3.txt").c_str());
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(loaded);
        fill_draw_tables();
        float p[kParameters] = {};
        ASSERT_TRUE(load_case_parameters(dir_, p));
        init_parameters(p, tr_);
        // One buffer serves the ten rows: solve_emax gets it first and forward_simulation of the
        // same row gets it next, so the backward pass has to run before the forward one.
        emax_.assign(kEmaxElements, 0.0f);
    }
    void TearDown() override { _mm_setcsr(saved_csr_); }

    // Runs one pass of a row and checks it against its dump line: the first
    // value it draws, and the stream position after it.
    template <class Pass>
    void run_pass(const PassStart& want, int row, const char* phase, Generator& g, Pass pass) {
        SCOPED_TRACE(testing::Message() << "row " << row << " " << phase);
        // A fatal failure here returns from run_pass before the pass has run, so g stays where it
        // was and the caller still goes on to the next pass.
        ASSERT_EQ(want.row, row);
        ASSERT_EQ(want.phase, phase);
        // The first value is drawn from a copy, so the pass itself still starts at the position
        // being checked.
        Generator peek = g;
        const uint32_t first = peek.next();
        EXPECT_EQ(first, want.first_value);
        EXPECT_TRUE(same_bits(rand01_of(first), dumped_float(want.first_rand01)))
            << rand01_of(first) << " against " << want.first_rand01;
        // The expected end is reached independently, by discarding the dumped number of calls from
        // the same start. A pass that makes one draw too many or too few ends in another state,
        // and since g carries on into the next pass, the later starts would then be off as well.
        Generator end = g;
        end.discard(want.rand01_calls);
        pass(g);
        EXPECT_TRUE(g == end) << "the pass did not make " << want.rand01_calls << " draws";
    }

    // Row 0's smoothed probabilities and records against dump_sim_row0.txt.
    void check_row0(const ForwardRecords& rec) {
        std::ifstream in(dir_ + "/expected/dump_sim_row0.txt");
        ASSERT_TRUE(in.is_open());
        // Lines are counted by kind because the comparisons in the loop would pass on an empty or
        // shortened dump; the totals at the end rule that out.
        int probs = 0, records = 0, lasts = 0;
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream s(line);
            std::string kind;
            s >> kind;
            if (kind == "prob") {
                int j, t;
                std::string value;
                ASSERT_TRUE(s >> j >> t >> value) << line;
                // Indices from the file are checked fatally before they are used, since a bad one
                // would read outside the record arrays.
                ASSERT_TRUE(j >= 0 && j < kAlternatives && t >= 0 && t < kMaxPeriods) << line;
                EXPECT_TRUE(same_bits(rec.sim_choice_prob[j][t], dumped_float(value)))
                    << line << ": got " << rec.sim_choice_prob[j][t];
                ++probs;
            } else if (kind == "record") {
                int d, t, choice, occupation, housing, work;
                ASSERT_TRUE(s >> d >> t >> choice >> occupation >> housing >> work) << line;
                // The dump names the draw before the period, while the records are indexed by
                // period first and then draw.
                ASSERT_TRUE(d >= 0 && d < kMaxForwardDraws && t >= 0 && t < kMaxPeriods) << line;
                EXPECT_EQ(rec.choice[t][d], choice) << line;
                EXPECT_EQ(rec.occupation[t][d], occupation) << line;
                EXPECT_EQ(rec.housing[t][d], housing) << line;
                EXPECT_EQ(rec.work[t][d], work) << line;
                ++records;
            } else if (kind == "last") {
                int d;
                std::string rent, wage;
                ASSERT_TRUE(s >> d >> rent >> wage) << line;
                ASSERT_TRUE(d >= 0 && d < kMaxForwardDraws) << line;
                EXPECT_TRUE(same_bits(rec.sim_last_rent[d], dumped_float(rent)))
                    << line << ": got " << rec.sim_last_rent[d];
                EXPECT_TRUE(same_bits(rec.sim_last_wage[d], dumped_float(wage)))
                    << line << ": got " << rec.sim_last_wage[d];
                ++lasts;
            } else {
                ADD_FAILURE() << "unknown line: " << line;
            }
        }
        // Every code of the 13 observed periods, draws 0..9 in each, all draws.
        const int periods = PERIODS_arr[0];
        const int draws = forward_draw_count(0);
        EXPECT_EQ(probs, kAlternatives * periods);
        EXPECT_EQ(records, 10 * periods);
        EXPECT_EQ(lasts, draws);
    }

    std::string dir_;
    Transforms tr_;
    std::vector<float> emax_;

private:
    unsigned saved_csr_ = 0;
    // Constructed before SetUp runs and destroyed after TearDown, so it spans the loading of the
    // reference case into the global sample arrays.
    SampleArraysSnapshot sample_;
};

TEST_P(FirstRowsTest, PassesStartAndEndWhereTheDumpSays) {
    const std::vector<PassStart> dump = read_stream_dump(dir_);
    ASSERT_EQ(dump.size(), 20u);  // rows 0..9, two passes each
    // The records are large: keep them off the stack.
    auto rec = std::make_unique<ForwardRecords>();
    FitRowLog fit;
    std::vector<float> backward(kRowBackwardValues), forward(kRowForwardValues);
    // A copy, so the passes move g while the global stream stays where start-up left it. The copy
    // then runs through the twenty passes without being reset, as the dump's consecutive starts
    // require.
    Generator g = model_stream;
    for (int row = 0; row < 10; ++row) {
        RowConstants rc;
        init_individual(row, tr_, rc);
        // The row's normal draws come from the row's own start and do not move g. The request is
        // cut to the forward draws and periods this row uses; the rest of the buffers may still
        // hold values of an earlier row.
        fill_row_draws(row, RowDrawUse{true, forward_draw_count(row), PERIODS_arr[row]},
                       backward.data(), forward.data());
        // The dump holds two lines a row, backward first: row 0 uses entries 0 and 1, row 9 uses
        // entries 18 and 19.
        run_pass(dump[2 * row], row, "backward", g,
                 [&](Generator& s) { solve_emax(tr_, rc, emax_.data(), backward.data(), s); });
        run_pass(dump[2 * row + 1], row, "forward", g, [&](Generator& s) {
            fit_row_begin(fit, rc.filter_flag);
            forward_simulation(tr_, rc, emax_.data(), forward.data(), s, *rec, &fit);
        });
        if (row == 0) {
            // Checked at once, because the next row's forward pass is given the same record
            // object.
            SCOPED_TRACE("row 0's records");
            check_row0(*rec);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ReferenceCases, FirstRowsTest, testing::Values("realistic", "edge"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

// Row 0 of a case whose value table is full of infinities and NaNs (AGE
// 65535: the terminal multiplier is -inf), solved by each build of the
// backward pass, against every cell of dump_emax_row0.txt.
class ValueTableTest : public FirstRowsTest {};

TEST_P(ValueTableTest, RowZeroMatchesTheDumpInEveryBuild) {
    std::ifstream in(dir_ + "/expected/dump_emax_row0.txt");
    ASSERT_TRUE(in.is_open());
    struct Cell {
        size_t index;
        float value;
        std::string line;
    };
    std::vector<Cell> cells;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        int t, e, h, w, o, q;
        std::string value;
        ASSERT_TRUE(s >> t >> e >> h >> w >> o >> q >> value) << line;
        ASSERT_TRUE(t >= 1 && t <= 20 && e >= 0 && e <= t && h >= 0 && h < 7 && w >= 0 && w < 7 &&
                    o >= 0 && o < 3 && q >= 0 && q < 6)
            << line;
        cells.push_back({emax_index(t, e, h, w, o, q), dumped_float(value), line});
    }
    ASSERT_EQ(cells.size(), 78890u);  // every cell the pass writes
    int nan = 0, inf = 0;
    for (const Cell& c : cells) {
        nan += std::isnan(c.value);
        inf += std::isinf(c.value);
    }
    // The case is only a test of the maxima if both reach the table.
    ASSERT_GT(nan, 0);
    ASSERT_GT(inf, 0);

    using Solve = void (*)(const Transforms&, RowConstants&, float*, const float*, Generator&);
    const std::pair<const char*, Solve> builds[] = {{"scalar", solve_emax_scalar},
                                                    {"avx2", solve_emax_avx2}};
    std::vector<float> backward(kRowBackwardValues), forward(kRowForwardValues);
    for (const auto& [name, solve] : builds) {
        if (solve == solve_emax_avx2 && !__builtin_cpu_supports("avx2")) continue;
        SCOPED_TRACE(name);
        RowConstants rc;
        init_individual(0, tr_, rc);
        fill_row_draws(0, RowDrawUse{true, forward_draw_count(0), PERIODS_arr[0]}, backward.data(),
                       forward.data());
        Generator g = model_stream;
        std::fill(emax_.begin(), emax_.end(), 0.0f);
        solve(tr_, rc, emax_.data(), backward.data(), g);
        int wrong = 0;
        for (const Cell& c : cells)
            if (!same_bits(emax_[c.index], c.value) && ++wrong <= 10)
                ADD_FAILURE() << c.line << ": got " << emax_[c.index];
        EXPECT_EQ(wrong, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(ReferenceCases, ValueTableTest, testing::Values("extreme_age"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

}  // namespace
