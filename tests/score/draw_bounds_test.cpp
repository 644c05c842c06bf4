// Drawing work is bounded on both back ends: dashed strokes with too many
// dashes come out solid, and pages that ask too much of the interpreter or
// of the clip end as damaged instead of taking unbounded time or memory.
#include "score/draw/drawcode.h"
#include "score/draw/plain_drawops.h"
#include "score/draw/antialiased_drawops.h"

#include "platform/gfx/graphics.h"
#include "support/ink.h"
#include "support/temp_environment.h"
#include "tools/writer/drawing_assembler.h"
#include "tools/writer/hostile_pages.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using score::DrawDevice;
using score::DrawOps;
using score::DrawPoint;
using score::GdiDeviceState;
using score::GdiDrawOps;
using score::GdiPlusDrawOps;
using score::GdiState;
using score::NewDrawDevice;
using score::ResetDrawDevice;
using score::RunPageCode;
using score::kMaxDashesPerPage;
using score::kMaxDashesPerStroke;
using score::kMaxPageOperations;
using score::kMaxPagePathOperations;
using score::kMaxPathOperations;
using score::kPageCodeDamaged;
using score::kPageCodeOk;

namespace {

namespace gfx = platform::gfx;
using mtdwriter::DrawingAssembler;

// Width and height of each back end's image in pixels; at one unit per pixel, anything drawn past
// x 199 falls off the image.
constexpr int kSide = 200;

// One back end drawing on a small image, one page unit to a pixel.
class BackEnd {
public:
    // The anti-aliased back end draws through a Graphics on the surface, cleared to opaque white;
    // the plain one draws through a device context holding the stock black brush and pen, with
    // flat pen ends and mitred joins.
    explicit BackEnd(bool antiAliased) : antiAliased_(antiAliased)
    {
        surface_ = gfx::Surface::CreateImage(kSide, kSide);
        if (antiAliased) {
            graphics_ = std::make_unique<gfx::Graphics>(*surface_);
            graphics_->Clear(gfx::kOpaqueWhite);
            plusState_ = std::make_unique<GdiState>(graphics_.get());
            device_ = NewDrawDevice(plusState_.get(), &GdiPlusDrawOps);
        } else {
            dc_ = gfx::DeviceContext::ForSurface(*surface_, gfx::DeviceInfo{});
            dc_->SelectBrush(gfx::GetStockBrush(gfx::BLACK_BRUSH));
            dc_->SelectPen(gfx::GetStockPen(gfx::BLACK_PEN));
            gdiState_ = std::make_unique<GdiDeviceState>(dc_.get());
            device_ = NewDrawDevice(gdiState_.get(), &GdiDrawOps);
            device_->penEndCap = gfx::PS_ENDCAP_FLAT;
            device_->penJoin = gfx::PS_JOIN_MITER;
        }
    }

