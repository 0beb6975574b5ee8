// The standard-normal draws of the rows and the generator stream that makes
// them and then feeds the model's uniform draws.
//
// The stream is laid out row after row: per row, cell by cell (slot, region,
// component), 30 backward values, then D forward values. At start-up a scan
// finds where each row starts; a row's draws are then made from that point
// by whoever needs them, into a buffer of the row's own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/config.h"
#include "model/generator.h"
#include "model/sample.h"
#include "model/vocabulary.h"

// One slot of draws for each period a path can simulate.
inline constexpr int kSlots = kMaxPeriods;
inline constexpr int kComponents = 3;
inline constexpr int kSlotValues = kRegions * kComponents;  // values per (draw, row, slot)
inline constexpr int kCell = kSlots * kSlotValues;          // values per (draw, row)
inline constexpr int kBackwardDraws = 30;
inline constexpr int kForwardDraws = cfg.forward_table_draws;

// A row's backward draws, [k][t 0..20][r][j]: period 20 takes the values that
// follow the row's slot 19 in the stream's table order, which is slot 0 of
// the same draw of the next row (for the last row: slot 0 of row 0 in the
// next draw, and for its last draw the very first values). This is not an
// off-by-one to fix: the outputs depend on exactly these values (see
// fill_row_draws).
inline constexpr int kBackwardStride = kCell + kSlotValues;
inline constexpr size_t kRowBackwardValues = static_cast<size_t>(kBackwardDraws) * kBackwardStride;
// A row's forward draws, [d][t 0..19][r][j].
inline constexpr int kForwardStride = kCell;
inline constexpr size_t kRowForwardValues = static_cast<size_t>(kForwardDraws) * kForwardStride;

// The process-wide generator stream: after find_draw_rows, the position right
// after the last row's draws.
extern Generator model_stream;

// Seeds model_stream with 12345, finds where every row's draws start and
// leaves model_stream after the last row; the scan uses every thread.
void find_draw_rows();

// The start-up step: find_draw_rows, and in the builds that keep the draws
// (cfg.draw_storage), fill_stored_draws.
void fill_draw_tables();

// The stream position where row I's draws start (I = kRows: where they end).
const Generator& draw_row_start(int I);

// What a row reads of its draws: the backward draws or none, and the forward
// draws d < forward_draws of the slots t < forward_slots. The rest is
// stepped over in the stream without being formed.
struct RowDrawUse {
    bool backward;
    int forward_draws;
    int forward_slots;
};

// Makes the draws of row I that `use` names, from the row's start, into
// backward (kRowBackwardValues; may be null when use.backward is false) and
// forward (kRowForwardValues). Entries not named are left as they are.
void fill_row_draws(int I, const RowDrawUse& use, float* backward, float* forward);

// The draws of every row, made once and kept (the builds that evaluate the
// model many times with the same draws): every draw of every slot, the
// backward draws where the build solves backwards; row I's draws.
void fill_stored_draws();
const float* stored_backward_draws(int I);
const float* stored_forward_draws(int I);

// The whole-table fill in stream order: `rows` rows of tables laid out
// [draw][row][kCell], D forward draws per cell; backward may be null
// (discarded). fill_row fills row I of such tables.
void fill_cells(Generator& g, NormalState& ns, float* backward, float* forward, int D, int rows);
void fill_row(Generator& g, NormalState& ns, float* backward, float* forward, int D, int rows,
              int I);

// Steps over n deviates of randn01 as n calls would, forming only what the
// cached deviate needs: the generator and the normal state end where the
// calls leave them.
void skip_deviates(Generator& g, NormalState& ns, uint64_t n);

// Counts, from a generator position on, the values that randn01 takes for a
// number of deviate pairs, without forming the deviates: each try of the
// polar method takes two values, and only accepted tries make a pair.
class PolarScan {
public:
    explicit PolarScan(const Generator& start) : g_(start) {}
    // The values taken by the next `pairs` pairs (from the first value not
    // yet counted, with no cached deviate); `pairs` is at least 1.
    uint64_t take(uint64_t pairs);

private:
    static constexpr int kBlock = 4096;
    Generator g_;
    float u_[kBlock];
    int next_ = kBlock;
};
