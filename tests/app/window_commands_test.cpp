// The option toggles and page keys as menu commands, the keys the menus
// show, access keys, and the pointer and hint rules of the score view.
#include "app/accelerators.h"
#include "app/hover_hint.h"
#include "app/menu_keys.h"
#include "app/option_commands.h"
#include "app/pellum_doc.h"
#include "common/piece_string.h"
#include "platform/resources.h"

#include "support/temp_environment.h"

#include <gtest/gtest.h>

using playback::OptionsProfile;

using score::HitRecord;

namespace {

using namespace app;

// Walks every option toggle through one cycle. It reads the tick from a freshly built menu, runs
// the command, and checks the field, the stored profile entry and the update state. It then runs
// the command again to bring the option back.
TEST(OptionCommandsTest, EachToggleFlipsItsOptionWritesItAndTicksItsItem)
{
    testing_support::TempEnvironment env;
    OptionsProfile profile;
    AppOptions options(profile);
    options.Load();
    const struct {
        int command;
        // Pointer to the int member that the command flips, so one loop can read and compare every
        // option through options.*member.
        int AppOptions::*member;
        const char* entry;
    } cases[] = {
        {32799, &AppOptions::pageNoOption, "PageNoOption"},
        {32913, &AppOptions::expandPlayOption, "ExpandPlayOption"},
        {32922, &AppOptions::liteBackOption, "LiteBackOption"},
        {32926, &AppOptions::includeClefOption, "IncludeClefOption"},
        {32931, &AppOptions::autoOpenManager, "AutoOpenManager"},
        {32932, &AppOptions::autoStartOption, "AutoStartOption"},
        {32962, &AppOptions::autoStartFull, "AutoStartFull"},
        {32963, &AppOptions::autoBackStop, "AutoBackStop"},
        {32964, &AppOptions::autoStopBack, "AutoStopBack"},
        {32965, &AppOptions::minimizeOnBack, "MinimizeOnBack"},
        {32966, &AppOptions::centerPrintJobs, "CenterPrintJobs"},
    };
    // Comparing the item count with the table makes a toggle added to the menu without a row here
    // fail the test instead of going unchecked.
    ASSERT_EQ(OptionToggleItems().size(), std::size(cases)) << "every toggle has a menu item";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        // Kept so that the second run can be checked to land back on the start value; the tick
        // expectation counts only 1 as checked.
        const int before = options.*c.member;
        // The menu is rebuilt on each pass, so its tick shows the value as it stands after the
        // previous row's two runs.
        const MenuModel menu = BuildOptionTogglesMenu(options);
        const MenuItemModel* item = menu.Find(c.command);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->checkable);
        EXPECT_EQ(item->checked, before == 1);
        // Every toggle item must carry a status prompt that is not empty.
        EXPECT_FALSE(item->prompt.empty());

        ASSERT_TRUE(RunOptionCommand(options, c.command));
        // A 0 becomes 1 and a 1 becomes 0.
        EXPECT_EQ(options.*c.member, before == 0 ? 1 : 0);
        // Reading with a default of -1 tells a missing entry apart from a written 0, so the value
        // must already be stored when RunOptionCommand returns.
        EXPECT_EQ(profile.GetInt(c.entry, -1), options.*c.member) << "written at once";
        // The update state reports that the command was handled and gives the tick to show, worked
        // out from the current value.
        const OptionCommandState state = UpdateOptionCommand(options, c.command);
        EXPECT_TRUE(state.handled);
        EXPECT_EQ(state.checked, options.*c.member == 1);

        ASSERT_TRUE(RunOptionCommand(options, c.command));
        EXPECT_EQ(options.*c.member, before) << "two toggles return the option";
    }
    // 32848 is a command outside the option set (MenuKeyText gives it "Space" below), so both Run
    // and Update must decline it.
    EXPECT_FALSE(RunOptionCommand(options, 32848));
    EXPECT_FALSE(UpdateOptionCommand(options, 32848).handled);
}

// The page key commands behave as a radio group: each run stores its offset from kCmdPageKeyFirst,
// and only its own item shows a tick.
TEST(OptionCommandsTest, PageKeyItemsChooseTheOptionAndTickOneItem)
{
    testing_support::TempEnvironment env;
    OptionsProfile profile;
    AppOptions options(profile);
    options.Load();
    for (int command = kCmdPageKeyFirst; command <= kCmdPageKeyLast; ++command) {
        ASSERT_TRUE(RunOptionCommand(options, command));
        // The stored option is the offset, e.g. running kCmdPageKeyFirst + 1 stores 1.
        EXPECT_EQ(options.pgKeyOption, command - kCmdPageKeyFirst);
        EXPECT_EQ(profile.GetInt("PgKeyOption", -1), command - kCmdPageKeyFirst);
        const MenuModel menu = BuildPageKeyMenu(options);
        // Every item in the built menu is ticked exactly when its id is the command just run.
        for (const MenuItemModel& item : menu.Items())
            EXPECT_EQ(item.checked, item.id == command) << item.label;
        // The update state agrees with the menu for every page key command, not only for the one
        // just run.
        for (int other = kCmdPageKeyFirst; other <= kCmdPageKeyLast; ++other)
            EXPECT_EQ(UpdateOptionCommand(options, other).checked, other == command);
    }
    // The second item's status prompt is fixed text.
    EXPECT_EQ(PageKeyItems()[1].prompt, std::string("Page keys scroll through page, stopping at end."));
}

