// The demo song's drawing code.
#include "tools/writer/demo_page.h"

#include <algorithm>
#include <string>

#include "fonts/cantrel_codes.h"
#include "tools/writer/drawing_assembler.h"

namespace mtdwriter {

namespace {

// Twips are twentieths of a point, so staff lines lie 100 twips apart and one diatonic step moves
// a position 50 twips; every vertical placement below is derived from this value.
constexpr int32_t kSpace = 100; // staff space in twips
constexpr int32_t kStaffHeight = 4 * kSpace;
// Right end of every staff line; System shares the width from the end of the clef, key and time
// area up to this x among the measures.
constexpr int32_t kRight = 11520;
constexpr int32_t kNoteWidth = 143; // black notehead at the staff's size
constexpr int32_t kStemLength = 350;
constexpr int32_t kStaffLineWidth = 16;
constexpr int32_t kStemWidth = 14;
constexpr int32_t kBeamThickness = 50;

// These indices follow the order of DemoFonts and are selected with kOpSelectFontSquare together
// with a size in twips.
enum Font { kMusic = 0, kText = 1, kLyrics = 2, kItalic = 3, kBold = 4 };

// Diatonic steps: C4 = 0, D4 = 1, ... (C5 = 7, C3 = -7). All named, though
// the melody uses only some.
[[maybe_unused]] constexpr int C3 = -7, D3 = -6, E3 = -5, F3 = -4, G2 = -10, A2 = -9, B2 = -8;
[[maybe_unused]] constexpr int C4 = 0, D4 = 1, E4 = 2, F4 = 3, G4 = 4, A4 = 5, B4 = 6, C5 = 7, D5 = 8, E5 = 9, F5 = 10,
                               G5 = 11;
// Sentinel far above every named step; VoiceNote tests for it before doing any step arithmetic.
constexpr int kRest = 100;

// A melody note whose length is counted in eighths; every measure of kMelody adds up to six, the
// 3/4 bar that Measure divides into six slots.
struct Note {
    int pitch; // diatonic step, or kRest
    // A length of 4 or more gets a hollow head, 3 or 6 gets a dot, and 1 makes the note a beam
    // candidate.
    int eighths;
    // An empty lyric prints nothing; hyphenAfter puts a hyphen just before the slot where the next
    // note starts.
    const char* lyric = "";
    bool hyphenAfter = false;
};

// "Morning Song", 3/4 in G major, sixteen measures.
const std::vector<std::vector<Note>> kMelody = {
    {{G4, 2, "When"}, {B4, 2, "the"}, {D5, 2, "morn", true}},
    {{E5, 1, "ing"}, {D5, 1, ""}, {B4, 2, "sun"}, {G4, 2, "is"}},
    {{A4, 2, "ris", true}, {B4, 2, "ing"}, {C5, 2, "o'er"}},
    {{D5, 6, "hills,"}},
    {{E5, 2, "And"}, {C5, 2, "the"}, {E5, 2, "riv", true}},
    {{D5, 1, "er"}, {C5, 1, ""}, {B4, 2, "runs"}, {G4, 2, "to"}},
    {{A4, 2, "meet"}, {F4, 2, "the"}, {A4, 2, "sea,"}},
    {{G4, 6, ""}},
    {{B4, 2, "I"}, {D5, 2, "will"}, {G5, 2, "sing"}},
    {{F5, 1, "a"}, {E5, 1, ""}, {D5, 2, "song"}, {B4, 2, "of"}},
    {{C5, 2, "the"}, {E5, 2, "old"}, {A4, 2, "days"}},
    {{B4, 4, "gone,"}, {kRest, 2}},
    {{D5, 2, "And"}, {C5, 2, "the"}, {B4, 2, "light"}},
    {{A4, 1, "will"}, {B4, 1, ""}, {C5, 2, "car", true}, {A4, 2, "ry"}},
    {{G4, 2, "it"}, {A4, 2, "home"}, {F4, 2, "to"}},
    {{G4, 6, "me."}},
};

// Chords of the piano's right hand (beats 2 and 3) and the bass of each measure.
struct Harmony {
    // Listed from lowest to highest: Piano reads front() as the lowest and back() as the highest
    // note when it picks the stem direction and length.
    std::vector<int> chord;
    int bass;
};
// Indexed by the same measure number as kMelody, so the two tables must keep the same length.
const std::vector<Harmony> kHarmony = {
    {{G4, B4, D5}, G2},
    {{G4, C5, E5}, C3},
    {{F4, A4, D5}, D3},
    {{G4, B4, D5}, G2},
    {{G4, C5, E5}, C3},
    {{G4, B4, D5}, G2},
    {{F4, A4, D5}, D3},
    {{G4, B4, D5}, G2},
    {{G4, B4, D5}, G2},
    {{F4, A4, D5}, D3},
    {{A4, C5, E5}, A2},
    {{G4, B4, D5}, G2},
    {{G4, B4, D5}, B2},
    {{F4, A4, D5}, D3},
    {{F4, A4, D5}, D3},
    {{G4, B4, D5}, G2},
};

// Sixteen measures at four per system make four systems, the count that MakeDemoPage draws on each
// page.
constexpr int kMeasuresPerSystem = 4;

// Draws one page; System sets the three staff bottoms that Measure and every helper it calls read,
// so nothing else may run before System.
class PageWriter {
public:
    // Moves the finished bytes out, so it belongs after all drawing.
    std::vector<uint8_t> Take() { return code_.Take(); }

