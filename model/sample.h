// The sample: per-row input columns and observed histories, filled once by
// the loaders before the model runs and only read afterwards.
#pragma once

#include <cstdint>

#include "model/vocabulary.h"

extern uint16_t M_arr[kRows];
extern uint16_t KIDS_arr[kRows];
extern uint16_t EXP_U_arr[kRows];
extern uint16_t SCHOOL_arr[kRows];
extern float WAGE_arr[kRows];
extern uint16_t AGE_arr[kRows];
extern uint16_t PERIODS_arr[kRows];
extern uint64_t RENT_MORT_arr[kRows];
extern uint16_t D_MORT_arr[kRows];
extern uint16_t REP1_arr[kRows];
extern uint16_t REP2_arr[kRows];
extern uint16_t REP3_arr[kRows];
extern uint16_t TYPE3_arr[kRows];
extern uint16_t TYPE2_arr[kRows];
extern uint16_t WIFE_EDU_arr[kRows];

// The individual filter of the married-only simulation: 0/1 per row.
extern uint16_t IND_FILTER_arr[kRows];

extern int16_t occupation_arr[kRows][kObservedPeriods];
extern int16_t live_arr[kRows][kObservedPeriods];
extern int16_t work_arr[kRows][kObservedPeriods];
extern int16_t sample_arr[kRows][kObservedPeriods];

// Loaders: print their detail lines on standard output, return success.
bool load_individual_data(const char* file_name);
bool load_wife_education(const char* file_name);
bool load_moments_data(const char* file_name);
