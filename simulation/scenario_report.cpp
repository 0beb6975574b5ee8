/*
 * Formats results that the core has already computed and writes them to standard output, changing
 * none of them. The cost table needs a Transforms filled by init_parameters; the report needs the
 * accumulators of a finished run.
 */
#include "simulation/scenario_report.h"

#include <cstdio>

#include "model/scenario.h"
#include "model/vocabulary.h"

void print_travel_cost_table(const Transforms& tr) {
    const char* line =
        "--------------------------------------------------------------------------------------------"
        "------------------------------\n";
    std::printf("%s", line);
    std::printf("| region |       1       |       2       |       3       |       4       |       5"
                "       |       6       |       7       |\n");
    std::printf("%s", line);
    // Rows are housing regions and columns work regions, both labelled from 1 while the indices
    // start at 0.
    for (int h = 0; h < 7; ++h) {
        std::printf("%hu   \t", static_cast<unsigned short>(h + 1));
        for (int w = 0; w < 7; ++w)
            std::printf("%f\t", static_cast<double>(tr.travel_cost_matrix[h][w]));
        std::printf("\n");
    }
}

void scenario_report(const ScenarioAccumulators& acc, uint32_t type) {
    std::printf("==============================\n");
    // Types without a title here, such as 0 or the lump sum, leave the two rules with nothing
    // between them.
    if (type == type_rent) std::printf("rent subsidy simulation\n");
    else if (type == type_wage) std::printf("wage subsidy simulation\n");
    else if (type == type_travel_cost) std::printf("travel cost subsidy simulation\n");
    std::printf("==============================\ntotal cost = %f\n", acc.total_cost / 1000.0);
    std::printf("------------------------------------------\n");
    std::printf(" T |   Count   |   Average Max Utility   |\n");
    std::printf("------------------------------------------\n");
    for (int t = 0; t < kMaxPeriods; ++t) {
        const uint64_t n = acc.utility_count[t];
        // A period that counted nobody prints 0 instead of dividing by zero; a sum of 9000 over 4
        // prints 2250.
        const double average = n == 0 ? 0.0 : acc.utility_sum[t] / static_cast<double>(n);
        std::printf("%hu\t%lu\t%.0f\n", static_cast<unsigned short>(t), static_cast<unsigned long>(n),
                    average);
    }
}