// The item is enabled only for more than three entries: 3 gives false and 4 gives true.
TEST(OptionCommandsTest, AboutThisPieceNeedsMoreThanThreeInformationEntries)
{
    EXPECT_FALSE(AboutPieceEnabled(0));
    EXPECT_FALSE(AboutPieceEnabled(3));
    EXPECT_TRUE(AboutPieceEnabled(4));
}

// Round trip: for each key shown beside a menu command, looking up that key and its modifiers
// yields the same command.
TEST(MenuKeysTest, EveryShownKeyRunsItsCommand)
{
    for (const auto& [command, key] : ShownMenuKeys()) {
        SCOPED_TRACE(MenuKeyText(command));
        EXPECT_EQ(CommandForKey(key.key, key.modifiers), command);
    }
    // Shown text for chosen commands; a command with no key gives empty text.
    EXPECT_EQ(MenuKeyText(32848), "Space");
    EXPECT_EQ(MenuKeyText(32780), "Ctrl+PgDn");
    EXPECT_EQ(MenuKeyText(621), "Shift+2");
    EXPECT_EQ(MenuKeyText(32851), "Ctrl+V");
    EXPECT_EQ(MenuKeyText(32850), "") << "Stop has no key";
}

// AccessKeyOf returns the letter after a single ampersand in upper case, treats a doubled
// ampersand as a literal, and gives 0 when no letter is marked.
TEST(MenuKeysTest, AccessKeysOfOneMenuAreFoundTwice)
{
    EXPECT_EQ(AccessKeyOf("Audio &CD..."), 'C');
    EXPECT_EQ(AccessKeyOf("Save && &quit"), 'Q');
    EXPECT_EQ(AccessKeyOf("No key && none"), 0);
    // Of the four labels, "&Chosen Instrument" and "Audio &CD..." share C. Only the later one is
    // reported, so the first label keeps the key.
    const std::vector<std::string> duplicates =
        DuplicateAccessKeys({"&Chosen Instrument", "&Other Instruments", "Audio &CD...", "&Digital Audio File..."});
    ASSERT_EQ(duplicates.size(), 1u);
    EXPECT_EQ(duplicates[0], "Audio &CD...");
}

// Builds a hit record of the given kind, filling the ids into textIds from the first slot on; an
// empty list leaves the slots as HitRecord makes them.
HitRecord NoteHit(int kind, std::initializer_list<uint16_t> ids)
{
    HitRecord hit;
    hit.hitKind = kind;
    size_t i = 0;
    for (uint16_t id : ids)
        hit.textIds[i++] = id;
    return hit;
}

// Each pointer of the hover rules is a PNG picture of the resource module with
// its hot spot inside it.
TEST(HoverHintTest, EachPointerIsACursorResourceWithItsHotSpotInside)
{
    // Each row pairs a cursor index with the resource id it maps to and with that cursor's
    // expected hot spot.
    const struct {
        int index;
        unsigned resource;
        unsigned hotSpotX, hotSpotY;
    } cases[] = {{1, 143, 0, 0}, {2, 140, 0, 0}, {3, 132, 5, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.resource);
        ASSERT_EQ(AppCursorResource(c.index), int(c.resource));
        const platform::CursorResource* cursor = platform::ResourceCursor(c.resource);
        ASSERT_NE(cursor, nullptr);
        // 33 bytes cover the 8-byte PNG signature plus the IHDR chunk (4 length, 4 type, 13 data
        // and 4 CRC bytes), which the reads at 16 and 20 need.
        ASSERT_GE(cursor->size, 33u);
        // Bytes 1 to 3 of the PNG signature spell PNG; byte 0 is not checked.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(cursor->png) + 1, 3), "PNG");
        // Reads a big-endian 32-bit value, as PNG stores it; offsets 16 and 20 are the IHDR width
        // and height.
        auto side = [&](size_t at) {
            return unsigned(cursor->png[at]) << 24 | unsigned(cursor->png[at + 1]) << 16 |
                   unsigned(cursor->png[at + 2]) << 8 | cursor->png[at + 3];
        };
        // Every cursor picture must be 32 by 32 pixels.
        EXPECT_EQ(side(16), 32u);
        EXPECT_EQ(side(20), 32u);
        EXPECT_EQ(cursor->hotSpotX, c.hotSpotX);
        EXPECT_EQ(cursor->hotSpotY, c.hotSpotY);
    }
    // Ids with no cursor give null, including 0 and 141, which lies between the mapped ids.
    EXPECT_EQ(platform::ResourceCursor(0), nullptr);
    EXPECT_EQ(platform::ResourceCursor(141), nullptr);
}

