/*
 * Runs choice_scan on small hand-built tables of period values and checks the chosen code, its
 * value, the two flags and the value kept per code. Each table starts from blank_values, which
 * closes the alternatives that may be read and poisons the arrays that must not be; the case then
 * sets the few entries it is about. The expected results fix the scan's rules: moving pairs cost
 * MC and come before the staying pairs of region h, a later pair wins only if strictly greater,
 * and choice_value keeps the last pair written for a code, which need not be the best one.
 */
#include "model/choice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

// Minus infinity marks an alternative that is not open: subtracting MC leaves it unchanged, and it
// can never be strictly greater than the starting best.
constexpr float kInf = std::numeric_limits<float>::infinity();
// A value far above anything a case sets: an array that the previous
// occupation must not use holds it everywhere, so reading it by mistake
// changes the choice.
constexpr float kPoison = 1.0e6f;

void fill(float* a, int n, float v) {
    for (int i = 0; i < n; ++i) a[i] = v;
}

// Every alternative unavailable, except the arrays the scan of this previous
// occupation never reads, which hold kPoison.
PeriodValues blank_values(int previous_occupation, bool first_period) {
    PeriodValues v;
    fill(v.ue, 7, -kInf);
    fill(v.blue_new_after_ue, 7, -kInf);
    fill(v.blue_new, 7, -kInf);
    fill(v.blue_stay, 7, -kInf);
    // The white tables are 7 by 7, housing region first and work region second, filled here as 49
    // consecutive floats.
    fill(&v.white_new_after_ue[0][0], 49, -kInf);
    fill(&v.white_new[0][0], 49, -kInf);
    fill(&v.white_stay[0][0], 49, -kInf);
    // The first period is treated as if the person came from UE, whatever previous_occupation
    // says, so only the after-UE offers may be read.
    if (first_period || previous_occupation == UE) {
        fill(v.blue_new, 7, kPoison);
        fill(v.blue_stay, 7, kPoison);
        fill(&v.white_new[0][0], 49, kPoison);
        fill(&v.white_stay[0][0], 49, kPoison);
    } else if (previous_occupation == BLUE) {
        // After BLUE the offers are the plain ones, and there is no white job to keep.
        fill(v.blue_new_after_ue, 7, kPoison);
        fill(&v.white_new_after_ue[0][0], 49, kPoison);
        fill(&v.white_stay[0][0], 49, kPoison);
    } else {
        // After WHITE, BLUE work in the own region is a new offer as well, so blue_stay must not
        // be touched.
        fill(v.blue_new_after_ue, 7, kPoison);
        fill(v.blue_stay, 7, kPoison);
        fill(&v.white_new_after_ue[0][0], 49, kPoison);
    }
    return v;
}

// One call of choice_scan and its expected outcome. h is the housing region held so far, and wp is
// the previous work region, the column of white_stay that holds the kept job after WHITE.
struct ChoiceCase {
    std::string name;
    int previous_occupation;
    bool first_period;
    int h;
    int wp;
    float MC;
    bool last_period;
    std::function<void(PeriodValues&)> set;
    int code;
    float best_value;
    bool white_flag;
    bool blue_flag;
    // (code, value) of every code whose choice_value is not -inf.
    std::vector<std::pair<int, float>> finite;
};

void set_all(float* a, float v) { fill(a, 7, v); }

