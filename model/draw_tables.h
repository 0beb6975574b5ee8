// The two tables of standard-normal draws and the generator stream that
// fills them and then feeds the model's uniform draws.
#pragma once

#include <cstdint>

#include "model/config.h"
#include "model/generator.h"
#include "model/sample.h"

inline constexpr int kSlots = 20;
inline constexpr int kComponents = 3;
inline constexpr int kCell = kSlots * kRegions * kComponents;  // values per (draw, row)
inline constexpr int kBackwardDraws = 30;

using DrawRow = float[kSlots][kRegions][kComponents];

// randn_b_arr[k][I][t][r][j] and randn_f_arr[d][I][t][r][j]; randn_b_arr is
// null where the backward draws are discarded.
extern DrawRow (*randn_b_arr)[kRows];
extern DrawRow (*randn_f_arr)[kRows];

// The process-wide generator stream and the normal draw's cached deviate.
extern Generator model_stream;
extern NormalState model_normal_state;

// Fills `rows` rows of both tables in the fill order (row, slot, region,
// component; per cell 30 backward values, then D forward values). The
// tables are laid out [draw][row][420]; backward may be null (discarded).
void fill_cells(Generator& g, NormalState& ns, float* backward, float* forward, int D, int rows);

void fill_row(Generator& g, NormalState& ns, float* backward, float* forward, int D, int rows,
              int I);

// Counts, from a generator position on, the values that randn01 takes for a
// number of deviate pairs, without forming the deviates: each try of the
// polar method takes two values, and only accepted tries make a pair.
class PolarScan {
public:
    explicit PolarScan(const Generator& start) : g_(start) {}
    // The values taken by the next `pairs` pairs (from the first value not
    // yet counted, with no cached deviate).
    uint64_t take(uint64_t pairs);

private:
    static constexpr int kBlock = 4096;
    Generator g_;
    float u_[kBlock];
    int next_ = kBlock;
};

// Seeds model_stream with 12345 and fills the process-wide tables.
void fill_draw_tables();
