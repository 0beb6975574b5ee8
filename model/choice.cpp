/*
 * Resets the result, then offers each alternative of one period to a running maximum held in the
 * caller's ChoiceResult. The previous occupation decides which value tables are read. Moves are
 * scanned first, at a cost, and the pairs that stay in housing region h follow, reusing codes the
 * moves have already written.
 */
#include "model/choice.h"

namespace {

struct Scan {
    ChoiceResult& out;
    bool mobility;
    const float* move_term;
    // A pair of moving (value net of MC): closed without mobility, and with
    // the term of its destination where there is one.
    void move(int code, float value_net) {
        // The term goes on after MC is subtracted; changing that order can change the float
        // rounding and so a near tie.
        if (move_term != nullptr) value_net = value_net + move_term[code_housing(code)];
        take(code, mobility ? value_net : -INFINITY);
    }
    void take(int code, float value) {
        // Strict comparison: of two equal values the earlier scanned keeps its code, so reordering
        // the scans can change the choice. A value of -inf never replaces the initial -1.
        if (value > out.best_value) {
            out.best_value = value;
            out.code = code;
        }
        out.choice_value[code] = value;
    }
};

// Moving pairs of UE and BLUE, then of WHITE, every one at the price MC.
void scan_moves(Scan& s, const float* ue, const float* blue, const float (*white)[kRegions],
                float MC) {
    for (int k = 0; k < kRegions; ++k) {
        s.move(ue_code(k), ue[k] - MC);
        s.move(blue_code(k), blue[k] - MC);
    }
    for (int k = 0; k < kRegions; ++k)
        for (int w = 0; w < kRegions; ++w) s.move(white_code(w, k), white[k][w] - MC);
}

}  // namespace

void choice_scan(const PeriodValues& v, int previous_occupation, bool first_period, int h, int wp,
                 float MC, bool last_period, ChoiceResult& out, bool mobility,
                 const float* move_term) {
    out.code = -1;
    out.best_value = -INFINITY;
    out.white_flag = false;
    out.blue_flag = false;
    Scan s{out, mobility, move_term};

    // Here h and wp are not read: every region costs MC, and the flags stay false.
    if (first_period) {
        for (int k = 0; k < kRegions; ++k) {
            s.move(ue_code(k), v.ue[k] - MC);
            s.move(blue_code(k), v.blue_new_after_ue[k] - MC);
            for (int w = 0; w < kRegions; ++w)
                s.move(white_code(w, k), v.white_new_after_ue[k][w] - MC);
        }
        return;
    }

    switch (previous_occupation) {
        case UE:
            scan_moves(s, v.ue, v.blue_new_after_ue, v.white_new_after_ue, MC);
            s.take(ue_code(h), v.ue[h]);
            s.take(blue_code(h), v.blue_new_after_ue[h]);
            for (int w = 0; w < kRegions; ++w) s.take(white_code(w, h), v.white_new_after_ue[h][w]);
            break;
        case BLUE:
            scan_moves(s, v.ue, v.blue_new, v.white_new, MC);
            if (mobility) s.take(ue_code(h), v.ue[h]);
            s.take(blue_code(h), v.blue_stay[h]);
            // Tested before the WHITE pairs below, so the flag stays set even if one of them then
            // takes the best.
            if (last_period && out.code == blue_code(h)) out.blue_flag = true;
            for (int w = 0; w < kRegions; ++w) s.take(white_code(w, h), v.white_new[h][w]);
            break;
        default:  // WHITE, work region wp
            scan_moves(s, v.ue, v.blue_new, v.white_new, MC);
            if (mobility) s.take(ue_code(h), v.ue[h]);
            s.take(blue_code(h), v.blue_new[h]);
            for (int w = 0; w < kRegions; ++w) s.take(white_code(w, h), v.white_new[h][w]);
            // These codes were already scanned as new offers. With a new offer at 5 and this pair
            // at 4, both net, best_value stays 5 while choice_value becomes 4.
            for (int k = 0; k < kRegions; ++k) s.move(white_code(wp, k), v.white_stay[k][wp] - MC);
            s.take(white_code(wp, h), v.white_stay[h][wp]);
            if (last_period && out.code == white_code(wp, h)) out.white_flag = true;
            break;
    }
}
