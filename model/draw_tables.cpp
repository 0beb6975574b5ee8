#include "model/draw_tables.h"

#include <emmintrin.h>
#include <omp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "model/platform.h"

namespace {

constexpr uint64_t kDeviatesPerRow = static_cast<uint64_t>(kCell) * (kBackwardDraws + kForwardDraws);
// Rows hold an even number of deviates, so each row starts with a fresh pair.
static_assert(kDeviatesPerRow % 2 == 0);
constexpr uint64_t kPairsPerRow = kDeviatesPerRow / 2;

Generator row_starts[kRows + 1];
float* stored_backward = nullptr;
float* stored_forward = nullptr;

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

// Accepted tries among the n values of u (n even).
inline uint64_t accepted_in(const float* u, int n) {
    uint64_t accepted = 0;
    int i = 0;
    for (; i + 8 <= n; i += 8) accepted += accepted_of_four(u + i);
    for (; i < n; i += 2) accepted += accepts(u[i], u[i + 1]);
    return accepted;
}

// Steps over `pairs` accepted tries and the rejected ones before them.
void skip_pairs(Generator& g, uint64_t pairs) {
    // At least `pairs` tries are still to come, so taking that many at once
    // never overshoots; what they leave over is taken the same way.
    constexpr int kTries = 2048;
    alignas(16) float u[2 * kTries];
    while (pairs >= 4) {
        const int tries = pairs < kTries ? static_cast<int>(pairs) : kTries;
        g.fill_rand01(u, 2 * tries);
        pairs -= accepted_in(u, 2 * tries);
    }
    while (pairs > 0) {
        const float u1 = rand01(g);
        const float u2 = rand01(g);
        if (accepts(u1, u2)) --pairs;
    }
}

// Row starts with one thread: a straight scan.
void find_rows_in_order(const Generator& start) {
    PolarScan scan(start);
    Generator g = start;
    for (int I = 0; I < kRows; ++I) {
        g.discard(scan.take(kPairsPerRow));
        row_starts[I + 1] = g;
    }
}

// Row starts with several threads. Tries take two values each from the
// fill's first value on, so the accepted tries of any even-aligned block of
// the stream can be counted on their own: the threads count the tries of
// blocks of kBlockValues values, each from a jump to its chunk; the prefix
// sums give the block that holds a row's first value, and that block alone
// is walked.
void find_rows_in_blocks(const Generator& start) {
    constexpr uint64_t kBlockValues = 4096;
    constexpr uint64_t kChunkBlocks = 256;
    constexpr uint64_t kPairs = kPairsPerRow * kRows;
    // Tries are accepted with probability pi/4; a margin of 0.1 percent is
    // some hundred standard deviations. Short of it, more chunks are counted.
    const double expected_values = 2.0 * static_cast<double>(kPairs) / 0.7853981633974483;
    uint64_t chunks =
        static_cast<uint64_t>(expected_values * 1.001 / (kBlockValues * kChunkBlocks)) + 1;
    std::vector<uint16_t> block_count;
    std::vector<uint64_t> before(1, 0);  // accepted tries before block b
    uint64_t counted = 0;                // chunks counted
    while (before.back() < kPairs) {
        block_count.resize(chunks * kChunkBlocks);
#pragma omp parallel
        {
            set_floating_point_mode();
            alignas(16) float u[kBlockValues];
#pragma omp for schedule(dynamic, 1)
            for (uint64_t c = counted; c < chunks; ++c) {
                Generator g = start;
                g.apply(Generator::jump_of(c * kChunkBlocks * kBlockValues));
                for (uint64_t b = 0; b < kChunkBlocks; ++b) {
                    g.fill_rand01(u, kBlockValues);
                    block_count[c * kChunkBlocks + b] =
                        static_cast<uint16_t>(accepted_in(u, kBlockValues));
                }
            }
        }
        for (uint64_t b = counted * kChunkBlocks; b < chunks * kChunkBlocks; ++b)
            before.push_back(before.back() + block_count[b]);
        counted = chunks;
        chunks += chunks / 100 + 1;
    }

#pragma omp parallel for schedule(dynamic, 16)
    for (int I = 1; I <= kRows; ++I) {
        set_floating_point_mode();
        // The block holding the last value of the row before: the first whose
        // end has taken target tries.
        const uint64_t target = kPairsPerRow * static_cast<uint64_t>(I);
        const uint64_t b = static_cast<uint64_t>(
            std::lower_bound(before.begin() + 1, before.end(), target) - (before.begin() + 1));
        Generator g = start;
        g.discard(b * kBlockValues);
        const uint64_t within = PolarScan(g).take(target - before[b]);
        g.discard(within);
        row_starts[I] = g;
    }
}

}  // namespace

