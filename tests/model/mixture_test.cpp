/*
 * Checks mix_types, which blends each person's three block likelihoods with the type shares, adds
 * up the logs of the blends and returns that sum negated. SetUp chooses shares of 1, 0 and 0 and
 * sets each likelihood to 1, so a person starts with a contribution of log 1 = 0 and a test sees
 * just what it changes. Tests alter persons through set_person, then call run, which returns the
 * result and replaces the console text in printed, so printed is to be read after run.
 */
#include "model/mixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "model/parameters.h"

namespace {

const std::string kStars(54, '*');

std::string underflow_message(int person) {
    return "-inf value was calculated for I=" + std::to_string(person) + "\n" + kStars + "\n";
}

std::string format(const char* f, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

class MixtureTest : public testing::Test {
protected:
    void SetUp() override {
        // Type shares exp(-200) / (...) are 0 in single precision: every
        // person's mixture is exactly its type block 0 row.
        set_type_parameters(-200.0f, -200.0f);
        // The zeros must be exact, because a tiny share would still let blocks 1 and 2 into the
        // mixture. exp(-200) is about 1.4e-87, while the smallest positive float is about 1.4e-45.
        ASSERT_EQ(tr.type_probability[1], 0.0f);
        ASSERT_EQ(tr.type_probability[2], 0.0f);
        for (double& l : likelihood) l = 1.0;
    }

    void set_type_parameters(float p108, float p109) {
        float p[kParameters] = {};
        p[108] = p108;
        p[109] = p109;
        init_parameters(p, tr);
    }

    // The three blocks lie one after another, kPersons apart: with 697 persons, person 5 owns
    // elements 5, 702 and 1399.
    void set_person(int n, double block0, double block1, double block2) {
        likelihood[n] = block0;
        likelihood[n + kPersons] = block1;
        likelihood[n + 2 * kPersons] = block2;
    }

    // Runs mix_types, keeping what it prints.
    double run(uint64_t counter_true = 3, uint64_t counter_false = 1, FILE* file = nullptr) {
        testing::internal::CaptureStdout();
        const double r = mix_types(likelihood, counter_true, counter_false, tr, file);
        printed = testing::internal::GetCapturedStdout();
        return r;
    }

    Transforms tr;
    double likelihood[kRows];
    std::string printed;
};

TEST_F(MixtureTest, UnderflowingPersonsPrintTheirIndexAndContributeMinus110) {
    set_person(5, 0.0, 0.0, 0.0);
    set_person(kPersons - 1, 0.0, 0.0, 0.0);
    const double r = run();
    // The printed sum keeps its sign while the returned value is negated: two floored persons give
    // -110 - 110 = -220 on the console and 220 as the result. The percentage is 100 * 3 / (3 + 1)
    // = 75.
    EXPECT_EQ(printed, "counter true: 3 counter false: 1 correct: 75.000000%\n" +
                           underflow_message(5) + underflow_message(696) +
                           "likelihood = -220.000000\n");
    EXPECT_EQ(r, 220.0);
}

TEST_F(MixtureTest, FloorAppliesOnlyBelow1e300) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double mixture;
        bool floored;
    };
    // nextafter gives the largest double below 1e-300, so the second and third cases pin the
    // comparison as strictly less-than. A NaN compares false and is therefore not floored.
    const Case cases[] = {
        {0.0, true},
        {std::nextafter(1e-300, 0.0), true},
        {1e-300, false},
        {1e-200, false},
        {nan, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mixture);
        for (double& l : likelihood) l = 1.0;
        set_person(40, c.mixture, 1.0, 1.0);
        const double r = run();
        EXPECT_EQ(printed.find("-inf value") != std::string::npos, c.floored);
        if (c.floored) {
            EXPECT_EQ(r, 110.0);
        } else if (std::isnan(c.mixture)) {
            EXPECT_TRUE(std::isnan(r));
        } else {
            EXPECT_EQ(r, -std::log(c.mixture));
            // log(1e-300) is about -690.8, so an unfloored person can weigh far more than a
            // floored one; -110 is a replacement value, not a lower bound.
            EXPECT_LT(-r, -110.0);
        }
    }
}

TEST_F(MixtureTest, TypeBlocksWeightedByTheirShares) {
    // Block 0 takes type_probability[0], block 1 type_probability[2] and
    // block 2 type_probability[1].
    set_type_parameters(0.3f, -0.7f);
    const double share0 = tr.type_probability[0];
    const double share1 = tr.type_probability[1];
    const double share2 = tr.type_probability[2];
    // With e^0.3 = 1.350 and e^-0.7 = 0.497 the denominator is 2.846, which gives shares of about
    // 0.351, 0.474 and 0.174.
    ASSERT_GT(share1 - share2, 0.1);  // swapping the shares would show
    ASSERT_GT(share0 - share2, 0.05);
    set_person(7, 0.5, 0.25, 0.125);
    double sum = 0.0;
    // The float shares, widened to double, need not add up to exactly 1, so the other 696 persons
    // may each add a small log that has to be counted too.
    for (int n = 0; n < kPersons; ++n) {
        const double m =
            n == 7 ? (0.5 * share0 + 0.25 * share2) + 0.125 * share1 : (share0 + share2) + share1;
        sum += std::log(m);
    }
    const double r = run();
    EXPECT_DOUBLE_EQ(r, -sum);
    const size_t at = printed.find("likelihood = ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(printed.substr(at), format("likelihood = %f\n", sum));
}

TEST_F(MixtureTest, ContributionLineHoldsEveryPersonThenTheSum) {
    // The mixture is 0 although blocks 1 and 2 hold 1, since their shares are 0.
    set_person(5, 0.0, 1.0, 1.0);
    set_person(9, 0.5, 1.0, 1.0);
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    const double r = run(3, 1, file);

    std::string want;
    for (int n = 0; n < kPersons; ++n)
        want += format("%f ", n == 5 ? -110.0 : (n == 9 ? std::log(0.5) : 0.0));
    want += format("%f\n", -110.0 + std::log(0.5));
    std::rewind(file);
    std::string got;
    for (int ch; (ch = std::fgetc(file)) != EOF;) got += static_cast<char>(ch);
    std::fclose(file);
    EXPECT_EQ(got, want);
    EXPECT_EQ(r, 110.0 - std::log(0.5));
}

TEST_F(MixtureTest, CountersLineInSinglePrecision) {
    volatile float zero = 0.0f;  // a run-time 0 / 0, as the program forms it
    const std::string nan_text = format("%f", static_cast<double>((100.0f * zero) / zero));
    const uint64_t big = 3000000000u;  // the sum of two does not fit 32 bits
    const std::string big_text = format(
        "%f", static_cast<double>((100.0f * static_cast<float>(big)) / static_cast<float>(2 * big)));
    ASSERT_NEAR(std::stod(big_text), 50.0, 1e-4);
    struct Case {
        uint64_t t, f;
        std::string line;
    };
    // 100 / 3 prints as 33.333332 in single precision; in double it would print as 33.333333.
    const Case cases[] = {
        {3, 1, "counter true: 3 counter false: 1 correct: 75.000000%\n"},
        {1, 2, "counter true: 1 counter false: 2 correct: 33.333332%\n"},
        {big, big, "counter true: 3000000000 counter false: 3000000000 correct: " + big_text + "%\n"},
        {0, 0, "counter true: 0 counter false: 0 correct: " + nan_text + "%\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        run(c.t, c.f);
        EXPECT_EQ(printed.substr(0, printed.find('\n') + 1), c.line);
    }
}

}  // namespace