// Pairs in the notes below read (code, value). UE in region r has code r, BLUE 7 + r, and WHITE 14
// + 7 * work + housing, so white_new[5][2] belongs to code 14 + 14 + 5 = 33.
std::vector<ChoiceCase> choice_cases() {
    std::vector<ChoiceCase> c;

    // Ties and scan order.
    c.push_back({"EqualValuesKeepTheEarlierPair", UE, false, 3, 0, 0.0f, false,
                 [](PeriodValues& v) {
                     // With MC 0, code 1 leads at 5 and code 3 ties it twice. A scan that replaced
                     // on ties would end at 3.
                     v.ue[1] = 5.0f;
                     v.ue[3] = 5.0f;  // moving and staying pair of h, both equal
                 },
                 1, 5.0f, false, false, {{1, 5.0f}, {3, 5.0f}}});
    // Code 11 leads at 11 - 1 = 10. Code 9 first gets 9 as a move and then 10 as a stay, which
    // only ties, so 11 remains chosen although choice_value[9] is also 10.
    c.push_back({"StayingPairEqualToEarlierMoveDoesNotReplaceIt", BLUE, false, 2, 2, 1.0f, false,
                 [](PeriodValues& v) {
                     v.blue_new[4] = 11.0f;   // moving: (11, 10)
                     v.blue_stay[2] = 10.0f;  // staying: (9, 10)
                 },
                 11, 10.0f, false, false, {{11, 10.0f}, {9, 10.0f}}});
    c.push_back({"WhiteMovesRunHousingOuterWorkInner", UE, false, 6, 0, 0.0f, false,
                 [](PeriodValues& v) {
                     // The higher code wins the tie, which shows that loop order decides and not
                     // code order. With work as the outer loop, code 15 would come first.
                     v.white_new_after_ue[0][3] = 8.0f;  // code 35, scanned first
                     v.white_new_after_ue[1][0] = 8.0f;  // code 15
                 },
                 35, 8.0f, false, false, {{35, 8.0f}, {15, 8.0f}}});

    // First period: every alternative pays MC, each region scanned whole.
    c.push_back({"FirstPeriodWithoutJobsTakesBestUeLowestRegion", UE, true, 0, 0, 2.0f, false,
                 [](PeriodValues& v) {
                     // Regions 1 and 2 both reach 4 - 2 = 2, and the lower one is scanned first.
                     // Region 0 pays MC too although h is 0.
                     const float ue[7] = {1.0f, 4.0f, 4.0f, 2.0f, 0.0f, -1.0f, 3.0f};
                     for (int k = 0; k < 7; ++k) v.ue[k] = ue[k];
                 },
                 1, 2.0f, false, false,
                 {{0, -1.0f}, {1, 2.0f}, {2, 2.0f}, {3, 0.0f}, {4, -2.0f}, {5, -3.0f}, {6, 1.0f}}});
    // Both values are 5 - 1 = 4, so a scan of UE in all regions before the white jobs would return
    // 1. Neither flag is expected here, even with last_period set.
    c.push_back({"FirstPeriodScansEachRegionWithItsWhiteJobs", UE, true, 0, 0, 1.0f, true,
                 [](PeriodValues& v) {
                     v.ue[1] = 5.0f;
                     v.white_new_after_ue[0][0] = 5.0f;  // code 14, region 0 before region 1
                 },
                 14, 4.0f, false, false, {{1, 4.0f}, {14, 4.0f}}});

    // After UE.
    c.push_back({"AfterUeWithEqualUeEverywhereStaysInH", UE, false, 4, 0, 0.5f, false,
                 [](PeriodValues& v) { set_all(v.ue, 7.0f); },
                 4, 7.0f, false, false,
                 {{0, 6.5f}, {1, 6.5f}, {2, 6.5f}, {3, 6.5f}, {4, 7.0f}, {5, 6.5f}, {6, 6.5f}}});

    // After BLUE.
    c.push_back({"AfterBlueFreshOfferInOwnRegionOnlyAtMovingCost", BLUE, false, 1, 1, 2.0f, false,
                 [](PeriodValues& v) { v.blue_new[1] = 10.0f; },  // blue_stay[1] is -inf
                 8, 8.0f, false, false, {}});
    // The best value stays 49 from the moving pair, while choice_value[10] ends at 40 because the
    // staying pair overwrites it.
    c.push_back({"LastPeriodBlueFlagSetByLeadingMovingPair", BLUE, false, 3, 3, 1.0f, true,
                 [](PeriodValues& v) {
                     set_all(v.ue, 0.0f);
                     v.blue_new[3] = 50.0f;   // moving (10, 49) leads
                     v.blue_stay[3] = 40.0f;  // staying (10, 40) is the last pair of code 10
                 },
                 10, 49.0f, false, true,
                 {{0, -1.0f}, {1, -1.0f}, {2, -1.0f}, {3, 0.0f}, {4, -1.0f}, {5, -1.0f}, {6, -1.0f},
                  {10, 40.0f}}});
    // Same values as the case above with last_period off, so only blue_flag may change.
    c.push_back({"BlueFlagOnlyInLastPeriod", BLUE, false, 3, 3, 1.0f, false,
                 [](PeriodValues& v) {
                     set_all(v.ue, 0.0f);
                     v.blue_new[3] = 50.0f;
                     v.blue_stay[3] = 40.0f;
                 },
                 10, 49.0f, false, false,
                 {{0, -1.0f}, {1, -1.0f}, {2, -1.0f}, {3, 0.0f}, {4, -1.0f}, {5, -1.0f}, {6, -1.0f},
                  {10, 40.0f}}});
    // The flag is not cleared once code 10 has led, so it ends true with code 17 chosen. Code 10
    // is missing from the finite list because its staying pair overwrites 49 with minus infinity.
    c.push_back({"BlueFlagStaysSetWhenALaterStayingWhitePairWins", BLUE, false, 3, 3, 1.0f, true,
                 [](PeriodValues& v) {
                     v.blue_new[3] = 50.0f;      // moving (10, 49) leads, blue_stay[3] is -inf
                     v.white_new[3][0] = 49.5f;  // moving (17, 48.5) loses, staying (17, 49.5) wins
                 },
                 17, 49.5f, false, true, {{17, 49.5f}}});
    // Code 10 is open at 45 but never takes the lead from 49, and being open is not enough to set
    // the flag.
    c.push_back({"BlueFlagNotSetWhenAnotherCodeLeads", BLUE, false, 3, 3, 1.0f, true,
                 [](PeriodValues& v) {
                     v.blue_new[2] = 50.0f;   // (9, 49)
                     v.blue_stay[3] = 45.0f;  // (10, 45)
                 },
                 9, 49.0f, false, false, {{9, 49.0f}, {10, 45.0f}}});

    // After WHITE.
    c.push_back({"AfterWhiteOwnRegionBlueIsANewOffer", WHITE, false, 2, 0, 1.0f, false,
                 [](PeriodValues& v) { v.blue_new[2] = 10.0f; },  // moving (9, 9), staying (9, 10)
                 9, 10.0f, false, false, {{9, 10.0f}}});
    // The new offer in the old work region gives 99 as a move and 100 as a stay. The lost job's
    // pairs then write minus infinity over the same codes, so best_value is 100 while
    // choice_value[33] is not finite.
    c.push_back({"AfterWhiteLostJobKeptCodesAreMinusInfinity", WHITE, false, 5, 2, 1.0f, false,
                 [](PeriodValues& v) {
                     set_all(v.ue, 0.0f);
                     v.white_new[5][2] = 100.0f;  // code 33 = white_code(2, 5), the chosen one
                 },
                 white_code(2, 5), 100.0f, false, false,
                 {{0, -1.0f}, {1, -1.0f}, {2, -1.0f}, {3, -1.0f}, {4, -1.0f}, {5, 0.0f}, {6, -1.0f}}});
    // The flag goes by the code, white_code(wp, h), so a new offer for the same work and housing
    // pair sets it just as a kept job does.
    c.push_back({"LastPeriodWhiteFlagFollowsTheChosenCode", WHITE, false, 5, 2, 1.0f, true,
                 [](PeriodValues& v) {
                     set_all(v.ue, 0.0f);
                     v.white_new[5][2] = 100.0f;
                 },
                 white_code(2, 5), 100.0f, true, false,
                 {{0, -1.0f}, {1, -1.0f}, {2, -1.0f}, {3, -1.0f}, {4, -1.0f}, {5, 0.0f}, {6, -1.0f}}});
    c.push_back({"LastPeriodWhiteFlagForKeptJobInH", WHITE, false, 4, 1, 1.0f, true,
                 [](PeriodValues& v) {
                     v.white_new[4][1] = 20.0f;   // (25, 19) then (25, 20), replaced below
                     v.white_stay[4][1] = 30.0f;  // (25, 29) then (25, 30)
                 },
                 white_code(1, 4), 30.0f, true, false, {{white_code(1, 4), 30.0f}}});
    c.push_back({"WhiteFlagOnlyInLastPeriod", WHITE, false, 4, 1, 1.0f, false,
                 [](PeriodValues& v) {
                     v.white_new[4][1] = 20.0f;
                     v.white_stay[4][1] = 30.0f;
                 },
                 white_code(1, 4), 30.0f, false, false, {{white_code(1, 4), 30.0f}}});
    // Moving house with the kept job gives 40 - 1 = 39 and beats staying at 30. The chosen code is
    // then 23 instead of 25, so the flag stays off.
    c.push_back({"WhiteFlagNotSetWhenKeptJobMovesHouse", WHITE, false, 4, 1, 1.0f, true,
                 [](PeriodValues& v) {
                     v.white_stay[4][1] = 30.0f;
                     v.white_stay[2][1] = 40.0f;  // (23, 39)
                 },
                 white_code(1, 2), 39.0f, false, false,
                 {{white_code(1, 4), 30.0f}, {white_code(1, 2), 39.0f}}});

    // No pair beats the starting best of minus infinity, so the code stays at -1 and callers must
    // expect that value.
    c.push_back({"NothingAvailableKeepsStartCode", UE, false, 0, 0, 1.0f, true,
                 [](PeriodValues&) {}, -1, -kInf, false, false, {}});
    return c;
}

