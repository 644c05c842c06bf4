// What the view draws and what its clicks hit line up: the ink of each
// dynamic mark, section label and note head of a page image, rendered as the
// view renders it, lies inside the rectangle the hit test finds at that point.
#include "app/page_renderer.h"
#include "app/pellum_doc.h"
#include "app/view_geometry.h"
#include "platform/environment.h"
#include "score/draw/drawcode.h"
#include "score/document/mtdfile.h"
#include "score/model/scoremodel.h"
#include "score/model/scoreservices.h"
#include "support/program_fonts_setup.h"
#include "support/stub_document_host.h"
#include "support/temp_environment.h"
#include "tools/scoregen/score_description.h"
#include "tools/writer/container_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using score::HitRecord;
using score::HitTestScore;
using score::Hotspot;
using score::HotspotDef;
using score::MtdFile;
using score::PageRecord;
using score::Rect16;
using score::kActionCommand;
using score::kActionOpenSection;
using score::kActionPlayNote;
using score::kActionSetPlayer;
using score::kHitClick;
using score::kPageCodeOk;

namespace {

using namespace app;

// Filled note heads only, so that a head's middle is ink.
constexpr const char* kScore = "title Aligned\ncomposer A. Composer\nkey 2\ntime 4/4\ntempo 100\nperline 4\n"
                               "part Flute | program 73 | clef treble\npart Cello | program 42 | clef bass\n"
                               "section Opening 1 2\nsection Turn 3 4\n"
                               "dynamic Flute 1 p\ndynamic Cello 1 pp\ndynamic Flute 3 mf\ndynamic Cello 4 ff\n"
                               "dynamic Flute 6 f\n";

// A device-pixel rectangle built from a page rectangle's two mapped corners.
struct DeviceBox {
    int left, top, right, bottom; // right and bottom exclusive
};

// Parameterised by drawing back end, so every check runs once anti-aliased and once plain.
class PageHitAlignmentTest : public ::testing::TestWithParam<DrawBackEnd> {
protected:
    // Builds a two-part score of eight measures, writes it as a file, and opens it through the
    // document. It then gives the geometry the file's page area and page size and a 900 by 700
    // client area.
    void SetUp() override
    {
        testing_support::InstallProgramFonts();
        std::string text = kScore;
        const char* flute[] = {"d5/8 e5/8 f#5/8 a5/8 b5/4 a5/4", "g5/4 f#5/4 e5/4 d5/4"};
        // i % 2 alternates the two flute lines over an unchanging cello line.
        for (int i = 0; i < 8; ++i)
            text += std::string("measure\nFlute: ") + flute[i % 2] + "\nCello: d3/4 a2/4 d3/4 f#3/4\n";
        scoregen::ScoreDescription description;
        std::string error;
        ASSERT_TRUE(scoregen::ParseScoreDescription(text, &description, &error)) << error;
        const auto path = env_.Root() / "aligned.mtd";
        ASSERT_TRUE(mtdwriter::WriteFileBytes(path.string(), mtdwriter::WriteScoreFile(scoregen::MakeScore(description))));
        ASSERT_TRUE(document_.OnOpenDocument(path));
        // The tests read pages, hot spots and note rectangles from this model.
        ASSERT_NE(document_.Model(), nullptr);
        const MtdFile& file = document_.File();
        geometry_.SetPage(file.GetPageAreaLeft(), file.GetPageAreaTop(), file.GetPageAreaWidth(),
                          file.GetPageAreaHeight(), static_cast<int>(file.GetPageWidth()),
                          static_cast<int>(file.GetPageHeight()));
        geometry_.SetClientSize(900, 700);
    }