// Follows the hover state through a sequence: a note hit, the same hit again, a hit of another
// kind, a hit with no text, leaving the view, and a hit of an unknown kind.
TEST(HoverHintTest, AHitSetsThePointerAndTheStatusLineAndLeavingClearsThem)
{
    // Checks first that the hint string exists, so that a later failure cannot come from a missing
    // resource.
    ASSERT_NE(platform::ResourceString(platform::kIdsHintClickToHear), nullptr);
    common::CPieceString strings(platform::kIdsAllParts);
    HoverHint hover(strings);
    // With nothing shown yet, leaving with no hit leaves the status untouched.
    EXPECT_FALSE(hover.Update(nullptr).setStatus) << "no hint shown, nothing to clear";

    // "E: click to hear."
    const HitRecord note = NoteHit(1, {platform::kIdsNoteLetterFirst + 2, platform::kIdsHintClickToHear});
    // The note hit's first id is a letter string and its second id is the hint; the two are joined
    // into the status line.
    HoverChange change = hover.Update(&note);
    EXPECT_EQ(change.cursorIndex, 1);
    EXPECT_EQ(AppCursorResource(change.cursorIndex), 143);
    ASSERT_TRUE(change.setStatus);
    EXPECT_EQ(change.statusText, "E: click to hear.");
    EXPECT_TRUE(change.activateTooltip);
    EXPECT_FALSE(change.deactivateTooltip);
    // LastHintId records the hit's first text id, which later decides whether the tooltip is
    // restarted.
    EXPECT_EQ(hover.LastHintId(), static_cast<int>(platform::kIdsNoteLetterFirst + 2));

    // Repeating a hit with the same first id does not deactivate the tooltip.
    EXPECT_FALSE(hover.Update(&note).deactivateTooltip) << "the same hint keeps its tooltip";
    const HitRecord sign = NoteHit(2, {platform::kIdsClickForInformation});
    change = hover.Update(&sign);
    EXPECT_EQ(AppCursorResource(change.cursorIndex), 140);
    EXPECT_TRUE(change.deactivateTooltip) << "another hint restarts the tooltip";

    // A kind 3 hit with no ids still sets a cursor, but it leaves LastHintId at -1.
    const HitRecord bare = NoteHit(3, {});
    change = hover.Update(&bare);
    EXPECT_EQ(AppCursorResource(change.cursorIndex), 132);
    EXPECT_EQ(hover.LastHintId(), -1);

    // Leaving with a status text returns to cursor index 0, shows that text, drops the tooltip and
    // sets LastHintId to 0, which differs from the -1 left by a hit with no text.
    change = hover.Update(nullptr, "idle");
    EXPECT_EQ(change.cursorIndex, 0);
    EXPECT_TRUE(change.setStatus);
    EXPECT_EQ(change.statusText, "idle");
    EXPECT_TRUE(change.deactivateTooltip);
    EXPECT_EQ(hover.LastHintId(), 0);

    // Kind 9 has no cursor mapping, so index 0 stays even though the hint id is valid.
    const HitRecord odd = NoteHit(9, {platform::kIdsHintClickToHear});
    EXPECT_EQ(hover.Update(&odd).cursorIndex, 0) << "an unknown kind keeps the arrow";
}

// CutTooltipText keeps at most kMaxTooltipCharacters characters and counts each UTF-8 sequence as
// one character.
TEST(HoverHintTest, LongTooltipsAreCutAtWholeCharacters)
{
    EXPECT_EQ(CutTooltipText("short"), "short");
    // A run of 100 one-byte characters is cut to exactly the limit in bytes.
    const std::string ascii(100, 'a');
    EXPECT_EQ(CutTooltipText(ascii).size(), kMaxTooltipCharacters);
    std::string accented;
    // 90 copies of the two-byte UTF-8 é. The cut keeps whole pairs, so the byte length is twice
    // the limit and no sequence is split.
    for (int i = 0; i < 90; ++i)
        accented += "\xC3\xA9";
    EXPECT_EQ(CutTooltipText(accented).size(), kMaxTooltipCharacters * 2);
}

} // namespace
