// A batch single-precision exponential that returns, for every input, exactly
// what the platform's expf returns.
//
// On processors with AVX2 and FMA the platform uses a table-driven
// evaluation in double precision (32 entries of 2^(i/32) and a cubic
// polynomial, with fused multiply-adds); expf_batch repeats that arithmetic
// four lanes at a time. Inputs outside the table range (|x| >= 88, NaN) go to
// the platform's expf. Elsewhere, or if the start-up self-check finds any
// difference, expf_batch simply calls expf.
#pragma once

// y[i] = expf(x[i]) for i < n.
void expf_batch(const float* x, float* y, int n);

// True when the vector path is in use.
bool expf_batch_is_vector();

// The vector path itself, for the exhaustive test (only call it where
// expf_batch_is_vector() would be true).
void expf_batch_vector(const float* x, float* y, int n);