    // The whole page area at the view's zoom, drawn as the view caches it.
    void Render(double ratio)
    {
        // The zoom is anchored on the page area's top-left corner. The assert requires the scroll
        // position to stay at (0, 0), so image pixels coincide with device coordinates, which
        // ToDevice and Ink both depend on.
        geometry_.SetZoom({geometry_.PageArea().left, geometry_.PageArea().top}, ratio);
        ASSERT_EQ(geometry_.ScrollPosition(), (DevicePoint{0, 0}));
        PageImageRequest request;
        // The image is rendered at the same scale the geometry uses to map page points, so drawn
        // and hit coordinates agree.
        request.pixelsPerTwip = geometry_.PixelsPerTwip();
        request.backEnd = GetParam();
        int result = -1;
        image_ = RenderPageImage(document_.File(), request, &result);
        ASSERT_TRUE(image_);
        ASSERT_EQ(result, kPageCodeOk);
    }

    DeviceBox ToDevice(const Rect16& rect) const
    {
        const DevicePoint a = geometry_.PageToDevice({rect.left, rect.top});
        const DevicePoint b = geometry_.PageToDevice({rect.right, rect.bottom});
        return {a.x, a.y, b.x, b.y};
    }

    bool Ink(int x, int y) const
    {
        // Points outside the image count as no ink, so boxes widened past the edge only count
        // pixels inside it.
        if (x < 0 || y < 0 || x >= static_cast<int>(image_->Width()) || y >= static_cast<int>(image_->Height()))
            return false;
        const platform::gfx::Argb pixel = image_->Pixel(x, y);
        const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
        // A pixel is ink when its darkest channel is below 128; for example, (200, 100, 200)
        // counts because 100 is below 128.
        return std::min({r, g, b}) < 128;
    }

    int InkIn(const DeviceBox& box) const
    {
        // Counts ink pixels over the half-open box, so an empty or inverted box counts zero.
        int count = 0;
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left; x < box.right; ++x)
                count += Ink(x, y);
        return count;
    }

    // The page point a click on device pixel (x, y) is tested at.
    HitRecord HitAt(int x, int y)
    {
        // The device pixel is mapped back to page units before the click hit test; a miss returns
        // a default record.
        const PagePoint at = geometry_.DeviceToPage({x, y});
        HitRecord record;
        HitRecord* hit = HitTestScore(kHitClick, 0, 0, at.x, at.y, document_.Model(), &record);
        return hit ? record : HitRecord{};
    }

    // A mark's ink lies inside its hot spot, and a click on the middle of
    // that ink hits the spot. With `alone`, nothing else is drawn close beside
    // the mark: of the ink in the spot's rows widened by half its height on
    // either side, nearly all is inside.
    HitRecord ExpectMarkInside(const Hotspot& spot, int index, bool alone)
    {
        const DeviceBox box = ToDevice(spot.rect);
        const int width = box.right - box.left, height = box.bottom - box.top;
        SCOPED_TRACE("hot spot " + std::to_string(index) + " at x " + std::to_string(box.left));
        const int inside = InkIn(box);
        // More than a twentieth of the spot must be ink; for example, a 40 by 20 box needs over 40
        // ink pixels.
        EXPECT_GT(inside, width * height / 20) << "the mark is drawn where its hot spot is";
        if (alone) {
            // The band widens the box sideways only, by half its height but at least 2 pixels; a
            // height of 20 gives a margin of 10.
            const int margin = std::max(height / 2, 2);
            const int band = InkIn({box.left - margin, box.top, box.right + margin, box.bottom});
            // Inside times 10 at least band times 9 means at least 90 % of the band's ink falls
            // inside the spot.
            EXPECT_GE(inside * 10, band * 9) << "the mark's ink stays inside its hot spot";
        }
        // The click goes to the centroid of the ink, so the hit test is made on the mark itself
        // rather than on the spot's centre.
        long sumX = 0, sumY = 0, n = 0;
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left; x < box.right; ++x)
                if (Ink(x, y)) {
                    sumX += x;
                    sumY += y;
                    ++n;
                }
        // A spot with no ink returns a default record, whose fields then fail the caller's checks.
        if (n == 0)
            return {};
        return HitAt(static_cast<int>(sumX / n), static_cast<int>(sumY / n));
    }

    testing_support::TempEnvironment env_;
    testing_support::StubDocumentHost host_{true};
    CPellumDoc document_{host_};
    ViewGeometry geometry_;
    std::unique_ptr<platform::gfx::Surface> image_;
};