    // Positions are absolute twips, except for three relative pieces that follow "Andante": "(" 60
    // to the right, the note sign 20 further and 50 up, then "= 84)" 50 back down.
    void Title()
    {
        code_.SetGray(0);
        code_.Op(kOpSelectFontSquare, {kText, 520});
        code_.ShowText("Morning Song", 4100, 1150);
        code_.Op(kOpSelectFontSquare, {kItalic, 220});
        code_.ShowText("for voice and piano", 4950, 1480);
        code_.Op(kOpSelectFontSquare, {kLyrics, 200});
        code_.ShowText("Words and music by A. Composer", 8300, 1750);
        code_.Op(kOpSelectFontSquare, {kBold, 220});
        code_.ShowText("Andante", 1080, 1950);
        code_.Op(kOpSelectFontSquare, {kText, 200});
        code_.Text(kOpShowTextRelative, {60, 0}, "("); // the quarter-note sign follows in the notation font
        code_.Op(kOpSelectFontSquare, {kMusic, 320});
        code_.Text(kOpShowTextRelative, {20, -50}, std::string(1, static_cast<char>(cantrel::kQuarterNoteUp)));
        code_.Op(kOpSelectFontSquare, {kText, 200});
        code_.Text(kOpShowTextRelative, {40, 50}, "= 84)");
    }

    // The notice is set at gray level 64, then the level goes back to 0 for the page number, which
    // is one-based.
    void Footer(int index)
    {
        code_.Op(kOpSetGray, {64});
        code_.Op(kOpSelectFontSquare, {kLyrics, 160});
        code_.ShowText("\xA9 2026 Demo Editions. All rights reserved.", 4300, 15300);
        code_.SetGray(0);
        code_.Op(kOpSelectFontSquare, {kText, 220});
        code_.ShowText(std::to_string(index + 1), 6050, 15000);
    }

