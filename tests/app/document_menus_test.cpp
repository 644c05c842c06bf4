// Menus that follow the open score, from a demo score and from small models.
#include "app/document_menus.h"
#include "app/frame_ids.h"
#include "app/pellum_doc.h"
#include "app_test_scores.h"
#include "score/scoremodel.h"
#include "support/temp_environment.h"
#include "support/stub_document_host.h"

#include <gtest/gtest.h>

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
