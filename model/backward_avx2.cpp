// The backward pass for processors with AVX2: the same source compiled with
// -mavx2 (CMakeLists.txt), eight work regions per vector; like every unit,
// without contraction into fused multiply-adds.
#include "model/backward_pass.h"

void solve_emax_avx2(const Transforms& tr, RowConstants& rc, float* EMAX_mat, const float* draws,
                     Generator& g) {
    solve_emax_pass<kOrigins>(tr, rc, EMAX_mat, draws, g);
}