    // top is the voice staff's top line; the voice bottom is top+400, the treble bottom 1200 lower
    // and the bass bottom 900 lower again, so a system spans 2500 twips.
    void System(int firstMeasure, int32_t top, bool first)
    {
        voiceBottom_ = top + kStaffHeight;
        trebleBottom_ = voiceBottom_ + 1200;
        bassBottom_ = trebleBottom_ + 900;
        // The first system is indented 540 twips further to leave room for the "Voice" and "Piano"
        // labels at x 720.
        int32_t left = first ? 1620 : 1080;
        left_ = left;

        code_.SetGray(0);
        code_.SetLineWidth(kStaffLineWidth);
        for (int32_t bottom : {voiceBottom_, trebleBottom_, bassBottom_})
            Staff(left, bottom);
        if (first) {
            code_.Op(kOpSelectFontSquare, {kLyrics, 200});
            code_.ShowText("Voice", 720, voiceBottom_ - 130);
            code_.ShowText("Piano", 720, trebleBottom_ + 380);
        } else {
            code_.Op(kOpSelectFontSquare, {kItalic, 180});
            // Each later system shows its first measure number, one-based, above the voice staff.
            code_.ShowText(std::to_string(firstMeasure + 1), left, voiceBottom_ - kStaffHeight - 120);
        }
        // The system's left line, the piano's brace and bar lines.
        code_.SetLineWidth(24);
        // A single vertical line joins all three staves, running from the voice top line to the
        // bass bottom line.
        code_.DrawLine(left, voiceBottom_ - kStaffHeight, 0, bassBottom_ - (voiceBottom_ - kStaffHeight));
        Brace(left - 60, trebleBottom_ - kStaffHeight, bassBottom_);

        int32_t x = left + 80;
        code_.Op(kOpSelectFontSquare, {kMusic, kStaffHeight});
        // The treble clef sits on the second line (bottom minus one space) and the bass clef on
        // the fourth (bottom minus three spaces).
        code_.ShowChar(x, voiceBottom_ - kSpace, cantrel::kTrebleClef);
        code_.ShowChar(x, trebleBottom_ - kSpace, cantrel::kTrebleClef);
        code_.ShowChar(x, bassBottom_ - 3 * kSpace, cantrel::kBassClef);
        // x moves past the clef, then the key signature, then the time signature; wherever it ends
        // up is where the measures begin.
        x += 420;
        // G major: F sharp on the top line (treble), fourth line (bass).
        code_.ShowChar(x, StepY(voiceBottom_, F5, false), cantrel::kSharp);
        code_.ShowChar(x, StepY(trebleBottom_, F5, false), cantrel::kSharp);
        code_.ShowChar(x, StepY(bassBottom_, F3, true), cantrel::kSharp);
        x += 160;
        if (first) {
            for (int32_t bottom : {voiceBottom_, trebleBottom_, bassBottom_}) {
                // The numerator is placed on the fourth line and the denominator on the second.
                code_.ShowChar(x, bottom - 3 * kSpace, '3');
                code_.ShowChar(x, bottom - kSpace, '4');
            }
            x += 260;
        }
        // First system: x = 1620+80+420+160+260 = 2540, so each measure is (11520-2540)/4 = 2245
        // wide; later systems have x = 1740 and a width of 2445.
        int32_t measureWidth = (kRight - x) / kMeasuresPerSystem;
        for (int m = 0; m < kMeasuresPerSystem; ++m) {
            int measure = firstMeasure + m;
            int32_t mx = x + m * measureWidth;
            Measure(measure, mx, measureWidth);
            bool last = measure == static_cast<int>(kMelody.size()) - 1;
            int32_t barX = mx + measureWidth;
            if (last) {
                code_.SetLineWidth(kStaffLineWidth);
                BarLine(barX - 90);
                code_.SetLineWidth(60);
                BarLine(barX - 30);
            } else {
                code_.SetLineWidth(kStaffLineWidth);
                BarLine(barX);
            }
        }
    }

private:
    // Step 0 is the bottom line, E4 on the treble staff and G2 on the bass staff: F5 gives step 8,
    // bottom-400, the top line; F3 gives step 6, bottom-300.
    static int32_t StepY(int32_t bottom, int pitch, bool bass)
    {
        int step = bass ? pitch + 10 : pitch - 2; // lines from the bottom: G2 / E4
        return bottom - step * kSpace / 2;
    }

    // Only the top line carries a full start and length; the four lines below give nothing but
    // their y, from the fourth line down to the bottom line.
    void Staff(int32_t left, int32_t bottom)
    {
        code_.DrawLine(left, bottom - kStaffHeight, kRight - left, 0);
        for (int line = 3; line >= 0; --line)
            code_.LineAtY(bottom - line * kSpace);
    }

    // Two separate pieces: one across the voice staff alone and one from the treble top to the
    // bass bottom, so the voice and piano bar lines do not touch.
    void BarLine(int32_t x)
    {
        code_.DrawLine(x, voiceBottom_ - kStaffHeight, 0, kStaffHeight);
        code_.DrawLine(x, trebleBottom_ - kStaffHeight, 0, bassBottom_ - trebleBottom_ + kStaffHeight);
    }

    // Two crescent halves meeting at a point in the middle.
    void Brace(int32_t x, int32_t top, int32_t bottom)
    {
        // mid is where the two halves meet; the second band negates every vertical offset and
        // starts at the bottom, mirroring the first.
        int32_t mid = (top + bottom) / 2;
        int32_t h = mid - top;
        // From O (top end): outer curve to the tip, a line, inner curve back.
        int32_t q = h * 3 / 4, p = h * 45 / 100;
        code_.Op(kOpCurvedBand, {25, q, 95, p, 0, 0, -100, h, 50, p, -20, q, -100, h, x, top, 0});
        code_.Op(kOpCurvedBand, {25, -q, 95, -p, 0, 0, -100, -h, 50, -p, -20, -q, -100, -h, x, bottom, 0});
    }