TEST_P(PageHitAlignmentTest, MarksAndLabelsAreDrawnInsideTheirHotSpots)
{
    // 100 %, 50 % and 200 %.
    for (double ratio : {1.0, 2.0, 0.5}) {
        SCOPED_TRACE("factor ratio " + std::to_string(ratio));
        Render(ratio);
        const PageRecord& page = document_.Model()->pages[0];
        int dynamics = 0, sections = 0, players = 0;
        // Every hot spot on the first page is checked and counted by kind; the totals below expect
        // five dynamics, two sections and two part names.
        for (int h = 0; h < page.hotspotCount; ++h) {
            const HotspotDef& def = document_.Model()->hotspotDefs[page.hotspots[h].definitionIndex];
            // Part names stand right before the staves' brace: only their own ink is measured.
            const HitRecord hit = ExpectMarkInside(page.hotspots[h], h, def.actionKind != 2);
            switch (def.actionKind) {
            case 1:
                ++dynamics;
                EXPECT_EQ(hit.clickAction, kActionCommand) << "a click on a dynamic asks for its help";
                // A dynamic's click value is its definition value offset by 3000.
                EXPECT_EQ(hit.clickValue, 3000 + def.value);
                break;
            case 2:
                ++players;
                EXPECT_EQ(hit.clickAction, kActionSetPlayer) << "a click on a part's name selects the part";
                EXPECT_EQ(hit.clickValue, def.value);
                break;
            case 3:
                ++sections;
                EXPECT_EQ(hit.clickAction, kActionOpenSection) << "a click on a label selects its section";
                EXPECT_EQ(hit.clickValue, def.value);
                break;
            default:
                ADD_FAILURE() << "unexpected hot spot kind " << int(def.actionKind);
            }
        }
        EXPECT_EQ(dynamics, 5);
        EXPECT_EQ(sections, 2);
        EXPECT_EQ(players, 2);
    }
}

TEST_P(PageHitAlignmentTest, NoteHeadsAreDrawnWhereTheirNotesAreHit)
{
    // Only 100 % and 200 % are tried here.
    for (double ratio : {1.0, 2.0}) {
        SCOPED_TRACE("zoom " + std::to_string(ratio));
        Render(ratio);
        const PageRecord& page = document_.Model()->pages[0];
        ASSERT_GT(page.noteCount, 40u);
        int checked = 0;
        for (uint32_t n = 0; n < page.noteCount; ++n) {
            // Each note rectangle's centre pixel and its two horizontal neighbours must all be
            // ink, and a click there must hit that same note.
            const DeviceBox box = ToDevice(page.firstNote[n].rect);
            const int x = (box.left + box.right) / 2, y = (box.top + box.bottom) / 2;
            SCOPED_TRACE("note " + std::to_string(n) + " at x " + std::to_string(x));
            // A filled head: its middle and the pixels beside it are ink.
            EXPECT_EQ(Ink(x - 1, y) + Ink(x, y) + Ink(x + 1, y), 3) << "the head is drawn in the note's rectangle";
            const HitRecord hit = HitAt(x, y);
            EXPECT_EQ(hit.hitKind, 1);
            EXPECT_EQ(hit.clickAction, kActionPlayNote);
            // The click value is the note's index on the page, which ties the hit back to the
            // rectangle drawn.
            EXPECT_EQ(hit.clickValue, static_cast<int>(n)) << "the click hits the note drawn there";
            ++checked;
        }
        // Confirms the loop visited every note, rather than stopping early.
        EXPECT_EQ(checked, static_cast<int>(page.noteCount));
    }
}

// The name generator turns each back end into a readable test-name suffix.
INSTANTIATE_TEST_SUITE_P(BackEnds, PageHitAlignmentTest,
                         ::testing::Values(DrawBackEnd::kAntiAliased, DrawBackEnd::kPlain),
                         [](const auto& info) {
                             return std::string(info.param == DrawBackEnd::kAntiAliased ? "AntiAliased" : "Plain");
                         });

} // namespace
