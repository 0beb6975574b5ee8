#include "model/mixture.h"

#include <cmath>

double mix_types(const double row_likelihood[kRows], uint64_t counter_true, uint64_t counter_false,
                 const Transforms& tr, FILE* contribution_file) {
    const float correct = (100.0f * static_cast<float>(counter_true)) /
                          static_cast<float>(counter_true + counter_false);
    std::printf("counter true: %lu counter false: %lu correct: %f%%\n",
                static_cast<unsigned long>(counter_true), static_cast<unsigned long>(counter_false),
                static_cast<double>(correct));

    const double pi0 = static_cast<double>((1.0f - tr.type_probability[1]) - tr.type_probability[2]);
    const double pi1 = static_cast<double>(tr.type_probability[1]);
    const double pi2 = static_cast<double>(tr.type_probability[2]);
    double log_likelihood_sum = 0.0;
    for (int n = 0; n < kPersons; ++n) {
        const double mixture = (row_likelihood[n] * pi0 + row_likelihood[n + kPersons] * pi2) +
                               row_likelihood[n + 2 * kPersons] * pi1;
        double contribution;
        if (mixture < 1e-300) {
            std::printf("-inf value was calculated for I=%hu\n"
                        "******************************************************\n",
                        static_cast<unsigned short>(n));
            contribution = -110.0;
        } else {
            contribution = std::log(mixture);
        }
        log_likelihood_sum += contribution;
        if (contribution_file != nullptr) std::fprintf(contribution_file, "%f ", contribution);
    }
    if (contribution_file != nullptr) {
        std::fprintf(contribution_file, "%f\n", log_likelihood_sum);
        std::fflush(contribution_file);
    }
    std::printf("likelihood = %f\n", log_likelihood_sum);
    std::fflush(stdout);
    return 0.0 - log_likelihood_sum;
}
