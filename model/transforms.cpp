/*
 * Unpacks the flat parameter vector, entries 0 to 153, into the named coefficients of Transforms.
 * Some entries pass through expf, some become shares, and the rest are copied or scaled by a power
 * of ten. Position is the only link between an entry and its meaning, so inserting one shifts
 * every index after it. The scenario is stored with the result for init_individual and changes
 * only the travel-cost matrix here.
 */
#include "model/transforms.h"

#include <cmath>

void init_parameters(const float p[kParameters], Transforms& tr, const Scenario& scenario) {
    for (int k = 0; k < 7; ++k) tr.first_period_utility[k] = expf(p[k]);
    for (int k = 0; k < 3; ++k) tr.moving_cost_level[k] = expf(p[7 + k]);
    // Five entries each, for regions 1 to 5; init_individual sets regions 0 and 6 to zero.
    for (int k = 0; k < 5; ++k) {
        tr.region_utility_const[k] = p[10 + k] * 1000.0f;
        tr.region_utility_rep1[k] = p[15 + k] * 1000.0f;
        tr.region_utility_rep2[k] = p[20 + k] * 1000.0f;
        tr.region_utility_rep3[k] = p[25 + k] * 1000.0f;
    }
    // The rent terms stay on the log scale: init_individual adds them up and applies expf to the
    // sum.
    for (int k = 0; k < 7; ++k) tr.rent_level[k] = p[30 + k];
    tr.rent_coef_M = p[37] / 10000.0f;
    tr.rent_coef_KIDS = p[38] / 100.0f;
    tr.rent_coef_TYPE2 = p[39] / 10.0f;
    tr.rent_coef_TYPE3 = p[40] / 10.0f;
    for (int k = 0; k < 7; ++k) tr.white_wage_region[k] = p[41 + k] / 10.0f;
    for (int k = 0; k < 3; ++k) tr.white_wage_school[k] = p[48 + k] / 100.0f;
    tr.wage_coef_EXP_U = p[51] / 1000.0f;
    tr.wage_coef_EXP_U_sq = p[52] / 1000.0f;
    tr.white_wage_experience = p[53] / 100.0f;
    tr.white_wage_experience_sq = p[54] / 1000.0f;
    tr.wage_coef_over40 = p[55] / 10.0f;
    tr.white_wage_TYPE2 = p[56] / 10.0f;
    tr.white_wage_TYPE3 = p[57] / 10.0f;
    for (int k = 0; k < 7; ++k) tr.blue_wage_region[k] = p[58 + k] / 10.0f;
    for (int k = 0; k < 3; ++k) tr.blue_wage_school[k] = p[65 + k] / 100.0f;
    tr.blue_wage_experience = p[68] / 100.0f;
    tr.blue_wage_experience_sq = p[69] / 1000.0f;
    tr.blue_wage_TYPE2 = p[70] / 10.0f;
    tr.blue_wage_TYPE3 = p[71] / 10.0f;

    for (int k = 0; k < 3; ++k) tr.travel_cost_class[k] = expf(p[72 + k]);
    const float k1 = tr.travel_cost_class[0];
    const float k2 = tr.travel_cost_class[1];
    const float k3 = tr.travel_cost_class[2];
    for (int h = 0; h < 7; ++h) {
        for (int w = 0; w < 7; ++w) {
            // Ordering the pair makes the matrix symmetric: (4,3) and (3,4) both cost k3. Pairs
            // not named below, such as (2,3), keep the default k2, and staying in the region costs
            // 0.
            const int a = h < w ? h : w;
            const int b = h < w ? w : h;
            float c = k2;
            if (a == b) c = 0.0f;
            else if (a == 0 && (b == 1 || b == 2)) c = k1;
            else if ((a == 1 && (b == 2 || b == 3)) || (a == 3 && b == 4)) c = k3;
            tr.travel_cost_matrix[h][w] = c;
            // This copy keeps the costs as they are before the subsidy.
            tr.travel_cost_unscaled[h][w] = c;
        }
    }
    // The travel-cost subsidy pays 1 - f of the costs of four work regions.
    tr.scenario = scenario;
    // With f = 0.25 a cost of 100 falls to 75 for work region 4 and stays 100 for work region 3.
    if (scenario.type == type_travel_cost) {
        for (int h = 0; h < 7; ++h)
            for (int w = 0; w < 7; ++w)
                if (h != w && is_subsidised_column(w))
                    tr.travel_cost_matrix[h][w] = tr.travel_cost_matrix[h][w] * scenario.one_minus_f;
    }

    // These four enter 1 / (1 + exp(x)) in init_individual, so a larger value lowers the retention
    // probability.
    tr.retention_white_type1 = p[75];
    tr.retention_TYPE2 = p[76];
    tr.retention_TYPE3 = p[77];
    tr.retention_blue_type1 = p[78];
    for (int k = 0; k < 7; ++k) tr.white_offer_region[k] = p[79 + k];
    for (int k = 0; k < 3; ++k) tr.white_offer_school[k] = p[86 + k] / 10.0f;
    tr.offer_after_ue = p[89];
    tr.offer_coef_AGE = p[90] / 100.0f;
    tr.white_offer_t = p[91];
    tr.white_offer_t_sq = p[92];
    tr.white_offer_TYPE2 = p[93];
    tr.white_offer_TYPE3 = p[94];
    tr.first_period_offer_white = p[95];
    tr.first_period_offer_blue = p[96];
    for (int k = 0; k < 7; ++k) tr.blue_offer_region[k] = p[97 + k];
    tr.blue_offer_t = p[104];
    tr.blue_offer_t_sq = p[105];
    tr.blue_offer_TYPE2 = p[106];
    tr.blue_offer_TYPE3 = p[107];

    // The only place the type shares are formed (see Transforms).
    const float e1 = expf(p[108]);
    const float e2 = expf(p[109]);
    // Logit shares with type 0 as the base, whose exponential is 1: e1 = 1 and e2 = 2 give 0.25
    // and 0.5. Type 0 takes the remainder, 0.25, so the shares add up to 1 apart from rounding.
    const float denominator = (1.0f + e1) + e2;
    tr.type_probability[1] = e1 / denominator;
    tr.type_probability[2] = e2 / denominator;
    tr.type_probability[0] = (1.0f - tr.type_probability[1]) - tr.type_probability[2];

    tr.wage_sigma = p[110] / 10.0f;
    // Here the division comes before expf, so p[111] = 0 gives 1; wage_sigma above is only divided
    // and keeps the sign of its entry.
    tr.rent_sigma = expf(p[111] / 10.0f);
    const float e = expf(p[112]);
    // Logistic weight between 0 and 1: p[112] = 0 gives 0.5 for match and mismatch alike.
    tr.match_weight = e / (1.0f + e);
    tr.mismatch_weight = 1.0f - tr.match_weight;
    tr.wage_shock_scale_white = expf(p[113]);
    tr.wage_shock_scale_blue = expf(p[114]);
    tr.unemployment_utility = p[115];
    tr.wage_ratio_factor = expf(p[116]);
    tr.wage_persistence_white = p[117];
    tr.wage_persistence_blue = p[118];
    // Five consecutive blocks of seven, one entry per region, ending at p[153]. init_individual
    // multiplies the four married blocks by M, so they add nothing in rows where M is 0.
    for (int k = 0; k < 7; ++k) {
        tr.rent_growth[k] = p[119 + k];
        tr.married_utility_const[k] = p[126 + k];
        tr.married_utility_WIFE_EDU[k] = p[133 + k];
        tr.married_utility_KIDS[k] = p[140 + k];
        tr.married_utility_AGE[k] = p[147 + k];
    }
}
