// Measure lookups, highlight rectangles, extents and timing sources.
#include "context_support_test.h"

using score::Extents;
using score::FindMeasureBox;
using score::FindSource;
using score::FirstMeasureOnPage;
using score::GetCurrentExtents;
using score::GetPageHighlight;
using score::GetSourceInfo;
using score::LastMeasureOnPage;
using score::MeasureAtPoint;
using score::OpenContext;
using score::OpenScoreContextAt;
using score::OpenWholeScore;
using score::Rect16;
using score::ScoreContext;
using score::SetVoiceMask;
using score::StaffRecord;
using score::SystemRecord;
using score::kContextArea;
using score::kContextHitRange;

namespace {

using namespace context_test;

// Adds nothing to ContextTest, whose loading and current-context helpers each test uses directly.
class LayoutServicesTest : public ContextTest {};

TEST_F(LayoutServicesTest, MeasuresAtPointsAndTheirBoxes)
{
    GridScore grid;
    grid.pages = 2;
    ModelPtr model = LoadGrid(grid);
    // Page 0: system 0 measures 1-2 (x 1400-6200-11000, y 1440-5040), system 1 measures 3-4.
    struct Case {
        int page, x, y, measure;
    };
    // x 6200 is where measure 2 starts, so the boundary belongs to the right-hand measure, and
    // 10999 is still inside measure 2.
    const Case cases[] = {
        {0, 3000, 2000, 1}, {0, 6200, 2000, 2}, {0, 10999, 4000, 2}, {0, 3000, 7000, 3},
        {1, 7000, 7000, 8},
        {0, 1100, 2000, -1},  // left of the first measure
        {0, 11500, 2000, -1}, // beyond the system's right
        {0, 3000, 5600, -1},  // between the systems: above the next one's top
        {0, 3000, 15000, -1}, // below every system
        {2, 3000, 2000, -1},  // no such page
        {-1, 3000, 2000, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MeasureAtPoint(model.get(), c.page, c.x, c.y), c.measure) << c.page << " " << c.x << "," << c.y;

    int page = -1;
    Rect16 box;
    // FindMeasureBox returns 1 when it finds the measure and fills in its page and box; the box
    // runs from staff 0's top to the system's bottom.
    EXPECT_EQ(FindMeasureBox(7, model.get(), &page, &box), 1);
    EXPECT_EQ(page, 1);
    EXPECT_EQ(box, (Rect16{1400, model->systems[3].staves[0].rect.top, 6200, model->systems[3].rect.bottom}));
    // The two-page grid has eight measures, so measure 9 is not found.
    EXPECT_EQ(FindMeasureBox(9, model.get(), &page, &box), -1);

    int x = 0, y = 0;
    // The returned x is the measure's centre: (1400 + 6200) / 2 = 3800 for measure 5, and (6200 +
    // 11000) / 2 = 8600 for measure 8.
    EXPECT_EQ(FirstMeasureOnPage(model.get(), 1, &x, &y), 5);
    EXPECT_EQ(x, 3800);
    EXPECT_EQ(LastMeasureOnPage(model.get(), 1, &x, &y), 8);
    EXPECT_EQ(x, 8600);
    // y is the midpoint between staff 0's top and the system's bottom, the same span
    // FindMeasureBox uses.
    EXPECT_EQ(y, (model->systems[3].staves[0].rect.top + model->systems[3].rect.bottom) / 2);
    EXPECT_EQ(LastMeasureOnPage(model.get(), 2, &x, &y), -1);
    EXPECT_EQ(FirstMeasureOnPage(nullptr, 0, &x, &y), -1);
}

TEST_F(LayoutServicesTest, HighlightsCoverTheContextOnEachPage)
{
    GridScore grid;
    grid.pages = 2;
    ModelPtr model = LoadGrid(grid);
    std::vector<Rect16> rects;
    // With no current context there is nothing to highlight, and the count is 0.
    EXPECT_EQ(GetPageHighlight(0, &rects), 0) << "no current context";

    OpenWholeScore(model.get());
    // The whole score covers page 1's two systems with one rectangle per system.
    ASSERT_EQ(GetPageHighlight(1, &rects), 2);
    EXPECT_EQ(rects[0], model->systems[2].rect);
    EXPECT_EQ(rects[1], model->systems[3].rect);
    EXPECT_EQ(GetPageHighlight(2, &rects), 0);

    // Part 1 from the second element of measure 1 to measure 3's second element.
    ScoreContext* range = OpenContext(kContextHitRange, {}, 0, model.get(), nullptr, model->elements[1].noteRange,
                                      model->elements[9].noteRange, {});
    MakeCurrent(range, kContextHitRange);
    ASSERT_EQ(GetPageHighlight(0, &rects), 2);
    const StaffRecord& first = model->systems[0].staves[0];
    const StaffRecord& last = model->systems[1].staves[0];
    // The first rectangle starts at the range's first element and runs to the system's right edge,
    // 11000; the last one starts at its staff's left and ends at the last element's right.
    EXPECT_EQ(rects[0], (Rect16{model->elements[1].rect.left, first.rect.top, 11000, first.rect.bottom}));
    EXPECT_EQ(rects[1], (Rect16{last.rect.left, last.rect.top, model->elements[9].rect.right, last.rect.bottom}));
    // The range ends on page 0, so page 1 gets no rectangles.
    EXPECT_EQ(GetPageHighlight(1, &rects), 0) << "after the range's end page";

    // Both voices of page 1's systems, one rectangle per system and voice.
    ScoreContext* area = OpenScoreContextAt(true, 1, 1000, 4700, 11000, 1700, model.get());
    ASSERT_NE(area, nullptr);
    MakeCurrent(area, kContextArea);
    SetVoiceMask(area, 3);
    ASSERT_EQ(GetPageHighlight(1, &rects), 2);
    // The range starts at the first element, so it is cut at that element's left.
    for (int voice = 0; voice < 2; ++voice) {
        // Each voice's rectangle is its staff cut to start at 1400, the first measure's left.
        Rect16 staff = model->systems[2].staves[voice].rect;
        staff.left = 1400;
        EXPECT_EQ(rects[static_cast<size_t>(voice)], staff);
    }
}

TEST_F(LayoutServicesTest, ExtentsOfTheWholeScore)
{
    ModelPtr model = LoadGrid(GridScore{});
    // Extents are only available once some context is current.
    EXPECT_EQ(GetCurrentExtents(), nullptr);
    OpenWholeScore(model.get());
    const Extents* extents = GetCurrentExtents();
    ASSERT_NE(extents, nullptr);
    ASSERT_TRUE(extents->Valid());
    const SystemRecord& system = model->systems[0];
    const int32_t* v = extents->values;
    EXPECT_EQ(v[0], system.rect.bottom - system.rect.top);
    EXPECT_EQ(v[1], v[0] - 400) << "without the 200-twip trims";
    // 9600 is 11000 - 1400, the first measure's left to the system's right.
    EXPECT_EQ(v[2], 9600) << "from the first measure's left to the line's end";
    EXPECT_EQ(v[3], 11000 - system.rect.left);
    EXPECT_EQ(v[6], 4800);
    EXPECT_EQ(v[7], 9600);
    EXPECT_EQ(v[8], 9600);
    EXPECT_EQ(v[9], 200);
    EXPECT_EQ(v[10], 200);
    // The span from system 0's top to system 1's bottom, plus 800.
    EXPECT_EQ(v[11], model->systems[1].rect.bottom - system.rect.top + 800);
    EXPECT_EQ(v[12], system.rect.left);
    EXPECT_EQ(v[13], system.rect.top);
}

TEST_F(LayoutServicesTest, TimingSourcesByRecording)
{
    mtdwriter::ScoreDataSpec spec = scoregen::MakeGridScore(GridScore{});
    // Source 0 keeps default values, so it has no recording identity.
    spec.timingSources.resize(3);
    spec.timingSources[1].recordingIdentity = 77;
    spec.timingSources[1].sourceValue = 3;
    spec.timingSources[1].kind = 1;
    spec.timingSources[2].recordingIdentity = 99;
    spec.timingSources[2].sourceValue = 4;
    ModelPtr model = Load(spec);
    int value = -1;
    // FindSource counts from 1: identity 0 matches the first source that has an identity, vector
    // index 1, so it returns 2.
    EXPECT_EQ(FindSource(0, model.get(), &value), 2) << "the first source with an identity";
    EXPECT_EQ(value, 3);
    EXPECT_EQ(FindSource(99, model.get(), &value), 3);
    EXPECT_EQ(value, 4);
    EXPECT_EQ(FindSource(5, model.get(), &value), -1);
    EXPECT_EQ(FindSource(0, nullptr, &value), -1) << "no current context";
    OpenWholeScore(model.get());
    // A null model falls back to the current context's model.
    EXPECT_EQ(FindSource(99, nullptr, &value), 3) << "the current context's model";

    int kind = -1, zero = -1;
    // GetSourceInfo takes a zero-based index, so 1 reads the source with identity 77 and returns
    // that identity.
    EXPECT_EQ(GetSourceInfo(1, model.get(), &value, &kind, &zero), 77u);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(zero, 0);
    // Index 3 equals the number of sources and is rejected with 0, as are negative indexes and a
    // null model.
    EXPECT_EQ(GetSourceInfo(3, model.get(), &value, &kind, &zero), 0u) << "checked index";
    EXPECT_EQ(GetSourceInfo(-1, model.get(), &value, &kind, &zero), 0u);
    EXPECT_EQ(GetSourceInfo(0, nullptr, &value, &kind, &zero), 0u);
}

} // namespace
