// accumulate_row_likelihood: the simulated likelihood of one row's observed
// history, with handle_missing_state for missing alternatives and the
// measurement densities of the observed wage and rent.
#pragma once

#include <cstdint>

#include "model/forward.h"
#include "model/messages.h"
#include "model/row_constants.h"
#include "model/transforms.h"

struct RowLikelihood {
    double row_likelihood;
    uint64_t counter_true;
    uint64_t counter_false;
};

// period_likelihood of period t of draw d whose observed alternative is
// missing; prints its message into `out` where the observation contradicts
// itself.
float handle_missing_state(int row, int t, int d, const ForwardRecords& rec, float W,
                           MessageBuffer& out);

float rent_density(const Transforms& tr, const RowConstants& rc, float sim_last_rent);
float wage_density(const Transforms& tr, const RowConstants& rc, const ForwardRecords& rec, int d);

void accumulate_row_likelihood(const Transforms& tr, const RowConstants& rc,
                               const ForwardRecords& rec, RowLikelihood& out, MessageBuffer& messages);
