// Menus that follow the open score, from a demo score and from small models.
#include "app/document_menus.h"
#include "app/commands/frame_ids.h"
#include "app/pellum_doc.h"
#include "app_test_scores.h"
#include "score/model/scoremodel.h"
#include "support/temp_environment.h"
#include "support/stub_document_host.h"

#include <gtest/gtest.h>

using score::ScoreModel;

namespace {

std::vector<int> Ids(const app::MenuModel& menu)
{
    std::vector<int> ids;
    for (const app::MenuItemModel& item : menu.Items())
        ids.push_back(item.id);
    return ids;
}

TEST(DocumentMenusTest, DemoScoreGivesInstrumentsAndPresets)
{
    testing_support::TempEnvironment env;
    testing_support::StubDocumentHost host{true};
    app::CPellumDoc document(host);
    ASSERT_TRUE(document.OnOpenDocument(app_test::WriteScore(env.Root() / "demo.mtd", 4)));
    const app::MenuModel instruments = app::BuildInstrumentMenu(document.Model());
    ASSERT_FALSE(instruments.Empty());
    EXPECT_TRUE(instruments.enabled);
    EXPECT_EQ(instruments.Items().front().id, app::kCmdInstrumentFirst);
    EXPECT_EQ(app::InstrumentBoxTexts(document.Model()).size(), instruments.Items().size());

    const app::MenuModel presets = app::BuildPresetMenu(document.Model());
    EXPECT_TRUE(presets.enabled);
    ASSERT_FALSE(presets.Empty());
    EXPECT_EQ(presets.Items().front().label, "Opening");
    EXPECT_EQ(presets.Items().front().id, app::kCmdSelectionFirst);
}

TEST(DocumentMenusTest, NoScore)
{
    EXPECT_FALSE(app::BuildInstrumentMenu(nullptr).enabled);
    EXPECT_EQ(app::InstrumentBoxTexts(nullptr), std::vector<std::string>{"No playable data in this file."});
    const app::MenuModel presets = app::BuildPresetMenu(nullptr);
    EXPECT_FALSE(presets.enabled);
    EXPECT_EQ(Ids(presets), std::vector<int>{app::kCmdPlaceholderSelection});
    EXPECT_FALSE(app::BuildPlayUsingMenu(nullptr).enabled);
}

TEST(DocumentMenusTest, SectionsWithSeparatorWhereKindChanges)
{
    ScoreModel model;
    model.sections.resize(3);
    model.sections[0].name = "Verse";
    model.sections[0].kind = 0;
    model.sections[1].name = "Flute";
    model.sections[1].kind = 1;
    model.sections[2].name = "Oboe";
    model.sections[2].kind = 1;
    const app::MenuModel presets = app::BuildPresetMenu(&model);
    EXPECT_EQ(Ids(presets), (std::vector<int>{2048, 0, 2049, 2050}));
}

TEST(DocumentMenusTest, TrackItemsOnlyForSeveralSources)
{
    ScoreModel model;
    model.timingSources.resize(1);
    EXPECT_EQ(app::BuildPlayUsingMenu(&model).Count(), app::kPlayUsingFixedItems);
    model.timingSources.resize(2);
    model.timingSources[0].firstText = "Studio";
    model.timingSources[0].sourceValue = 4;
    model.timingSources[1].firstText = "Live";
    model.timingSources[1].sourceValue = 9;
    const app::MenuModel menu = app::BuildPlayUsingMenu(&model);
    ASSERT_EQ(menu.Count(), app::kPlayUsingFixedItems + 2);
    EXPECT_EQ(menu.Items()[7].id, app::kCmdFirstRecording);
    EXPECT_EQ(menu.Items()[7].label, "    Studio (Track 4)");
    EXPECT_EQ(menu.Items()[8].label, "    Live (Track 9)");
}

TEST(DocumentMenusTest, SavedSelectionsReplacePlaceholder)
{
    app::SavedSelectionsMenu saved;
    EXPECT_FALSE(saved.Menu().enabled);
    EXPECT_EQ(saved.Add("Bars 1-4", 5), app::kCmdSelectionFirst + 5);
    EXPECT_TRUE(saved.Menu().enabled);
    saved.Add("Coda", 6);
    EXPECT_EQ(Ids(saved.Menu()), (std::vector<int>{2053, 2054}));
    saved.Reset();
    EXPECT_EQ(Ids(saved.Menu()), std::vector<int>{app::kCmdPlaceholderSelection});
}

} // namespace

namespace {

// The instrument box's search: from the second item on, then the first.
TEST(DocumentMenusTest, InstrumentTextFindsTheFirstItemBeginningWithIt)
{
    const std::vector<std::string> box{"All", "Violin", "Viola", "Cello", "Alto Sax"};
    struct Case {
        const char* text;
        int index;
    } const cases[] = {
        {"Violin", 1},   // the whole text
        {"vio", 1},      // a prefix, letter case aside
        {"VIOLA", 2},
        {"Cel", 3},
        {"Al", 4},       // "Alto Sax" comes before the first item's "All"
        {"All", 0},      // after the last item the first is tried
        {"a", 4},
        {"Bass", -1},    // nothing begins with it
        {"Violins", -1}, // longer than every item
        {"", 1},         // every text begins with nothing: the first one searched
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::FindInstrumentText(box, c.text), c.index) << '"' << c.text << '"';
    EXPECT_EQ(app::FindInstrumentText({}, "Violin"), -1);
    EXPECT_EQ(app::FindInstrumentText({"Piano"}, "pi"), 0) << "one item: the first is the only one tried";
}

// A selection that narrows to one part makes that part's entry current.
TEST(DocumentMenusTest, NarrowedInstrumentForOnePartOnly)
{
    struct Case {
        int64_t previous;
        int64_t current;
        int entry;
    } const cases[] = {
        {0, 1, 1},                  // part 0 alone: entry 1
        {0, 4, 3},                  // part 2 alone: entry 3
        {-1, 2, 2},                 // the previous mask never applied
        {0, int64_t{1} << 31, 32},  // the last part a mask holds
        {2, 2, -1},                 // unchanged
        {0, 6, -1},                 // two parts
        {4, 0, -1},                 // all parts
        {0, -1, -1},                // not applied yet
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::NarrowedInstrument(c.previous, c.current), c.entry) << c.previous << " -> " << c.current;
}

} // namespace
