// Which commands rest when there is no music to act on.
#include "app/music_command_rules.h"

#include "app/commands/frame_ids.h"

#include <gtest/gtest.h>

namespace {

using namespace app;

TEST(MusicCommandRulesTest, WithoutADocumentPageZoomPlayAndSpeedCommandsRest)
{
    const MusicFacts none;
    MusicFacts open;
    open.hasDocument = open.hasScore = true;
    const int resting[] = {kCmdStop,   kCmdPause,       kCmdNextPage,      kCmdPreviousPage, kCmdFirstPage,
                           kCmdLastPage, kCmdZoomFirst, kCmdZoomFirst + 4, kCmdZoomLast,     kCmdFitWidth,
                           kCmdFitIntoWindow, kCmdZoomOnBox, kCmdFaster,  kCmdSlower,       kCmdATempo,
                           kIdTempoControl, kIdPageNumberBox, kIdInstrumentBox};
    for (int command : resting) {
        EXPECT_TRUE(CommandNeedsMusic(command)) << command;
        EXPECT_FALSE(MusicAllows(command, none)) << command;
        EXPECT_TRUE(MusicAllows(command, open)) << command;
    }
    // Commands that open music, or that do not depend on it, never rest for its lack.
    for (int command : {kCmdFileOpen, kCmdAbout, kCmdManageMusic, kCmdGoOnline, kCmdAppExit, kCmdCopy}) {
        EXPECT_FALSE(CommandNeedsMusic(command)) << command;
        EXPECT_TRUE(MusicAllows(command, none)) << command;
    }
}

TEST(MusicCommandRulesTest, TheSpeedChangesOnlyForAScorePlayedAsMidi)
{
    struct Case {
        bool hasDocument;
        bool hasScore;
        bool midiCurrent;
        bool enabled;
    };
    const Case cases[] = {
        {false, false, true, false}, // nothing open: the tempo box cannot change a thing
        {true, false, true, false},  // pages without playable music
        {true, true, false, false},  // a CD or audio file plays at its own speed
        {true, true, true, true},
    };
    for (const Case& c : cases) {
        MusicFacts facts;
        facts.hasDocument = c.hasDocument;
        facts.hasScore = c.hasScore;
        facts.midiCurrent = c.midiCurrent;
        EXPECT_EQ(TempoCommandsEnabled(facts), c.enabled) << c.hasDocument << c.hasScore << c.midiCurrent;
        for (int command : {kIdTempoControl, kCmdFaster, kCmdSlower, kCmdATempo})
            EXPECT_EQ(MusicAllows(command, facts), c.enabled) << command;
    }
}

} // namespace
