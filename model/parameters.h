// The parameter vector and its three files.
#pragma once

#include <cstdint>

#include "model/vocabulary.h"

struct DynamicIndexList {
    uint16_t index[kParameters];
    uint16_t count = 0;  // 0: every parameter is dynamic, in index order
};

bool load_starting_point(const char* file_name, float parameter_vector[kParameters]);
// Returns the number of dynamic indices; 0 on any failure.
uint16_t load_dynamic_indexes(const char* file_name, DynamicIndexList& list);
bool load_dynamic_starting_point(const char* file_name, const DynamicIndexList& list,
                                 float parameter_vector[kParameters]);
