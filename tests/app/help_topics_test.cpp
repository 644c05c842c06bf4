// Help ids and the help book: every id the program shows help for finds a
// page that the book holds, the popup stays on the screen, and F1 asks the
// windows from the focus outwards.
#include "app/help_topics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace app;

// The help book is looked for under VELMORA_TEST_SOURCE_DIR when that variable is set, and
// otherwise under the current working directory, so without the variable the test depends on where
// it is run from.
std::filesystem::path HelpBookFolder()
{
    const char* source = std::getenv("VELMORA_TEST_SOURCE_DIR");
    return std::filesystem::path(source ? source : ".") / "resources" / "help";
}

// Copies the whole stream buffer into a string. A file that fails to open inserts no characters,
// so the caller gets an empty string and no error.
std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The cases cover three id ranges. Plain ids from 2000 upwards map to topic pages, ids offset by
// 0x10000 are commands, and ids offset by 0x20000 are dialogs. 66549 is written in decimal but
// equals 0x10000 + 1013, so it sits in the command range.
TEST(HelpTopicsTest, IdsOpenTheirPages)
{
    struct Case {
        int id;
        const char* page;
    } const cases[] = {
        {2046, "helpmarks.htm"},             // the marks themselves
        {2000, "marks.htm"},
        {2045, "marks.htm"},
        {2047, "marks.htm"},
        {3000, "dynamics.htm"},
        {3019, "dynamics.htm"},
        {3020, "keysignatures.htm"},
        {3051, "keysignatures.htm"},
        {3060, "clefs.htm#id3060"},
        {3073, "clefs.htm#id3073"},
        {3080, "marks.htm"},
        {3140, "marks.htm"},
        {4106, "noteheads.htm"},
        {4143, "notevalues.htm"},
        {0x10000 + 32848, "playing.htm"},    // Play
        {0x10000 + 33205, "playing.htm"},    // a MIDI device
        {0x10000 + 3099, "recordings.htm"},  // a synced performance track
        {0x10000 + 1024, "selections.htm"},  // an instrument
        {0x10000 + 2001, "toolbar.htm"},     // the instrument box
        {66549, "openmusic.htm"},            // the open dialog's folder button
        {0x10000 + 57601, "menus.htm"},      // Open
        {0x20000 + 1150, "dialogs.htm#id132222"},
        {0x20000 + 42, "dialogs.htm#id131114"},
    };
    // Each expected page is matched exactly, anchor included, and the failure message names the
    // id.
    for (const Case& c : cases)
        EXPECT_EQ(HelpPageForId(c.id), c.page) << c.id;
    // Ids below 2000, from 4200 up, and 0x30000 beyond the dialog range are all expected to map to
    // an empty page.
    for (const int id : {0, -1, 1, 1999, 4200, 0x30000})
        EXPECT_EQ(HelpPageForId(id), "") << id;
}

// A page the mapping names but the book lacks would show nothing.
TEST(HelpTopicsTest, TheBookHoldsEveryPageAndAnchor)
{
    const std::filesystem::path folder = HelpBookFolder();
    // The assert stops the test at once, so a missing book gives one failure instead of one for
    // every mapped id.
    ASSERT_TRUE(std::filesystem::exists(folder / "brevilon.hhp")) << folder;
    const std::string project = ReadText(folder / "brevilon.hhp");
    const int dialogs[] = {1150, 799, 136, 2500, 1300, 700, 144, 1500, 160, 650};
    std::vector<int> ids;
    for (int id = 2000; id < 4200; ++id)
        ids.push_back(id);
    // Only every seventh command id is sampled: 0x10000, 0x10007, 0x1000E, and so on.
    for (int id = 0x10000; id < 0x20000; id += 7)
        ids.push_back(id);
    for (const int dialog : dialogs)
        ids.push_back(kHelpIdDialogBase + dialog);
    for (const int id : ids) {
        const std::string page = HelpPageForId(id);
        // An empty page means the id has no help, so there is nothing to look for in the book.
        if (page.empty())
            continue;
        // Cuts off any anchor: "clefs.htm#id3060" gives "clefs.htm". With no '#', find returns
        // npos and substr keeps the whole name.
        const std::string file = page.substr(0, page.find('#'));
        ASSERT_TRUE(std::filesystem::exists(folder / file)) << id << ": " << file;
        // The name has to be followed by a newline somewhere in the project text, so it must end a
        // line of the file list.
        EXPECT_NE(project.find(file + "\n"), std::string::npos) << file << " is not in the book's file list";
        const bool dialog = id >= kHelpIdDialogBase;
        // Anchors are checked only for the 16 ids starting at kHelpIdClefsFirst and for the
        // dialogs listed above. Other anchored pages are only checked for their file.
        const bool mustHaveAnchor = (id >= kHelpIdClefsFirst && id < kHelpIdClefsFirst + 16) ||
                                    (dialog && std::find(std::begin(dialogs), std::end(dialogs),
                                                         id - kHelpIdDialogBase) != std::end(dialogs));
        if (mustHaveAnchor) {
            // Builds the HTML anchor attribute: "clefs.htm#id3060" gives name="id3060".
            const std::string anchor = "name=\"" + page.substr(page.find('#') + 1) + "\"";
            EXPECT_NE(ReadText(folder / file).find(anchor), std::string::npos) << page;
        }
    }
}

