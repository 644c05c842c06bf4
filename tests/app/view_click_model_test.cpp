// What clicks on the music's marks do: plain clicks choose the player, open a
// section or show help; modified clicks select; double clicks choose the
// player or show the piece's information. And the lit notes that repaint.
#include "app/lit_notes_model.h"
#include "app/view_click_model.h"

#include "score/model/scoreservices.h"

#include <gtest/gtest.h>

using score::PageRect;

namespace {

using namespace app;
using namespace score;

TEST(ViewClickTest, EachMarkAnswersItsOwnKindOfClick)
{
    struct Case {
        int action;
        ClickResponse plain;
        ClickResponse modified;
    } cases[] = {
        {kActionSetPlayer, ClickResponse::kSelectPlayer, ClickResponse::kNone},
        {kActionOpenSection, ClickResponse::kOpenSection, ClickResponse::kNone},
        {kActionCommand, ClickResponse::kShowHelpPopup, ClickResponse::kNone},
        {kActionSelectRange, ClickResponse::kNone, ClickResponse::kSelectRange},
        {kActionSelectElement, ClickResponse::kNone, ClickResponse::kSelectRange},
        // Notes sound on the press (the preview), not on the click.
        {kActionPlayNote, ClickResponse::kNone, ClickResponse::kNone},
        {kActionShowTuning, ClickResponse::kNone, ClickResponse::kNone},
        {kActionNone, ClickResponse::kNone, ClickResponse::kNone},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResponseToClick(c.action, false), c.plain) << c.action;
        EXPECT_EQ(ResponseToClick(c.action, true), c.modified) << c.action;
    }
}

TEST(ViewClickTest, ADoubleClickChoosesThePlayerOrShowsNamedInformation)
{
    struct Case {
        int action;
        int value;
        DoubleClickResponse response;
    } cases[] = {
        {kActionSetPlayer, 2, DoubleClickResponse::kSelectPlayer},
        {kActionPieceInformation, 0, DoubleClickResponse::kShowPieceInformation},
        {kActionPieceInformation, -1, DoubleClickResponse::kNone}, // names no information
        {kActionOpenSection, 1, DoubleClickResponse::kNone},
        {0, 0, DoubleClickResponse::kNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResponseToDoubleClick(c.action, c.value), c.response) << c.action << " " << c.value;
}

TEST(LitNotesTest, OnlyNotesThatLightOrGoOutAreRepainted)
{
    const PageRect a{10, 10, 20, 20}, b{30, 10, 40, 20}, c{50, 10, 60, 20}, offPage{-1, 0, 5, 5};
    struct Step {
        std::vector<PageRect> rectangles;
        bool lit;
        std::vector<PageRect> changed;
        std::vector<PageRect> litAfter;
    } steps[] = {
        {{a, b}, true, {a, b}, {a, b}},
        {{a, b, c}, true, {c}, {a, b, c}}, // a chord sounding on names its notes again
        {{offPage}, true, {}, {a, b, c}},
        {{b, b}, false, {b}, {a, c}},
        {{b}, false, {}, {a, c}}, // out already
        {{a, c}, false, {a, c}, {}},
    };
    std::vector<PageRect> lit;
    for (size_t i = 0; i < std::size(steps); ++i) {
        EXPECT_EQ(LightNotes(lit, steps[i].rectangles, steps[i].lit), steps[i].changed) << "step " << i;
        EXPECT_EQ(lit, steps[i].litAfter) << "step " << i;
    }
}

} // namespace
