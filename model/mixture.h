// mix_types: the counters line, the type mixture of each person's three rows,
// the log-likelihood and the result of estimation.
#pragma once

#include <cstdint>
#include <cstdio>

#include "model/sample.h"
#include "model/transforms.h"

// Mixes row_likelihood over the type blocks, prints the counters line, the
// underflow messages and the likelihood line; writes the contribution line
// into contribution_file where it is not null, in one fwrite (one write when
// the file is unbuffered). After a failed write the file's error flag is set
// and errno holds the write's error number. Returns 0 - the log-likelihood.
double mix_types(const double row_likelihood[kRows], uint64_t counter_true, uint64_t counter_false,
                 const Transforms& tr, FILE* contribution_file);
