// The backward pass for any x86-64 processor.
#include "model/backward_pass.h"

void solve_emax_scalar(const Transforms& tr, RowConstants& rc, float* EMAX_mat, const float* draws,
                       Generator& g) {
    solve_emax_pass<kOrigins>(tr, rc, EMAX_mat, draws, g);
}
