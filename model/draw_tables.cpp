#include "model/draw_tables.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr bool kStoreBackward = cfg.backward_draw_storage == BackwardDrawStorage::stored;
constexpr int kForwardDraws = cfg.forward_table_draws;

// Fixed-size tables where the build stores them so; the largest forward table
// lives on the heap, allocated before main runs.
DrawRow backward_storage[kStoreBackward ? kBackwardDraws : 1][kRows];
DrawRow fixed_forward_storage[cfg.forward_table_storage == ForwardTableStorage::fixed_table
                                  ? kForwardDraws
                                  : 1][kRows];

DrawRow (*allocate_forward())[kRows] {
    if constexpr (cfg.forward_table_storage == ForwardTableStorage::fixed_table) {
        return fixed_forward_storage;
    } else {
        void* p = std::calloc(static_cast<size_t>(kForwardDraws) * kRows, sizeof(DrawRow));
        if (p == nullptr) {
            std::fprintf(stderr, "failed to allocate the forward draw table (%zu bytes)\n",
                         static_cast<size_t>(kForwardDraws) * kRows * sizeof(DrawRow));
            std::exit(255);
        }
        return static_cast<DrawRow(*)[kRows]>(p);
    }
}

}  // namespace

DrawRow (*randn_f_arr)[kRows] = allocate_forward();
DrawRow (*randn_b_arr)[kRows] = kStoreBackward ? backward_storage : nullptr;

Generator model_stream;
NormalState model_normal_state;

void fill_row(Generator& g, NormalState& ns, float* backward, float* forward, int D, int rows,
              int I) {
    const size_t stride = static_cast<size_t>(rows) * kCell;
    for (int c = 0; c < kCell; ++c) {
        const size_t cell = static_cast<size_t>(I) * kCell + c;
        for (int k = 0; k < kBackwardDraws; ++k) {
            const float v = randn01(g, ns);
            if (backward != nullptr) backward[k * stride + cell] = v;
        }
        for (int k = 0; k < D; ++k) forward[k * stride + cell] = randn01(g, ns);
    }
}

void fill_cells(Generator& g, NormalState& ns, float* backward, float* forward, int D, int rows) {
    for (int I = 0; I < rows; ++I) fill_row(g, ns, backward, forward, D, rows, I);
}

uint64_t scan_polar_pairs(Generator& g, uint64_t pairs) {
    // Every try of the polar method takes two values; only the accepted ones
    // make a pair of deviates. Count tries until `pairs` are accepted, with
    // exactly the arithmetic of randn01.
    constexpr int kBlock = 4096;
    float u[kBlock];
    uint64_t values = 0;
    uint64_t accepted = 0;
    while (true) {
        g.fill_rand01(u, kBlock);
        for (int i = 0; i < kBlock; i += 2) {
            const float x1 = (u[i] - 1.0f) + u[i];
            const float x2 = (u[i + 1] - 1.0f) + u[i + 1];
            const float w = x1 * x1 + x2 * x2;
            accepted += (w > 0.0f && w < 1.0f) ? 1 : 0;
            if (accepted == pairs) {
                // Give back the values of this block after the last try.
                values += static_cast<uint64_t>(i) + 2;
                return values;
            }
        }
        values += kBlock;
    }
}

void fill_draw_tables() {
    model_stream.seed(12345);
    // Rows hold an even number of deviates, so each row starts with a fresh
    // pair: its start in the stream is found by counting accepted tries, and
    // then the rows fill in parallel.
    constexpr uint64_t kDeviatesPerRow = static_cast<uint64_t>(kCell) * (kBackwardDraws + kForwardDraws);
    static_assert(kDeviatesPerRow % 2 == 0);
    static uint64_t row_start[kRows + 1];
    {
        Generator scan = model_stream;
        row_start[0] = 0;
        for (int I = 0; I < kRows; ++I) {
            const uint64_t used = scan_polar_pairs(scan, kDeviatesPerRow / 2);
            row_start[I + 1] = row_start[I] + used;
            // The scan read whole blocks; put it back at the row's end.
            scan = model_stream;
            scan.discard(row_start[I + 1]);
        }
    }
    float* backward = randn_b_arr != nullptr ? &randn_b_arr[0][0][0][0][0] : nullptr;
    float* forward = &randn_f_arr[0][0][0][0][0];
    NormalState last_state;
#pragma omp parallel for schedule(dynamic, 8)
    for (int I = 0; I < kRows; ++I) {
        Generator g = model_stream;
        g.discard(row_start[I]);
        NormalState ns;
        fill_row(g, ns, backward, forward, kForwardDraws, kRows, I);
        if (I == kRows - 1) last_state = ns;
    }
    model_stream.discard(row_start[kRows]);
    model_normal_state = last_state;
}
