// Helpers shared by the unit tests.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "model/parameters.h"
#include "model/sample.h"

// Equal bit patterns; any two NaNs count as equal.
inline bool same_bits(float a, float b) {
    if (std::isnan(a) && std::isnan(b)) return true;
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Calls f(address, size in bytes) for every per-row column, the individual
// filter and every observed history: the whole process-wide sample.
template <class F>
void for_each_sample_array(F f) {
    f(M_arr, sizeof M_arr);
    f(KIDS_arr, sizeof KIDS_arr);
    f(EXP_U_arr, sizeof EXP_U_arr);
    f(SCHOOL_arr, sizeof SCHOOL_arr);
    f(WAGE_arr, sizeof WAGE_arr);
    f(AGE_arr, sizeof AGE_arr);
    f(PERIODS_arr, sizeof PERIODS_arr);
    f(RENT_MORT_arr, sizeof RENT_MORT_arr);
    f(D_MORT_arr, sizeof D_MORT_arr);
    f(REP1_arr, sizeof REP1_arr);
    f(REP2_arr, sizeof REP2_arr);
    f(REP3_arr, sizeof REP3_arr);
    f(TYPE3_arr, sizeof TYPE3_arr);
    f(TYPE2_arr, sizeof TYPE2_arr);
    f(WIFE_EDU_arr, sizeof WIFE_EDU_arr);
    f(IND_FILTER_arr, sizeof IND_FILTER_arr);
    f(occupation_arr, sizeof occupation_arr);
    f(live_arr, sizeof live_arr);
    f(work_arr, sizeof work_arr);
    f(sample_arr, sizeof sample_arr);
}

// Zeroes the whole sample: its state before any loader ran.
inline void clear_sample_arrays() {
    for_each_sample_array([](void* a, size_t n) { std::memset(a, 0, n); });
}

// The sample arrays are shared by every test in the process. A fixture that
// changes them holds one of these: it copies the whole sample when the
// fixture is made and puts it back when the fixture goes.
class SampleArraysSnapshot {
public:
    SampleArraysSnapshot() {
        size_t n = 0;
        for_each_sample_array([&n](void*, size_t size) { n += size; });
        saved_.resize(n);
        unsigned char* to = saved_.data();
        for_each_sample_array([&to](void* a, size_t size) {
            std::memcpy(to, a, size);
            to += size;
        });
    }
    ~SampleArraysSnapshot() {
        const unsigned char* from = saved_.data();
        for_each_sample_array([&from](void* a, size_t size) {
            std::memcpy(a, from, size);
            from += size;
        });
    }
    SampleArraysSnapshot(const SampleArraysSnapshot&) = delete;
    SampleArraysSnapshot& operator=(const SampleArraysSnapshot&) = delete;

private:
    std::vector<unsigned char> saved_;
};

// The parameter vector of a reference case, read as the programs read it:
// starting point, dynamic index list, then the dynamic starting point.
inline bool load_case_parameters(const std::string& dir, float p[kParameters]) {
    if (!load_starting_point((dir + "/params.txt").c_str(), p)) return false;
    DynamicIndexList list;
    load_dynamic_indexes((dir + "/params_index.txt").c_str(), list);  // 0: all parameters
    return load_dynamic_starting_point((dir + "/x.txt").c_str(), list, p);
}
