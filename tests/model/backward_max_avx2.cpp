// The maxima of the backward pass with the flags of its AVX2 build.
#include "tests/model/backward_max_forms.h"

backward_max::MaxSteps backward_max::max_steps_avx2() { return make_max_steps("avx2"); }