    // step uses treble numbering, with 0 on the bottom line. A ledger is drawn at each even step
    // from -2 downward and from 10 upward, so C4 (-2) gets one 100 below the staff and A5 (11) one
    // at step 10; each ledger reaches 50 past both sides of the head.
    void Ledgers(int32_t bottom, int32_t x, int step)
    {
        code_.SetLineWidth(kStaffLineWidth);
        for (int s = -2; s >= step; s -= 2)
            code_.DrawLine(x - 50, bottom - s * kSpace / 2, kNoteWidth + 100, 0);
        for (int s = 10; s <= step; s += 2)
            code_.DrawLine(x - 50, bottom - s * kSpace / 2, kNoteWidth + 100, 0);
    }

    // The stem end (x, y) and the stem direction, the input that Beam uses.
    struct Placed {
        int32_t x, y;
        bool up;
    };

    // A note of the voice or right hand; returns where its stem ends.
    Placed VoiceNote(int32_t bottom, int32_t x, const Note& note)
    {
        // A rest returns a fixed upward placement at the staff bottom; in kMelody the only rest
        // lasts two eighths, so it never reaches Beam.
        if (note.pitch == kRest) {
            code_.Op(kOpSelectFontSquare, {kMusic, kStaffHeight});
            code_.ShowChar(x, bottom - 2 * kSpace, cantrel::kQuarterRest);
            return {x, bottom, true};
        }
        int step = note.pitch - 2;
        int32_t y = bottom - step * kSpace / 2;
        // Stems point up below the middle line and down from B4 (step 4) upward.
        bool up = step < 4;
        Ledgers(bottom, x, step);
        code_.Op(kOpSelectFontSquare, {kMusic, kStaffHeight});
        uint8_t head = note.eighths >= 4 ? cantrel::kNoteheadHalf : cantrel::kNoteheadBlack;
        code_.ShowChar(x, y, head);
        // An even step is on a line, so the dot moves half a space up into the space above.
        if (note.eighths == 3 || note.eighths == 6)
            code_.ShowChar(x + kNoteWidth + 50, (step % 2 == 0) ? y - kSpace / 2 : y, cantrel::kDot);
        code_.SetLineWidth(kStemWidth);
        // An up stem sits on the head's right edge and a down stem on its left, each inset by half
        // the stem width and starting 20 twips inside the head.
        int32_t stemX = up ? x + kNoteWidth - kStemWidth / 2 : x + kStemWidth / 2;
        int32_t end = up ? y - kStemLength : y + kStemLength;
        code_.DrawLine(stemX, y + (up ? -20 : 20), 0, end - y - (up ? -20 : 20));
        return {stemX, end, up};
    }

    void Measure(int measure, int32_t mx, int32_t width)
    {
        // System always draws four measures, so past the song's end the staff stays empty and no
        // harmony is read.
        if (measure >= static_cast<int>(kMelody.size()))
            return;
        const auto& notes = kMelody[static_cast<size_t>(measure)];
        // Six eighth slots remain after a 140 lead-in and a 120 margin at the end; a width of 2245
        // gives (2245-260)/6 = 330.
        int32_t slot = (width - 260) / 6;
        int position = 0;
        std::vector<Placed> eighths;
        std::vector<int32_t> noteX;
        for (const Note& note : notes) {
            // Because position adds up the lengths, the notes of measure 2 (1, 1, 2, 2 eighths)
            // fall into slots 0, 1, 2 and 4.
            int32_t x = mx + 140 + position * slot;
            noteX.push_back(x);
            Placed placed = VoiceNote(voiceBottom_, x, note);
            if (note.eighths == 1)
                eighths.push_back(placed);
            if (*note.lyric) {
                code_.Op(kOpSelectFontSquare, {kLyrics, 200});
                code_.ShowText(note.lyric, x - 20, voiceBottom_ + 620);
                if (note.hyphenAfter)
                    code_.ShowText("-", x + slot * note.eighths - 110, voiceBottom_ + 620);
            }
            position += note.eighths;
        }
        // These run only after the loop, because Beam needs every eighth of the measure and Slurs
        // needs every x.
        Beam(eighths);
        Flags(measure, notes, noteX);
        Slurs(measure, noteX);
        Dynamics(measure, mx, width);
        Piano(measure, mx, slot);
    }

