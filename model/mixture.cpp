#include "model/mixture.h"

#include <cerrno>
#include <cmath>
#include <string>

#include "model/output_checks.h"
#include "model/vocabulary.h"

namespace {

// Appends printf("%f ")-style text; room for any double.
void append_fixed(std::string& line, double value, const char* format) {
    char text[400];
    const int n = std::snprintf(text, sizeof text, format, value);
    if (n > 0) line.append(text, static_cast<size_t>(n) < sizeof text ? n : sizeof text - 1);
}

}  // namespace

double mix_types(const double row_likelihood[kRows], uint64_t counter_true, uint64_t counter_false,
                 const Transforms& tr, FILE* contribution_file) {
    const float correct = (100.0f * static_cast<float>(counter_true)) /
                          static_cast<float>(counter_true + counter_false);
    std::printf("counter true: %lu counter false: %lu correct: %f%%\n",
                static_cast<unsigned long>(counter_true), static_cast<unsigned long>(counter_false),
                static_cast<double>(correct));

    // The contribution line, formatted whole before it is written; kept from
    // one evaluation to the next.
    static std::string line;
    line.clear();

    // The share of each type block, widened to double: block 0 takes
    // type_probability[0], block 1 type_probability[2] and block 2
    // type_probability[1] (transforms.h).
    double block_share[kTypeBlocks];
    for (int b = 0; b < kTypeBlocks; ++b)
        block_share[b] = static_cast<double>(type_share_of_block(tr, b));
    double log_likelihood_sum = 0.0;
    for (int n = 0; n < kPersons; ++n) {
        const double mixture = (row_likelihood[n] * block_share[0] +
                                row_likelihood[n + kPersons] * block_share[1]) +
                               row_likelihood[n + 2 * kPersons] * block_share[2];
        double contribution;
        if (mixture < kMixtureFloor) {
            std::printf("-inf value was calculated for I=%hu\n"
                        "******************************************************\n",
                        static_cast<unsigned short>(n));
            contribution = kFloorContribution;
        } else {
            contribution = std::log(mixture);
        }
        log_likelihood_sum += contribution;
        if (contribution_file != nullptr) append_fixed(line, contribution, "%f ");
    }
    int write_error = 0;
    if (contribution_file != nullptr) {
        append_fixed(line, log_likelihood_sum, "%f\n");
        // One write of the whole line (the file is unbuffered): a run
        // stopped between two writes leaves no torn line, and a line that
        // does not fit on the disk is cut off again.
        write_error = write_whole_lines(contribution_file, line.data(), line.size());
    }
    std::printf("likelihood = %f\n", log_likelihood_sum);
    flush_standard_output();
    // The caller finds a failed write by ferror and reports it with this
    // error number.
    if (write_error != 0) errno = write_error;
    return 0.0 - log_likelihood_sum;
}
