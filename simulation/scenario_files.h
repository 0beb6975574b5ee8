// The two extra input files of the policy programs.
#pragma once

// Fills IND_FILTER_arr from "ind_filter.txt" (2091 lines of 0 or 1).
bool load_individual_filter(const char* file_name);

// The seven future-interest values; loaded, and read by nothing.
extern float FR[7];

// Reads one line of seven values; an empty file is accepted.
bool load_future_interest(const char* file_name);
