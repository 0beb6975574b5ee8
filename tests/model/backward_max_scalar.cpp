// The maxima of the backward pass with the flags of its build for any
// x86-64 processor.
#include "tests/model/backward_max_forms.h"

backward_max::MaxSteps backward_max::max_steps_scalar() { return make_max_steps("scalar"); }
