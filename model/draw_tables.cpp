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

void fill_cells(Generator& g, NormalState& ns, float* backward, float* forward, int D, int rows) {
    const size_t b_stride = static_cast<size_t>(rows) * kCell;
    const size_t f_stride = b_stride;
    for (int I = 0; I < rows; ++I) {
        for (int c = 0; c < kCell; ++c) {
            const size_t cell = static_cast<size_t>(I) * kCell + c;
            for (int k = 0; k < kBackwardDraws; ++k) {
                const float v = randn01(g, ns);
                if (backward != nullptr) backward[k * b_stride + cell] = v;
            }
            for (int k = 0; k < D; ++k) forward[k * f_stride + cell] = randn01(g, ns);
        }
    }
}

void fill_draw_tables() {
    model_stream.seed(12345);
    fill_cells(model_stream, model_normal_state,
               randn_b_arr != nullptr ? &randn_b_arr[0][0][0][0][0] : nullptr,
               &randn_f_arr[0][0][0][0][0], kForwardDraws, kRows);
}