    // Two beamed eighths share one slanted beam at their stem ends.
    void Beam(const std::vector<Placed>& eighths)
    {
        // Consecutive eighths are paired in order; an odd one left over gets no beam.
        for (size_t i = 0; i + 1 < eighths.size(); i += 2) {
            const Placed& a = eighths[i];
            const Placed& b = eighths[i + 1];
            bool up = a.up && b.up;
            // The beam lies at the highest stem end for up stems and the lowest for down stems;
            // the two verticals below lengthen the shorter stem to reach it.
            int32_t y = up ? std::min(a.y, b.y) : std::max(a.y, b.y);
            int32_t ax = a.x, bx = b.x;
            // For example, in measure 14 A4 (stem up) is paired with B4 (stem down).
            if (a.up != b.up) {
                // Mixed directions: both stems go down, the beam below.
                ax = a.up ? a.x - kNoteWidth + kStemWidth : a.x;
                bx = b.up ? b.x - kNoteWidth + kStemWidth : b.x;
            }
            code_.SetLineWidth(kStemWidth);
            code_.DrawLine(ax, a.y, 0, y - a.y);
            code_.DrawLine(bx, b.y, 0, y - b.y);
            int32_t edge = up ? y + kBeamThickness : y;
            code_.Op(kOpSlantedBar, {ax - kStemWidth / 2, edge, bx - ax + kStemWidth, 0, kBeamThickness});
        }
    }

    // An unbeamed eighth would take a flag; the song's eighths come in pairs,
    // so flags appear in the piano's left hand pickup instead (see Piano).
    void Flags(int, const std::vector<Note>&, const std::vector<int32_t>&) { }

    void Slurs(int measure, const std::vector<int32_t>& noteX)
    {
        // Slurs over the eighth-note pairs, above the staff.
        const auto& notes = kMelody[static_cast<size_t>(measure)];
        // Only two adjacent single eighths get a slur, which in this song are the same pairs that
        // Beam joins.
        for (size_t i = 0; i + 1 < notes.size(); ++i) {
            if (notes[i].eighths != 1 || notes[i + 1].eighths != 1)
                continue;
            int32_t x0 = noteX[i] + 40, x1 = noteX[i + 1] + 100;
            // The slur sits 200 twips above whichever of the two heads is higher.
            int32_t y0
                = std::min(StepY(voiceBottom_, notes[i].pitch, false), StepY(voiceBottom_, notes[i + 1].pitch, false))
                - 200;
            int32_t w = x1 - x0;
            code_.Op(
                kOpCurvedBand, {w * 3 / 4, -90, w / 4, -90, 0, 0, w, 0, w / 4, -130, w * 3 / 4, -130, w, 0, x0, y0, 0});
        }
        // Measures 0 and 4 get a phrase mark from the first head to the right edge of the last
        // head, 180 above the top line.
        if (measure == 0 || measure == 4) {
            // A phrase mark over the first notes: an eleven-point crescent.
            int32_t x0 = noteX.front(), x1 = noteX.back() + kNoteWidth;
            int32_t y0 = voiceBottom_ - kStaffHeight - 180;
            int32_t w = x1 - x0;
            code_.Op(kOpCurvedShape,
                {x0, y0, w / 4, -230, w * 3 / 4, -230, w, 0, w, 0, w * 7 / 8, -100, w * 5 / 8, -135, w / 2, -140,
                    w * 3 / 8, -135, w / 8, -100, 0, 0});
        }
        if (measure == 7 || measure == 15) {
            // The long note ends the phrase: fermata on the last one.
            if (measure == 15) {
                code_.Op(kOpSelectFontSquare, {kMusic, kStaffHeight});
                code_.ShowChar(noteX.front() - 60, voiceBottom_ - kStaffHeight - 60, cantrel::kFermataAbove);
            }
        }
    }

