// init_parameters: the single-precision quantities that one call of
// estimation derives from the 154 raw parameters.
#pragma once

#include "model/parameters.h"
#include "model/scenario.h"
#include "model/vocabulary.h"

struct Transforms {
    float first_period_utility[7];   // exp(p0..6)
    float moving_cost_level[3];      // exp(p7..9): base type, TYPE2, TYPE3
    float region_utility_const[5];   // p10..14 x 1000, housing regions 1..5
    float region_utility_rep1[5];    // p15..19 x 1000
    float region_utility_rep2[5];    // p20..24 x 1000
    float region_utility_rep3[5];    // p25..29 x 1000
    float rent_level[7];             // p30..36
    float rent_coef_M;               // p37 / 10000
    float rent_coef_KIDS;            // p38 / 100
    float rent_coef_TYPE2;           // p39 / 10
    float rent_coef_TYPE3;           // p40 / 10
    float white_wage_region[7];      // p41..47 / 10
    float white_wage_school[3];      // p48..50 / 100
    float wage_coef_EXP_U;           // p51 / 1000
    float wage_coef_EXP_U_sq;        // p52 / 1000
    float white_wage_experience;     // p53 / 100
    float white_wage_experience_sq;  // p54 / 1000
    float wage_coef_over40;          // p55 / 10
    float white_wage_TYPE2;          // p56 / 10
    float white_wage_TYPE3;          // p57 / 10
    float blue_wage_region[7];       // p58..64 / 10
    float blue_wage_school[3];       // p65..67 / 100
    float blue_wage_experience;      // p68 / 100
    float blue_wage_experience_sq;   // p69 / 1000
    float blue_wage_TYPE2;           // p70 / 10
    float blue_wage_TYPE3;           // p71 / 10
    float travel_cost_class[3];      // exp(p72..74)
    float travel_cost_matrix[7][7];  // [housing region][work region]
    float retention_white_type1;     // p75, times type_t1
    float retention_TYPE2;           // p76
    float retention_TYPE3;           // p77
    float retention_blue_type1;      // p78, times type_t1
    float white_offer_region[7];     // p79..85
    float white_offer_school[3];     // p86..88 / 10
    float offer_after_ue;            // p89
    float offer_coef_AGE;            // p90 / 100
    float white_offer_t;             // p91
    float white_offer_t_sq;          // p92
    float white_offer_TYPE2;         // p93
    float white_offer_TYPE3;         // p94
    float first_period_offer_white;  // p95
    float first_period_offer_blue;   // p96
    float blue_offer_region[7];      // p97..103
    float blue_offer_t;              // p104
    float blue_offer_t_sq;           // p105
    float blue_offer_TYPE2;          // p106
    float blue_offer_TYPE3;          // p107
    // The type shares, formed here once per call and read from here by the
    // likelihood's mixture and the fit report. Indexed as the report prints
    // them ("type k probability" is type_probability[k]): [1] = e1 / d,
    // [2] = e2 / d and [0] = (1 - [1]) - [2], with e1 = exp(p108),
    // e2 = exp(p109) and d = (1 + e1) + e2. The type blocks take them in
    // another order: see type_share_of_block.
    float type_probability[3];
    float wage_sigma;                // p110 / 10
    float rent_sigma;                // exp(p111 / 10)
    float match_weight;              // logistic of p112
    float mismatch_weight;           // 1 - match_weight
    float wage_shock_scale_white;    // exp(p113)
    float wage_shock_scale_blue;     // exp(p114)
    float unemployment_utility;      // p115
    float wage_ratio_factor;         // exp(p116)
    float wage_persistence_white;    // p117
    float wage_persistence_blue;     // p118
    float rent_growth[7];            // p119..125
    float married_utility_const[7];     // p126..132
    float married_utility_WIFE_EDU[7];  // p133..139
    float married_utility_KIDS[7];      // p140..146
    float married_utility_AGE[7];       // p147..153
    // The call's simulation type and fraction (policy and lump-sum programs),
    // and the travel costs before the travel-cost subsidy scaled them.
    Scenario scenario;
    float travel_cost_unscaled[7][7];
};

// The share that weights the rows of type block b (row / kPersons) in the
// likelihood: block 0 takes type_probability[0], block 1 type_probability[2]
// (from p109) and block 2 type_probability[1] (from p108). So block 1 is
// weighted by the share printed as "type 2 probability" and block 2 by the
// one printed as "type 1 probability".
inline constexpr int kTypeShareOfBlock[kTypeBlocks] = {0, 2, 1};
inline float type_share_of_block(const Transforms& tr, int block) {
    return tr.type_probability[kTypeShareOfBlock[block]];
}

void init_parameters(const float parameter_vector[kParameters], Transforms& tr,
                     const Scenario& scenario = Scenario{});