Generator model_stream;

void find_draw_rows() {
    model_stream.seed(12345);
    row_starts[0] = model_stream;
    if (omp_get_max_threads() == 1)
        find_rows_in_order(model_stream);
    else
        find_rows_in_blocks(model_stream);
    model_stream = row_starts[kRows];
}

const Generator& draw_row_start(int I) { return row_starts[I]; }

void fill_row_draws(int I, const RowDrawUse& use, float* backward, float* forward) {
    Generator g = row_starts[I];
    NormalState ns;
    // Deviates not read are stepped over in one run, up to the next one read.
    uint64_t pending = 0;
    auto catch_up = [&] {
        skip_deviates(g, ns, pending);
        pending = 0;
    };
    for (int c = 0; c < kCell; ++c) {
        const int t = c / kSlotValues;
        if (!use.backward && t >= use.forward_slots) break;  // the rest of the row is not read
        if (use.backward) {
            catch_up();
            for (int k = 0; k < kBackwardDraws; ++k) backward[k * kBackwardStride + c] = randn01(g, ns);
        } else {
            pending += kBackwardDraws;
        }
        int formed = 0;
        if (t < use.forward_slots && use.forward_draws > 0) {
            catch_up();
            for (; formed < use.forward_draws; ++formed)
                forward[formed * kForwardStride + c] = randn01(g, ns);
        }
        pending += static_cast<uint64_t>(kForwardDraws - formed);
    }
    if (!use.backward) return;

    // Period 20: slot 0 of the next row, drawn from that row's start. The
    // table has 20 slots (periods 0..19) but the backward pass also needs
    // shocks for period 20; it reads them one slot past the row's last,
    // which in the table's storage order is where the successor row's slot 0
    // lies. That is deliberate: the reference outputs were made with these
    // values, so they are reproduced here, wrap-around of the last row
    // included. They are standard normals like any other, so nothing about
    // the model is wrong; only their source is unusual.
    const bool last_row = I + 1 == kRows;
    Generator h = row_starts[last_row ? 0 : I + 1];
    NormalState hs;
    for (int c = 0; c < kSlotValues; ++c) {
        if (c > 0) skip_deviates(h, hs, kForwardDraws);
        for (int k = 0; k < kBackwardDraws; ++k) {
            // The last row takes draw k + 1 of row 0, its last draw draw 0.
            const int to = last_row ? (k + kBackwardDraws - 1) % kBackwardDraws : k;
            backward[to * kBackwardStride + kCell + c] = randn01(h, hs);
        }
    }
}

void fill_stored_draws() {
    constexpr bool kBackward = cfg.with_backward_induction;
    const size_t backward_values = kBackward ? kRows * kRowBackwardValues : 0;
    const size_t forward_values = kRows * kRowForwardValues;
    if constexpr (kBackward) stored_backward = static_cast<float*>(std::calloc(backward_values, sizeof(float)));
    stored_forward = static_cast<float*>(std::calloc(forward_values, sizeof(float)));
    if ((kBackward && stored_backward == nullptr) || stored_forward == nullptr) {
        std::fprintf(stderr, "failed to allocate the draw tables (%zu bytes)\n",
                     (backward_values + forward_values) * sizeof(float));
        std::exit(255);
    }
    const RowDrawUse all{kBackward, kForwardDraws, kSlots};
#pragma omp parallel for schedule(dynamic, 1)
    for (int I = 0; I < kRows; ++I) {
        set_floating_point_mode();
        fill_row_draws(I, all, kBackward ? stored_backward + I * kRowBackwardValues : nullptr,
                       stored_forward + I * kRowForwardValues);
    }
}

const float* stored_backward_draws(int I) {
    return stored_backward != nullptr ? stored_backward + I * kRowBackwardValues : nullptr;
}
const float* stored_forward_draws(int I) { return stored_forward + I * kRowForwardValues; }

void fill_draw_tables() {
    find_draw_rows();
    if constexpr (cfg.draw_storage == DrawStorage::stored) fill_stored_draws();
}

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

void skip_deviates(Generator& g, NormalState& ns, uint64_t n) {
    if (n == 0) return;
    if (ns.use_last == 1) {
        ns.use_last = 0;
        --n;
    }
    skip_pairs(g, n / 2);
    // An odd count ends on the first deviate of a pair: the pair is formed
    // for the second, which the next call returns.
    if (n % 2 == 1) randn01(g, ns);
}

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