    DrawDevice* Device() { return device_.get(); }
    const DrawOps& Ops() { return *device_->ops; }
    const char* Name() const { return antiAliased_ ? "anti-aliased" : "plain"; }
    // A pixel counts as ink when IsInk matches it against kInkGreen.
    bool Ink(int x, int y) const { return testing_support::IsInk(surface_->Pixel(x, y), testing_support::kInkGreen); }
    // Runs of ink along row y.
    int RunsOnRow(int y) const
    {
        // Counts each step from a non-ink pixel to an ink pixel, so a solid line gives 1 and each
        // visible dash adds one: a row "..##..##" gives 2.
        int runs = 0;
        bool inside = false;
        for (int x = 0; x < kSide; ++x) {
            bool ink = Ink(x, y);
            runs += ink && !inside ? 1 : 0;
            inside = ink;
        }
        return runs;
    }
    int Run(const std::vector<uint8_t>& code)
    {
        // Runs the whole buffer as one page with a null file.
        return RunPageCode(device_.get(), nullptr, code.data(), static_cast<int32_t>(code.size()));
    }

private:
    bool antiAliased_;
    // Members are destroyed in reverse order: device_ first, then the states, the device context
    // and Graphics, and the surface last, so each goes before the objects it was built from.
    std::unique_ptr<gfx::Surface> surface_;
    std::unique_ptr<gfx::Graphics> graphics_;
    std::unique_ptr<GdiState> plusState_;
    std::unique_ptr<gfx::DeviceContext> dc_;
    std::unique_ptr<GdiDeviceState> gdiState_;
    std::unique_ptr<DrawDevice> device_;
};

class DrawBounds : public ::testing::TestWithParam<bool> {
protected:
    testing_support::TempEnvironment env_;
};

// A line from x 10 to far past the right edge in `dashes` dashes of 3 units
// with gaps of 3.
void DashedLine(BackEnd& back, int y, int dashes)
{
    // Six units per dash and gap. With 1000 dashes the length is 6000, so only the first 190
    // pixels after x 10 show, about 31 dash periods, which is why more than 20 runs are expected.
    int32_t length = dashes * 6;
    back.Ops().DrawDashedLine(back.Device(), 10 + length, y, length, 0, length / 3, 1, 1, 1);
}

TEST_P(DrawBounds, DashedLineWithTooManyDashesIsSolid)
{
    BackEnd back(GetParam());
    back.Ops().SetLineWidth(back.Device(), 3);
    DashedLine(back, 40, 1000);
    // Past kMaxDashesPerStroke the stroke is drawn solid, so row 80 holds a single run.
    DashedLine(back, 80, static_cast<int>(kMaxDashesPerStroke) + 5000);
    EXPECT_GT(back.RunsOnRow(40), 20) << back.Name() << ": a few dashes stay dashes";
    EXPECT_EQ(back.RunsOnRow(80), 1) << back.Name();
}

TEST_P(DrawBounds, ThePageAllowanceOfDashesRunsOut)
{
    BackEnd back(GetParam());
    back.Ops().SetLineWidth(back.Device(), 2);
    const int perLine = 9000;
    // The number of 9000-dash lines the page's allowance covers; three more are drawn so the later
    // ones find it spent.
    const int dashedLines = static_cast<int>(kMaxDashesPerPage) / perLine;
    for (int line = 0; line < dashedLines + 3; ++line)
        DashedLine(back, 5 + 6 * line, perLine);
    for (int line = 0; line < dashedLines + 3; ++line) {
        // Lines within the allowance stay dashed; the three after it come out solid, one run each.
        if (line < dashedLines)
            EXPECT_GT(back.RunsOnRow(5 + 6 * line), 20) << back.Name() << " line " << line;
        else
            EXPECT_EQ(back.RunsOnRow(5 + 6 * line), 1) << back.Name() << " line " << line;
    }
    // A new page has its allowance again.
    ResetDrawDevice(back.Device());
    EXPECT_EQ(back.Device()->dashesLeft, kMaxDashesPerPage);
}

TEST_P(DrawBounds, HostileDashedPagesDrawSolidAndEnd)
{
    // Each hostile page must finish with kPageCodeOk, its dashes drawn solid, instead of being
    // reported damaged.
    for (const auto& page : {mtdwriter::LongDashedCurvePage(255), mtdwriter::LongDashedLinePage(255)}) {
        BackEnd back(GetParam());
        EXPECT_EQ(back.Run(page), kPageCodeOk) << back.Name();
    }
}

TEST_P(DrawBounds, PagesAskingTooMuchAreDamaged)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> code;
        int result;
    };
    // Each limit is checked at its edge: the count allowed passes and one more marks the page
    // damaged. A path of 499 line-tos plus its move-to counts 500, so kMaxPagePathOperations / 500
    // such paths stay within the page's limit and one more goes past it.
    const Case cases[] = {
        {"operations at the limit", mtdwriter::ManyOperationsPage(kMaxPageOperations), kPageCodeOk},
        {"one operation more", mtdwriter::ManyOperationsPage(kMaxPageOperations + 1), kPageCodeDamaged},
        // Move-to and the line-tos add to the path.
        {"path at the limit", mtdwriter::LongPathPage(kMaxPathOperations - 1), kPageCodeOk},
        {"path too long", mtdwriter::LongPathPage(kMaxPathOperations), kPageCodeDamaged},
        {"paths at the page's limit",
         mtdwriter::ManyPathsPage(kMaxPagePathOperations / 500, 499), kPageCodeOk},
        {"one path too many", mtdwriter::ManyPathsPage(kMaxPagePathOperations / 500 + 1, 499), kPageCodeDamaged},
        // Each curve takes some 7,000 pieces on the device.
        {"a few huge curves", mtdwriter::HugeCurvesPage(50), kPageCodeOk},
        {"more work than a page may take", mtdwriter::HugeCurvesPage(1000), kPageCodeDamaged},
    };
    for (const Case& c : cases) {
        // A fresh back end per case, so no case inherits another case's spent allowances.
        BackEnd back(GetParam());
        EXPECT_EQ(back.Run(c.code), c.result) << back.Name() << ": " << c.name;
    }
}

// Runs each test once per back end; true selects the anti-aliased one and names the instance
// AntiAliased.
INSTANTIATE_TEST_SUITE_P(BothBackEnds, DrawBounds, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "AntiAliased" : "Plain");
                         });

// The span stroke of the anti-aliased back end (the plain one draws none).
TEST(DrawBoundsSpan, SpanStrokeWithTooManyDashesIsSolid)
{
    // Not a fixture test, so it sets up its own TempEnvironment as the DrawBounds fixture does.
    testing_support::TempEnvironment env;
    BackEnd back(true);
    back.Ops().SetLineWidth(back.Device(), 3);
    for (int32_t y : {40, 80}) {
        // The same lengths as DashedLine: 6000 for 1000 dashes at row 40, and 6 units per dash
        // past kMaxDashesPerStroke at row 80.
        int32_t length = y == 40 ? 6000 : 6 * (static_cast<int32_t>(kMaxDashesPerStroke) + 5000);
        // Four collinear points on row y, so runs along the row can be counted as for DashedLine.
        DrawPoint line[4] = {{10, y}, {10 + length / 3, y}, {10 + 2 * (length / 3), y}, {10 + length, y}};
        back.Ops().StrokeCurveSpan(back.Device(), line, 3, 3, 0, 100, 0);
    }
    EXPECT_GT(back.RunsOnRow(40), 20);
    EXPECT_EQ(back.RunsOnRow(80), 1);
}

} // namespace
