#include "model/backward.h"

namespace {

using Pass = void (*)(const Transforms&, RowConstants&, float*, const float*, Generator&);

// The AVX2 build where the processor has it, decided once before main runs.
Pass choose_pass() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? solve_emax_avx2 : solve_emax_scalar;
}

const Pass pass = choose_pass();

}  // namespace

void solve_emax(const Transforms& tr, RowConstants& rc, float* EMAX_mat, const float* draws,
                Generator& g) {
    pass(tr, rc, EMAX_mat, draws, g);
}

bool solve_emax_uses_avx2() { return pass == solve_emax_avx2; }
