// The command id table: no id in two ranges, every window id one the toolkit
// takes and maps back, and every item the menus build has its id in the table.
#include "app/device_menu.h"
#include "app/document_menus.h"
#include "app/commands/frame_ids.h"
#include "app/option_commands.h"
#include "app/play_controls.h"
#include "score/model/scoremodel.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using namespace app;
using playback::OptionsProfile;
using score::ScoreModel;

// How many table ranges hold `id`.
int RangesHolding(int id)
{
    // Both ends of a range are inclusive and the comparison's bool adds 0 or 1, so an id in two
    // overlapping ranges counts 2 and an id in no range counts 0.
    int count = 0;
    for (const CommandRange& range : kCommandRanges)
        count += id >= range.first && id <= range.last;
    return count;
}

// Walks every id of every range in the table, so a range added to kCommandRanges is checked
// without any change here.
TEST(CommandIdsTest, EveryIdHasOneRangeAndOneWindowIdThatMapsBack)
{
    std::map<int, int> commandOfWindowId;
    for (const CommandRange& range : kCommandRanges) {
        for (int id = range.first; id <= range.last; ++id) {
            // Failures inside the loop carry the id being checked.
            SCOPED_TRACE(id);
            EXPECT_EQ(RangesHolding(id), 1);
            // The window id must lie strictly between 0 and kWindowIdLimit and must map back to
            // the same command id.
            const int windowId = ToWindowId(id);
            EXPECT_GT(windowId, 0);
            EXPECT_LT(windowId, kWindowIdLimit);
            EXPECT_EQ(FromWindowId(windowId), id);
            // emplace keeps the first entry for a window id, so a second command on it gives added
            // false and at names the command already there.
            const auto [at, added] = commandOfWindowId.emplace(windowId, id);
            EXPECT_TRUE(added) << "window id " << windowId << " also serves " << at->second;
        }
    }
}

// The families that once shared ids: each lies wholly apart from the others.
TEST(CommandIdsTest, FamiliesThatOnceOverlappedAreApart)
{
    // Each family's bounds are inclusive; a family of one command has first equal to last.
    const struct {
        const char* name;
        int first;
        int last;
    } families[] = {
        {"instruments", kCmdInstrumentFirst, kCmdInstrumentLast},
        {"drives", kCmdSelectDriveFirst, kCmdSelectDriveLast},
        {"start delays", kCmdNoDelay, kCmdDelay10},
        {"selections", kCmdSelectionFirst, kCmdSelectionLast},
        {"play sources", kCmdPlaySourceFirst, kCmdPlaySourceLast},
        {"audio CD", kCmdAudioCd, kCmdAudioCd},
        {"audio file", kCmdDigitalAudioFile, kCmdDigitalAudioFile},
        {"zoom levels", kCmdZoomFirst, kCmdZoomLast},
    };
    // Every ordered pair is compared, so each pair is checked twice; comparing addresses skips a
    // family against itself.
    for (const auto& a : families) {
        for (const auto& b : families) {
            if (&a != &b) {
                // Two inclusive ranges are apart exactly when one ends before the other begins,
                // e.g. [10, 19] and [20, 29] pass while [10, 20] and [20, 29] fail.
                EXPECT_TRUE(a.last < b.first || b.last < a.first) << a.name << " meet " << b.name;
            }
        }
    }
}

// The menus at their largest: every item's id is a command of the table.
TEST(CommandIdsTest, EveryMenuItemIsACommandOfTheTable)
{
    testing_support::TempEnvironment env;
    ScoreModel model;
    // Counts well above what the menus hold, so every item a builder makes up to its own limit is
    // checked.
    model.partMenu.resize(300);
    model.sections.resize(255);
    for (size_t i = 0; i < model.sections.size(); ++i)
        model.sections[i].name = "Section " + std::to_string(i);
    model.timingSources.resize(1500);
    OptionsProfile profile;
    AppOptions options(profile);
    options.Load();
    // Eight more device names than kMaxMidiDeviceItems.
    const std::vector<std::string> devices(kMaxMidiDeviceItems + 8, "Synth");

    const struct {
        const char* name;
        MenuModel menu;
    } menus[] = {
        {"instruments", BuildInstrumentMenu(&model)},
        {"presets", BuildPresetMenu(&model)},
        {"presets without a score", BuildPresetMenu(nullptr)},
        {"play using", BuildPlayUsingMenu(&model)},
        {"start delay", StartDelayMenu(0)},
        {"MIDI devices", BuildMidiDeviceMenu(devices, 0, kMidiDefaultDevice).menu},
        {"option toggles", BuildOptionTogglesMenu(options)},
        {"page keys", BuildPageKeyMenu(options)},
    };
    for (const auto& m : menus) {
        // An empty menu would pass the item loop with nothing checked, so it stops the test
        // instead.
        ASSERT_FALSE(m.menu.Empty()) << m.name;
        for (const MenuItemModel& item : m.menu.Items()) {
            // Separators are not checked against the table.
            if (!item.IsSeparator()) {
                EXPECT_EQ(RangesHolding(item.id), 1) << m.name << ": " << item.id << " " << item.label;
            }
        }
    }
}

} // namespace
