// Helpers shared by the unit tests.
#pragma once

#include <cmath>
#include <cstring>
#include <string>

#include "model/parameters.h"
#include "model/sample.h"

// Equal bit patterns; any two NaNs count as equal.
inline bool same_bits(float a, float b) {
    if (std::isnan(a) && std::isnan(b)) return true;
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Zeroes every per-row column and observed history: the state of the
// process-wide sample before any loader ran. The arrays are shared by every
// test, so tests that set them start and end with this.
inline void clear_sample_arrays() {
    std::memset(M_arr, 0, sizeof M_arr);
    std::memset(KIDS_arr, 0, sizeof KIDS_arr);
    std::memset(EXP_U_arr, 0, sizeof EXP_U_arr);
    std::memset(SCHOOL_arr, 0, sizeof SCHOOL_arr);
    std::memset(WAGE_arr, 0, sizeof WAGE_arr);
    std::memset(AGE_arr, 0, sizeof AGE_arr);
    std::memset(PERIODS_arr, 0, sizeof PERIODS_arr);
    std::memset(RENT_MORT_arr, 0, sizeof RENT_MORT_arr);
    std::memset(D_MORT_arr, 0, sizeof D_MORT_arr);
    std::memset(REP1_arr, 0, sizeof REP1_arr);
    std::memset(REP2_arr, 0, sizeof REP2_arr);
    std::memset(REP3_arr, 0, sizeof REP3_arr);
    std::memset(TYPE3_arr, 0, sizeof TYPE3_arr);
    std::memset(TYPE2_arr, 0, sizeof TYPE2_arr);
    std::memset(WIFE_EDU_arr, 0, sizeof WIFE_EDU_arr);
    std::memset(occupation_arr, 0, sizeof occupation_arr);
    std::memset(live_arr, 0, sizeof live_arr);
    std::memset(work_arr, 0, sizeof work_arr);
    std::memset(sample_arr, 0, sizeof sample_arr);
}

// The parameter vector of a reference case, read as the programs read it:
// starting point, dynamic index list, then the dynamic starting point.
inline bool load_case_parameters(const std::string& dir, float p[kParameters]) {
    if (!load_starting_point((dir + "/params.txt").c_str(), p)) return false;
    DynamicIndexList list;
    load_dynamic_indexes((dir + "/params_index.txt").c_str(), list);  // 0: all parameters
    return load_dynamic_starting_point((dir + "/x.txt").c_str(), list, p);
}
