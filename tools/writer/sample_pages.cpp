// Sample page drawing code.
#include "tools/writer/sample_pages.h"

#include <string>

#include "tools/writer/drawing_assembler.h"

namespace mtdwriter {

namespace {

// Coordinates are in twips, and staff lines span from kLeft to kRight, 10800 twips wide.
constexpr int32_t kLeft = 720;
constexpr int32_t kRight = 11520;
constexpr int32_t kLineGap = 100; // twips between staff lines
constexpr int32_t kStaffGap = 900; // from one staff's top line to the next staff's
// This is the distance from one system's top line to the next system's top line.
constexpr int32_t kSystemGap = 2600;

// A small deterministic generator so every page differs but never changes.
class Lcg {
public:
    // The seed is mixed first so neighbouring page indexes start from very different states.
    explicit Lcg(uint32_t seed) : state_(seed * 2654435761u + 12345u) { }
    uint32_t Next(uint32_t bound)
    {
        // A linear congruential step. Only the upper 16 bits feed the result, reduced modulo
        // `bound`, which must not be zero.
        state_ = state_ * 1103515245u + 12345u;
        return (state_ >> 16) % bound;
    }

private:
    uint32_t state_;
};

// The top line is drawn as a full-width line. The other four go through LineAtY at 100-twip steps,
// so a staff is 400 twips tall.
void Staff(DrawingAssembler& code, int32_t top)
{
    code.SetLineWidth(12);
    code.DrawLine(kLeft, top, kRight - kLeft, 0);
    for (int line = 1; line < 5; ++line)
        code.LineAtY(top + line * kLineGap);
}

} // namespace

std::vector<FontSpec> SampleFonts()
{
    return {
        {"Cantrel", 6, 0x04, 0, 0, std::nullopt},
        {"Times-Roman", 0, 0x01, 0, 0, std::nullopt},
        {"Helvetica", 0, 0x03, 0, 0, std::nullopt},
    };
}

std::vector<uint8_t> MakeSamplePage(int index, int systems)
{
    DrawingAssembler code;
    // The seed is index + 1, so each page index always replays the same random sequence.
    Lcg random(static_cast<uint32_t>(index) + 1);
    code.SetGray(0);
    int32_t top = 1440;
    if (index == 0) {
        code.SelectFont(1, 480, 480, 0);
        // The accent of the capital must stay below the page area's top (720).
        code.ShowText("Sample \xC9tude", 4200, 1240);
        code.SelectFont(2, 200, 200, 0);
        code.ShowText("A. Composer", 9400, 1300);
        // The title pushes the first system down from 1440 to 1900.
        top = 1900;
    }
    code.SelectFont(2, 180, 180, 0);
    code.ShowText(std::to_string(index + 1), 6000, 15200);
    for (int system = 0; system < systems; ++system) {
        int32_t systemTop = top + system * kSystemGap;
        for (int staff = 0; staff < 2; ++staff)
            Staff(code, systemTop + staff * kStaffGap);
        // Brace-like system bar and bar lines across both staves.
        code.SetLineWidth(20);
        // The system spans from the upper staff's top line to the lower staff's bottom line: 900 +
        // 400 = 1300 twips.
        int32_t height = kStaffGap + 4 * kLineGap;
        code.DrawLine(kLeft, systemTop, 0, height);
        code.SelectFont(0, 400, 400, 0);
        code.ShowChar(kLeft + 60, systemTop + 3 * kLineGap, music_glyph::kTrebleClef);
        code.ShowChar(kLeft + 60, systemTop + kStaffGap + kLineGap, music_glyph::kBassClef);
        if (system == 0) {
            code.ShowChar(kLeft + 500, systemTop + 2 * kLineGap, music_glyph::kCommonTime);
            code.ShowChar(kLeft + 500, systemTop + kStaffGap + 2 * kLineGap, music_glyph::kCommonTime);
        }
        // The first 900 twips after the left edge hold the clefs and time signature, leaving
        // (11520 − 720 − 900) / 4 = 2475 twips per measure.
        int32_t measureWidth = (kRight - kLeft - 900) / 4;
        for (int measure = 0; measure < 4; ++measure) {
            int32_t x0 = kLeft + 900 + measure * measureWidth;
            for (int staff = 0; staff < 2; ++staff) {
                int32_t staffTop = systemTop + staff * kStaffGap;
                for (int beat = 0; beat < 4; ++beat) {
                    int32_t x = x0 + 120 + beat * (measureWidth / 4);
                    // A step of half a line gap gives y from 50 twips above the top line to 450
                    // below it, which is just under the bottom line at 400.
                    int32_t step = static_cast<int32_t>(random.Next(11)) - 1; // -1..9 half-spaces
                    int32_t y = staffTop + step * (kLineGap / 2);
                    // About one beat in eight is a rest. The step was drawn before this test, so
                    // the number of random calls per beat stays fixed up to here.
                    if (random.Next(8) == 0) {
                        code.ShowChar(x, staffTop + 2 * kLineGap, music_glyph::kQuarterRest);
                        continue;
                    }
                    if (random.Next(6) == 0)
                        code.ShowChar(x - 180, y, music_glyph::kSharp);
                    code.ShowChar(x, y, music_glyph::kQuarterNote);
                    // Stem up below the middle line, down above it.
                    code.SetLineWidth(10);
                    // Step 4 is the middle line itself, so a note there gets an up stem on the
                    // head's right side.
                    if (step >= 4)
                        code.DrawLine(x + 110, y - 10, 0, -320);
                    else
                        code.DrawLine(x + 5, y + 10, 0, 320);
                }
            }
            code.SetLineWidth(14);
            // The bar line sits 20 twips inside each measure's right end.
            code.DrawLine(x0 + measureWidth - 20, systemTop, 0, height);
        }
    }
    return code.Take();
}

} // namespace mtdwriter
