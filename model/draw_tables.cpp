#include "model/draw_tables.h"

#include <emmintrin.h>
#include <omp.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "model/platform.h"

namespace {

constexpr bool kStoreBackward = cfg.backward_draw_storage == BackwardDrawStorage::stored;
constexpr int kForwardDraws = cfg.forward_table_draws;

// Fixed-size tables where the build stores them so; the largest forward table
// lives on the heap, allocated before main runs.
DrawRow backward_storage[kStoreBackward ? kBackwardDraws : 1][kRows];
[[maybe_unused]]  // the heap builds leave it unused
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

namespace {

// Whether the polar method accepts the try of the pair (u1, u2).
inline bool accepts(float u1, float u2) {
    const float x1 = (u1 - 1.0f) + u1;
    const float x2 = (u2 - 1.0f) + u2;
    const float w = x1 * x1 + x2 * x2;
    return w > 0.0f && w < 1.0f;
}

// Accepted tries among the 4 tries of u[0..7], with the arithmetic of randn01.
inline int accepted_of_four(const float* u) {
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 a = _mm_loadu_ps(u);
    const __m128 b = _mm_loadu_ps(u + 4);
    const __m128 xa = _mm_add_ps(_mm_sub_ps(a, one), a);
    const __m128 xb = _mm_add_ps(_mm_sub_ps(b, one), b);
    const __m128 x1 = _mm_shuffle_ps(xa, xb, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 x2 = _mm_shuffle_ps(xa, xb, _MM_SHUFFLE(3, 1, 3, 1));
    const __m128 w = _mm_add_ps(_mm_mul_ps(x1, x1), _mm_mul_ps(x2, x2));
    const __m128 ok = _mm_and_ps(_mm_cmpgt_ps(w, _mm_setzero_ps()), _mm_cmplt_ps(w, one));
    constexpr int kBits[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
    return kBits[_mm_movemask_ps(ok)];
}

}  // namespace

uint64_t PolarScan::take(uint64_t pairs) {
    // Every try of the polar method takes two values; only the accepted ones
    // make a pair of deviates. Whole runs of 8 values are counted four tries
    // at a time; the run that holds the last accepted try is walked.
    uint64_t values = 0;
    uint64_t accepted = 0;
    while (true) {
        if (next_ == kBlock) {
            g_.fill_rand01(u_, kBlock);
            next_ = 0;
        }
        while (next_ + 8 <= kBlock) {
            const int n = accepted_of_four(u_ + next_);
            if (accepted + n >= pairs) break;
            accepted += n;
            values += 8;
            next_ += 8;
        }
        // The run that completes the count, or the block's last values.
        const int stop = next_ + 8 <= kBlock ? next_ + 8 : kBlock;
        for (; next_ < stop; next_ += 2) {
            values += 2;
            if (accepts(u_[next_], u_[next_ + 1]) && ++accepted == pairs) {
                next_ += 2;
                return values;
            }
        }
    }
}

void fill_draw_tables() {
    model_stream.seed(12345);
    // Rows hold an even number of deviates, so each row starts with a fresh
    // pair. One thread finds where each row starts in the stream by counting
    // accepted tries; the others fill every row whose start is known.
    constexpr uint64_t kDeviatesPerRow = static_cast<uint64_t>(kCell) * (kBackwardDraws + kForwardDraws);
    static_assert(kDeviatesPerRow % 2 == 0);
    static uint64_t row_start[kRows + 1];
    static PolarScan scan(model_stream);
    scan = PolarScan(model_stream);
    std::atomic<int> rows_known{0};  // row_start[0 .. rows_known] are set
    std::atomic<int> next_row{0};
    row_start[0] = 0;
    float* backward = randn_b_arr != nullptr ? &randn_b_arr[0][0][0][0][0] : nullptr;
    float* forward = &randn_f_arr[0][0][0][0][0];
    NormalState last_state;
    const Generator start = model_stream;

#pragma omp parallel
    {
        set_floating_point_mode();
        if (omp_get_thread_num() == 0) {
            for (int I = 0; I < kRows; ++I) {
                row_start[I + 1] = row_start[I] + scan.take(kDeviatesPerRow / 2);
                rows_known.store(I + 1, std::memory_order_release);
            }
        }
        for (int I; (I = next_row.fetch_add(1)) < kRows;) {
            while (rows_known.load(std::memory_order_acquire) < I) _mm_pause();
            Generator g = start;
            g.discard(row_start[I]);
            NormalState ns;
            fill_row(g, ns, backward, forward, kForwardDraws, kRows, I);
            if (I == kRows - 1) last_state = ns;
        }
    }
    model_stream.discard(row_start[kRows]);
    model_normal_state = last_state;
}