TEST(ChoiceScan, TableOfHandBuiltPeriods) {
    for (const ChoiceCase& c : choice_cases()) {
        SCOPED_TRACE(c.name);
        PeriodValues v = blank_values(c.previous_occupation, c.first_period);
        // Runs after the blanking, so the case's entries replace the closed ones.
        c.set(v);
        ChoiceResult out;
        // Start from values that differ from the expected ones, flags inverted, so a field the
        // scan forgets to write fails the checks.
        out.code = 99;
        out.best_value = 12345.0f;
        out.white_flag = !c.white_flag;
        out.blue_flag = !c.blue_flag;
        fill(out.choice_value, kAlternatives, 777.0f);
        choice_scan(v, c.previous_occupation, c.first_period, c.h, c.wp, c.MC, c.last_period, out);

        EXPECT_EQ(out.code, c.code);
        EXPECT_EQ(out.best_value, c.best_value);
        EXPECT_EQ(out.white_flag, c.white_flag);
        EXPECT_EQ(out.blue_flag, c.blue_flag);
        // Codes a case does not list must hold minus infinity, not the 777 put there before the
        // call. Exact comparison works because the inputs are small multiples of 0.5, whose
        // differences floats hold exactly.
        float expected[kAlternatives];
        fill(expected, kAlternatives, -kInf);
        for (const auto& [code, value] : c.finite) expected[code] = value;
        for (int j = 0; j < kAlternatives; ++j)
            EXPECT_EQ(out.choice_value[j], expected[j]) << "code " << j;
    }
}

// Values that are not numbers never beat the running best.
TEST(ChoiceScan, NaNValuesAreNeverChosen) {
    // Comparisons with NaN are false, so a strict greater-than test skips it. If NaN ever became
    // the running best, nothing could replace it afterwards.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    PeriodValues v = blank_values(UE, false);
    set_all(v.ue, nan);
    set_all(v.blue_new_after_ue, nan);
    fill(&v.white_new_after_ue[0][0], 49, nan);
    ChoiceResult out;
    choice_scan(v, UE, false, 2, 0, 1.0f, true, out);
    EXPECT_EQ(out.code, -1);
    EXPECT_EQ(out.best_value, -kInf);

    // Region 6 is not h, so it pays MC: 3 - 1 = 2. It must win although NaN values are scanned
    // before it.
    v.ue[6] = 3.0f;
    choice_scan(v, UE, false, 2, 0, 1.0f, true, out);
    EXPECT_EQ(out.code, 6);
    EXPECT_EQ(out.best_value, 2.0f);
}

}  // namespace
