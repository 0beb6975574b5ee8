/*
 * Turns one row of the sample arrays and the transformed parameters into the sums, probabilities
 * and factors that involve neither a period nor a draw. The arrays must be loaded and
 * init_parameters must have run before, since nothing is checked here. The type and school
 * indicators are formed first because the later sums multiply by them.
 */
#include "model/row_constants.h"

#include <cmath>

#include "model/config.h"
#include "model/sample.h"
#include "model/vocabulary.h"

void init_individual(int row, const Transforms& tr, RowConstants& rc) {
    rc.row = row;
    // Rows lie in blocks of kPersons: row kPersons + 3 gives person 3 and type_block 1.
    rc.person = row % kPersons;
    rc.type_block = row / kPersons;

    const float M = M_arr[row];
    const float KIDS = KIDS_arr[row];
    const float EXP_U = EXP_U_arr[row];
    // Squared in 64 bits because uint16_t operands promote to int, whose range the product leaves
    // from 46341 on; only the final result is rounded to float.
    const float EXP_U_sq = static_cast<float>(static_cast<int64_t>(EXP_U_arr[row]) * EXP_U_arr[row]);
    const unsigned school = SCHOOL_arr[row];
    const float AGE = AGE_arr[row];
    const float REP1 = REP1_arr[row];
    const float REP2 = REP2_arr[row];
    const float REP3 = REP3_arr[row];
    const float TYPE2 = TYPE2_arr[row];
    const float TYPE3 = TYPE3_arr[row];
    const float WIFE_EDU = WIFE_EDU_arr[row];

    rc.type_t1 = static_cast<float>(1 - static_cast<int>(TYPE2_arr[row]) - static_cast<int>(TYPE3_arr[row]));
    // Three exclusive classes, with 16 grouped with the years above 17: school 12 sets school_low,
    // 17 sets school_17, and 16 or 18 sets school_high.
    rc.school_low = school < 16 ? 1.0f : 0.0f;
    rc.school_17 = school == 17 ? 1.0f : 0.0f;
    rc.school_high = (school == 16 || school > 17) ? 1.0f : 0.0f;
    const float type_t1 = rc.type_t1;

    rc.moving_cost = tr.moving_cost_level[1] * TYPE2 + tr.moving_cost_level[2] * TYPE3 +
                     tr.moving_cost_level[0] * type_t1;
    if constexpr (!cfg.with_mobility) rc.moving_cost = INFINITY;  // nobody moves

    // Regions 0 and 6 are the zero reference; regions 1 to 5 use element r - 1 of the five-element
    // coefficient arrays.
    rc.region_utility[0] = 0.0f;
    rc.region_utility[6] = 0.0f;
    for (int r = 1; r <= 5; ++r) {
        rc.region_utility[r] = tr.region_utility_const[r - 1] + REP1 * tr.region_utility_rep1[r - 1] +
                               REP2 * tr.region_utility_rep2[r - 1] +
                               REP3 * tr.region_utility_rep3[r - 1];
    }
    const Scenario& sc = tr.scenario;
    for (int r = 0; r < 7; ++r) {
        rc.rent_exponent[r] = tr.rent_level[r] + tr.rent_coef_M * M + tr.rent_coef_KIDS * KIDS +
                              tr.rent_coef_TYPE2 * TYPE2 + tr.rent_coef_TYPE3 * TYPE3;
        // The subsidy scales the level and leaves rent_exponent alone: with f = 0.25 the base of
        // regions 4 and 5 is multiplied by 0.75.
        rc.regional_rent_base[r] = kMonthsPerPeriod * expf(rc.rent_exponent[r]);
        // The rent subsidy lowers the rent level of the target regions.
        if (sc.type == type_rent && is_target_region(r))
            rc.regional_rent_base[r] = rc.regional_rent_base[r] * sc.one_minus_f;
        rc.regional_rent[r] = rc.regional_rent_base[r];
        rc.married_utility[r] =
            M * (tr.married_utility_const[r] + WIFE_EDU * tr.married_utility_WIFE_EDU[r] +
                 KIDS * tr.married_utility_KIDS[r] + AGE * tr.married_utility_AGE[r]);
    }

    // Logistic form 1 / (1 + exp(x)): x = 0 gives 0.5, and a larger sum lowers the probability.
    // White and blue differ only in the type 1 coefficient.
    rc.retention_prob_white =
        1.0f / (1.0f + expf(type_t1 * tr.retention_white_type1 +
                            TYPE2 * tr.retention_TYPE2 + TYPE3 * tr.retention_TYPE3));
    rc.retention_prob_blue =
        1.0f / (1.0f + expf(TYPE2 * tr.retention_TYPE2 + TYPE3 * tr.retention_TYPE3 +
                            type_t1 * tr.retention_blue_type1));

    // Holds only terms fixed for the row; the region, experience and over-40 coefficients of
    // Transforms are not included.
    rc.white_wage_base = tr.white_wage_school[0] * rc.school_low +
                         tr.white_wage_school[1] * rc.school_17 +
                         tr.white_wage_school[2] * rc.school_high + tr.wage_coef_EXP_U * EXP_U +
                         tr.wage_coef_EXP_U_sq * EXP_U_sq + tr.white_wage_TYPE2 * TYPE2 +
                         tr.white_wage_TYPE3 * TYPE3;
    rc.blue_wage_base = tr.blue_wage_school[0] * rc.school_low +
                        tr.blue_wage_school[1] * rc.school_17 +
                        tr.blue_wage_school[2] * rc.school_high + tr.wage_coef_EXP_U * EXP_U +
                        tr.wage_coef_EXP_U_sq * EXP_U_sq + tr.blue_wage_TYPE2 * TYPE2 +
                        tr.blue_wage_TYPE3 * TYPE3;
    rc.white_offer_base = tr.white_offer_school[0] * rc.school_low +
                          tr.white_offer_school[1] * rc.school_17 +
                          tr.white_offer_school[2] * rc.school_high + tr.offer_coef_AGE * AGE +
                          tr.white_offer_TYPE2 * TYPE2 + tr.white_offer_TYPE3 * TYPE3;
    // Unlike the white base, this one has no school term.
    rc.blue_offer_base =
        tr.offer_coef_AGE * AGE + tr.blue_offer_TYPE2 * TYPE2 + tr.blue_offer_TYPE3 * TYPE3;

    // Equals (1 - 1/P) / kAnnuityRate. At AGE = kAnnuityEndAge, P is 1, the factor 0 and
    // terminal_multiplier 1.
    const float P = powf(kAnnuityGrowth, kAnnuityEndAge - AGE);
    rc.annuity_factor = (P - 1.0f) / (P * kAnnuityRate);
    rc.terminal_multiplier = 1.0f + rc.annuity_factor;

    rc.AGE = AGE;
    rc.PERIODS = PERIODS_arr[row];
    // Zero-based, so a row with PERIODS 0 gets -1.
    rc.last_observed_period = rc.PERIODS - 1;
    rc.WAGE = WAGE_arr[row];
    rc.RENT_MORT = RENT_MORT_arr[row];
    rc.D_MORT = D_MORT_arr[row];
    rc.filter_flag = sc.type == type_married_only ? IND_FILTER_arr[row] : 1;
}