    void Dynamics(int measure, int32_t mx, int32_t width)
    {
        // Dynamics sit 260 below the voice staff, above the lyrics at 620.
        int32_t y = voiceBottom_ + 260;
        code_.Op(kOpSelectFontSquare, {kMusic, 360});
        // Each case is tied to a fixed measure of this song.
        switch (measure) {
        case 0: code_.ShowChar(mx + 100, y, cantrel::kPiano); break;
        case 8:
            code_.ShowChar(mx + 100, y, cantrel::kMezzoForte);
            RehearsalMark(mx - 160, voiceBottom_ - kStaffHeight - 260, "A");
            break;
        case 12: {
            // A crescendo hairpin across the measure.
            int32_t x0 = mx + 100, x1 = mx + width - 100;
            code_.SetLineWidth(14);
            // Both lines start at x0 and end 120 apart at x1, which opens the hairpin to the
            // right.
            code_.DrawLine(x0, y - 60, x1 - x0, -60);
            code_.DrawLine(x0, y - 60, x1 - x0, 60);
            break;
        }
        case 13: code_.ShowChar(mx + 100, y, cantrel::kForte); break;
        case 14: {
            code_.Op(kOpSelectFontSquare, {kItalic, 200});
            code_.ShowText("rit.", mx + 60, voiceBottom_ - kStaffHeight - 260);
            code_.SetLineWidth(12);
            // dashes of 60 and gaps of 60 twips along the rest of two measures
            int32_t length = 2 * width - 500;
            code_.Op(
                kOpDashedLine, {mx + 420 + length, voiceBottom_ - kStaffHeight - 290, length, 0, length / 60, 1, 1, 0});
            break;
        }
        default: break;
        }
    }

    // The rounded box is 300 wide and 320 high, with its top 250 above the text baseline y and the
    // letter inset 75.
    void RehearsalMark(int32_t x, int32_t y, const char* text)
    {
        code_.SetLineWidth(20);
        code_.Op(kOpRoundRectPath, {50, x, y - 250, 300, 320});
        code_.StrokePath();
        code_.Op(kOpSelectFontSquare, {kBold, 260});
        code_.ShowText(text, x + 75, y);
    }

    void Piano(int measure, int32_t mx, int32_t slot)
    {
        // Measure has already returned for measures past kMelody, and kHarmony has the same
        // length, so this index stays in range.
        const Harmony& harmony = kHarmony[static_cast<size_t>(measure)];
        // Beat 1: a quarter rest in the right hand; beats 2 and 3: the chord.
        code_.Op(kOpSelectFontSquare, {kMusic, kStaffHeight});
        // The right-hand rest is in slot 0; the chords go into slots 2 and 4.
        code_.ShowChar(mx + 140, trebleBottom_ - 2 * kSpace, cantrel::kQuarterRest);
        for (int beat = 1; beat < 3; ++beat) {
            int32_t x = mx + 140 + beat * 2 * slot;
            int low = harmony.chord.front() - 2, high = harmony.chord.back() - 2;
            // The stems point up when the mean step of the chord lies below the middle line:
            // F4-A4-D5 gives 1+6 = 7, up; G4-B4-D5 gives 2+6 = 8, down.
            bool up = low + high < 8;
            code_.Op(kOpSelectFontSquare, {kMusic, kStaffHeight});
            for (int pitch : harmony.chord)
                code_.ShowChar(x, StepY(trebleBottom_, pitch, false), cantrel::kNoteheadBlack);
            code_.SetLineWidth(kStemWidth);
            if (up) {
                // The stem runs from the outermost head through the chord to a stem length past
                // the opposite head, so it crosses every note.
                int32_t y0 = StepY(trebleBottom_, harmony.chord.front(), false);
                int32_t y1 = StepY(trebleBottom_, harmony.chord.back(), false) - kStemLength;
                code_.DrawLine(x + kNoteWidth - kStemWidth / 2, y0 - 20, 0, y1 - y0 + 20);
            } else {
                int32_t y0 = StepY(trebleBottom_, harmony.chord.back(), false);
                int32_t y1 = StepY(trebleBottom_, harmony.chord.front(), false) + kStemLength;
                code_.DrawLine(x + kStemWidth / 2, y0 + 20, 0, y1 - y0 - 20);
            }
        }
        // Left hand: the bass as a dotted half, or a half and a flagged pickup.
        int32_t y = StepY(bassBottom_, harmony.bass, true);
        // Bass step, counted from the bottom line G2: G2 is 0 and C3 is 3.
        int step = harmony.bass + 10;
        Ledgers(bassBottom_, mx + 140, step);
        code_.Op(kOpSelectFontSquare, {kMusic, kStaffHeight});
        code_.ShowChar(mx + 140, y, cantrel::kNoteheadHalf);
        // The last measure of each system gets a pickup, measures 3, 7 and 11, but the song's
        // final measure does not.
        bool pickup = measure % 4 == 3 && measure != 15;
        int32_t stemX = mx + 140 + kNoteWidth - kStemWidth / 2;
        code_.SetLineWidth(kStemWidth);
        // The half note's stem always points up from the head's right side.
        code_.DrawLine(stemX, y - 20, 0, -kStemLength + 20);
        if (!pickup) {
            code_.ShowChar(mx + 140 + kNoteWidth + 50, (step % 2 == 0) ? y - kSpace / 2 : y, cantrel::kDot);
        } else {
            // Half note, then an eighth rest and an eighth with a flag leading on.
            code_.ShowChar(mx + 140 + 4 * slot, bassBottom_ - 2 * kSpace, cantrel::kEighthRest);
            // The pickup eighth is D3 in slot 5, the measure's last eighth, with a down stem and
            // its flag at the stem end.
            int32_t x = mx + 140 + 5 * slot;
            int32_t ny = StepY(bassBottom_, D3, true);
            code_.ShowChar(x, ny, cantrel::kNoteheadBlack);
            code_.DrawLine(x + kStemWidth / 2, ny + 20, 0, kStemLength - 20);
            code_.ShowChar(x, ny + kStemLength, cantrel::kFlag8thDown);
        }
        // A tie from the last measure of a system's bass to the next bar, as a span
        // of a curve stroked dashed in its middle third.
        if (measure == 7) {
            // The tie only appears in measure 7; it starts at the right edge of the bass head, 120
            // below it.
            int32_t x0 = mx + 140 + kNoteWidth, y0 = y + 120;
            code_.SetLineWidth(18);
            code_.Op(kOpCurveSpan, {x0, y0, 150, 120, 450, 120, 600, 0, 40, 40, 33, 66, 0});
        }
    }