TEST(HelpTopicsTest, PopupOpensRightOfThePointerAndStaysOnTheScreen)
{
    common::ScreenLayout screen;
    screen.virtualScreen = {0, 0, 1280, 1024};
    // The first rectangle is the monitor and the second is the part the popup must stay inside.
    // The third case shows the 1000 bottom, not 1024, pushing the popup up.
    screen.monitors.push_back({{0, 0, 1280, 1024}, {0, 0, 1280, 1000}});
    struct Case {
        platform::gfx::Point pointer;
        platform::gfx::Rect rect;
    } const cases[] = {
        {{100, 200}, {132, 200, 532, 590}},
        {{1000, 200}, {880, 200, 1280, 590}},   // moved left to the screen's edge
        {{100, 900}, {132, 610, 532, 1000}},    // moved up above the panel
        {{1270, 1020}, {880, 610, 1280, 1000}},
    };
    for (const Case& c : cases) {
        const platform::gfx::Rect rect = HelpPopupRect(c.pointer, screen);
        // Only the corner is compared with the case. The size is checked against the constants
        // instead.
        EXPECT_EQ(rect.left, c.rect.left) << c.pointer.x << "," << c.pointer.y;
        EXPECT_EQ(rect.top, c.rect.top) << c.pointer.x << "," << c.pointer.y;
        EXPECT_EQ(rect.Width(), kHelpPopupWidth);
        EXPECT_EQ(rect.Height(), kHelpPopupHeight);
    }
}

// The cases expect a nonzero tracked item to win outright. Otherwise the first flagged window's id
// wins over any later one. A flagged id of zero, no flagged window, or an empty chain each give
// the contents with id 0.
TEST(HelpTopicsTest, F1AsksTheTrackedItemThenTheWindowsOutwards)
{
    using Chain = std::vector<WindowHelp>;
    struct Case {
        const char* what;
        int tracked;
        Chain chain;
        F1Help::Kind kind;
        int id;
    } const cases[] = {
        {"a tracked menu item wins", 32848, Chain{{true, 0x20000 + 700}}, F1Help::kTopic, 0x10000 + 32848},
        {"a dialog with an id", 0, Chain{{false, 0}, {true, 0x20000 + 700}, {true, 3000}}, F1Help::kTopic,
         0x20000 + 700},
        {"a dialog without one: the main window's mark", 0, Chain{{false, 0}, {false, 0}, {true, 3000}},
         F1Help::kTopic, 3000},
        {"the main window without a mark", 0, Chain{{false, 0}, {true, 0}}, F1Help::kContents, 0},
        {"nobody answers", 0, Chain{{false, 0}}, F1Help::kContents, 0},
        {"no window", 0, Chain{}, F1Help::kContents, 0},
    };
    for (const Case& c : cases) {
        // A tracked item comes back with 0x10000 added, the same offset the menu commands use in
        // the first test.
        const F1Help help = ResolveF1Help(c.tracked, c.chain);
        EXPECT_EQ(help.kind, c.kind) << c.what;
        EXPECT_EQ(help.helpId, c.id) << c.what;
    }
}

} // namespace
