// init_individual: the constants of one row, formed once from the row's
// columns and the call's transforms.
//
// Every member stays as init_individual forms it, except regional_rent: the
// backward pass's working rents, which it rewrites period by period (it
// takes the row by reference for that alone). The forward pass and the
// likelihood take the row const and form their rents from
// regional_rent_base.
#pragma once

#include <cstdint>

#include "model/transforms.h"

struct RowConstants {
    int row;
    int person;
    int type_block;
    float type_t1;  // 1 - TYPE2 - TYPE3: 1 in the rows of the base type
    float school_low, school_17, school_high;
    float moving_cost;
    float region_utility[7];
    float regional_rent_base[7];
    float rent_exponent[7];  // log of the unsubsidised monthly rent level
    float regional_rent[7];  // solve_emax's working rents: regional_rent_base here, left deflated
    float married_utility[7];
    float retention_prob_white;
    float retention_prob_blue;
    float white_wage_base;
    float blue_wage_base;
    float white_offer_base;
    float blue_offer_base;
    float annuity_factor;
    float terminal_multiplier;
    float AGE;
    int PERIODS;
    int last_observed_period;
    float WAGE;
    uint64_t RENT_MORT;
    uint16_t D_MORT;
    int filter_flag;  // 1: the row counts in the report's simulated figures
};

void init_individual(int row, const Transforms& tr, RowConstants& rc);