    DrawingAssembler code_;
    // Bottom lines of the current system's three staves, set at the start of System and read by
    // the drawing helpers.
    int32_t voiceBottom_ = 0, trebleBottom_ = 0, bassBottom_ = 0, left_ = 0;
};

} // namespace

// The list order gives the font numbers the Font enum uses.
std::vector<FontSpec> DemoFonts()
{
    return {
        {"Cantrel", 6, 0x04, 0, 0, std::nullopt},
        {"Zeph", 0, 0x12, 0, 0, std::nullopt},
        {"Zephlore", 0, 0x22, 0, 0, std::nullopt},
        {"Zeph Italic", 0, 0x12, 0, 0, std::nullopt},
        {"Zeph Bold", 0, 0x12, 0, 0, std::nullopt},
    };
}

std::vector<uint8_t> MakeDemoPage(int index)
{
    PageWriter page;
    // The top line of the first system; on the title page it moves down to 2400.
    int32_t top = 1440;
    if (index == 0) {
        page.Title();
        top = 2400;
    }
    int systems = 4;
    int measuresPerPage = systems * kMeasuresPerSystem;
    for (int system = 0; system < systems; ++system) {
        // measuresPerPage equals the song's length, so the modulo leaves only system*4: page 1,
        // system 2 gives (16+8)%16 = 8, and every page draws the whole song.
        int firstMeasure = (index * measuresPerPage + system * kMeasuresPerSystem) % static_cast<int>(kMelody.size());
        // Only the first system of page 0 gets the labels, the indent and the time signature.
        page.System(firstMeasure, top + system * 3150, index == 0 && system == 0);
    }
    page.Footer(index);
    return page.Take();
}

// Each page comes from its own call to MakeDemoPage with the same compression flag; info carries
// the title and the composer credit.
ScoreSpec MakeDemoScore(int pageCount, bool compressed)
{
    ScoreSpec spec;
    spec.fonts = DemoFonts();
    spec.info = {{"INAM", "Morning Song"}, {"IART", "A. Composer"}};
    for (int i = 0; i < pageCount; ++i)
        spec.pages.push_back({MakeDemoPage(i), compressed});
    return spec;
}

} // namespace mtdwriter
