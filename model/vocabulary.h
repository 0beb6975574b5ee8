// The model's vocabulary: its sizes, the coding of occupations and
// alternatives, and the constants the phases share. Includes nothing of the
// project, so every other header may include it.
#pragma once

// Sizes.
inline constexpr int kPersons = 697;                   // persons in the sample
inline constexpr int kTypeBlocks = 3;                  // rows per person, one per unobserved type
inline constexpr int kRows = kTypeBlocks * kPersons;   // 2091: row = block * kPersons + person
inline constexpr int kRegions = 7;                     // housing and work regions
inline constexpr int kObservedPeriods = 13;            // periods the observed histories hold
inline constexpr int kMaxPeriods = 20;                 // periods a path can simulate
inline constexpr int kAlternatives = 63;               // choice codes 0..62
inline constexpr int kParameters = 154;                // entries of the parameter vector
inline constexpr int kWageErrorStates = 6;             // carried wage shock: 0 none, 1..5 its quintile

// Occupations, as the observed histories and the value table code them.
enum Occupation { UE = 0, WHITE = 1, BLUE = 2 };
inline constexpr int kOccupations = 3;

// Choice codes: code = 7 * q + k with k the housing region and quotient q
// 0 UE, 1 BLUE, 2 + w WHITE in work region w.
inline constexpr int ue_code(int k) { return k; }
inline constexpr int blue_code(int k) { return kRegions + k; }
inline constexpr int white_code(int w, int k) { return 2 * kRegions + kRegions * w + k; }
inline constexpr int code_quotient(int code) { return code / kRegions; }
inline constexpr int code_housing(int code) { return code % kRegions; }
// The occupation of a quotient (note the order: quotient 1 is BLUE).
inline constexpr Occupation occupation_of_quotient(int q) {
    return q == 0 ? UE : q == 1 ? BLUE : WHITE;
}
// The work region of a WHITE quotient.
inline constexpr int white_work_region(int q) { return q - 2; }
// The quotient of a path's own position: the code that keeps it where it is.
inline constexpr int own_code(int o, int h, int wp) {
    return o == UE ? ue_code(h) : o == BLUE ? blue_code(h) : white_code(wp, h);
}

// Persons whose simulated wage is taken from a period of their own, and
// that period; their last period records a rent but no wage.
inline constexpr int kWagePeriodPersonCount = 5;
inline constexpr int kWagePeriodPersons[kWagePeriodPersonCount] = {84, 214, 399, 620, 640};
inline constexpr int kWagePeriods[kWagePeriodPersonCount] = {7, 6, 1, 3, 3};
// The wage period of a person, or -1.
inline constexpr int wage_period_override(int person) {
    for (int i = 0; i < kWagePeriodPersonCount; ++i)
        if (kWagePeriodPersons[i] == person) return kWagePeriods[i];
    return -1;
}
inline constexpr bool is_wage_period_person(int person) { return wage_period_override(person) >= 0; }

// Named constants.
inline constexpr float kMonthsPerPeriod = 6.0f;        // a period is half a year; data amounts are monthly
inline constexpr float discount_factor = 0.985f;       // per period
inline constexpr float kAnnuityGrowth = 1.0152284f;    // per-period factor of the terminal annuity
inline constexpr float kAnnuityRate = 0.015228391f;    // per-period rate of the terminal annuity
inline constexpr float kAnnuityEndAge = 75.0f;         // age at which the terminal annuity ends
inline constexpr float kInvSqrt2Pi = 0.3989423f;       // 1 / sqrt(2 pi), single precision
inline constexpr double kMixtureFloor = 1e-300;        // a person's mixture below this counts as zero
inline constexpr double kFloorContribution = -110.0;   // the log-likelihood contribution given then
