// The execute strings between instances: reading them and the one a later
// start writes.
#include "app/desktop/execute_command.h"
#include "app/commands/frame_ids.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace app;

TEST(ExecuteCommandTest, Items)
{
    ExecuteCommand command;
    // An open item sets setOpenMode, and play becomes postCommand.
    ASSERT_TRUE(ParseExecuteCommand("[open(\"/music/a b.mtd\")][play]", &command));
    EXPECT_TRUE(command.setOpenMode);
    EXPECT_EQ(command.fileCommand, ExecuteCommand::FileCommand::kOpen);
    EXPECT_EQ(command.fileName, "/music/a b.mtd");
    EXPECT_EQ(command.postCommand, kCmdPlay);

    // The same command object is reused across parses; later cases show each parse starts from
    // cleared fields.
    ASSERT_TRUE(ParseExecuteCommand("[play][stop]", &command));
    EXPECT_EQ(command.postCommand, kCmdStop) << "the later of play and stop wins";
    EXPECT_FALSE(command.setOpenMode);
    ASSERT_TRUE(ParseExecuteCommand("[stop][play]", &command));
    EXPECT_EQ(command.postCommand, kCmdPlay);

    ASSERT_TRUE(ParseExecuteCommand("[cd][play]", &command));
    EXPECT_EQ(command.startModes, std::vector<int>{kStartModeGoOnToCd});
    EXPECT_EQ(command.postCommand, kCmdPlay);
    // Unknown names are ignored, so the parse still succeeds with nothing set.
    ASSERT_TRUE(ParseExecuteCommand("[CD][PLAY]", &command));
    EXPECT_TRUE(command.startModes.empty()) << "item names are case-sensitive";
    EXPECT_EQ(command.postCommand, 0);

    ASSERT_TRUE(ParseExecuteCommand("[gtr]", &command));
    EXPECT_EQ(command.startModes, std::vector<int>{kStartModeBackToGuitarLesson});
    EXPECT_EQ(command.postCommand, 0);
    // Start modes keep the order of their items.
    ASSERT_TRUE(ParseExecuteCommand("[Orlo][gtr]", &command));
    EXPECT_EQ(command.startModes, (std::vector<int>{kStartModeBackToEditor, kStartModeBackToGuitarLesson}));

    // The first printto argument is the file; the other three are kept in order.
    ASSERT_TRUE(ParseExecuteCommand("[printto(\"x.mtd\",\"Printer\",\"drv\",\"port\")]", &command));
    EXPECT_EQ(command.fileCommand, ExecuteCommand::FileCommand::kPrintTo);
    EXPECT_EQ(command.printToArguments, (std::vector<std::string>{"Printer", "drv", "port"}));
    ASSERT_TRUE(ParseExecuteCommand("[print(\"x.mtd\")]", &command));
    EXPECT_EQ(command.fileCommand, ExecuteCommand::FileCommand::kPrint);

    // A doubled quote inside the name stands for one quote; the window value is hexadecimal, in
    // either letter case.
    ASSERT_TRUE(ParseExecuteCommand("[open(\"a \"\"quoted\"\" [name].mtd\")][window(1a2B)]", &command));
    EXPECT_EQ(command.fileName, "a \"quoted\" [name].mtd") << "brackets inside the quotes are not items";
    EXPECT_EQ(command.senderWindow, 0x1A2Bu);
}

TEST(ExecuteCommandTest, RefusesTooLongAndMalformed)
{
    ExecuteCommand command;
    // "[open(\"" is 7 characters and "\")]" is 3, so 10 less than the limit in 'a's makes the text
    // exactly kMaxExecuteLength long.
    std::string text = "[open(\"" + std::string(kMaxExecuteLength - 10, 'a') + "\")]";
    ASSERT_EQ(text.size(), kMaxExecuteLength);
    EXPECT_TRUE(ParseExecuteCommand(text, &command));
    EXPECT_FALSE(ParseExecuteCommand(text + " ", &command)) << "over 519 characters";
    // An unclosed quote, an empty name, an unquoted name and a missing closing bracket are each
    // refused.
    for (const char* bad : {"[open(\"unclosed)]", "[open(\"\")]", "[open(x)]", "[open(\"a\""})
        EXPECT_FALSE(ParseExecuteCommand(bad, &command)) << bad;
    // Text without brackets holds no items; it parses and leaves no file command.
    EXPECT_TRUE(ParseExecuteCommand("no items at all", &command));
    EXPECT_EQ(command.fileCommand, ExecuteCommand::FileCommand::kNone);
}

// Same as the command-line test's Parse, with a default-constructed info.
PellumCommandLineInfo Line(std::vector<const char*> words)
{
    PellumCommandLineInfo info;
    words.insert(words.begin(), "Brevilon");
    ParseCommandLine(static_cast<int>(words.size()), words.data(), &info);
    return info;
}

TEST(ExecuteCommandTest, WhatALaterStartSends)
{
    // A lone file is sent after a [start] item; a quote in the name is doubled, and /hwnd becomes
    // a window item in hexadecimal.
    EXPECT_EQ(BuildExecuteString(Line({"/tmp/x y/song.mtd"})), "[start][open(\"/tmp/x y/song.mtd\")]");
    EXPECT_EQ(BuildExecuteString(Line({"/play", "a\"b.mtd", "/cd", "/hwnd1F"})),
              "[open(\"a\"\"b.mtd\")][play][cd][window(1F)]");
    // No file, an export, a print, and a 600-character name, which with its 10 characters of item
    // cannot fit the limit, each give an empty string.
    EXPECT_EQ(BuildExecuteString(Line({})), "");
    EXPECT_EQ(BuildExecuteString(Line({"-m", "song.mtd"})), "") << "an export runs in the later start itself";
    EXPECT_EQ(BuildExecuteString(Line({"-p", "song.mtd"})), "");
    const std::string longName(600, 'n');
    EXPECT_EQ(BuildExecuteString(Line({longName.c_str()})), "");

    // What is sent reads back as the same request.
    ExecuteCommand command;
    ASSERT_TRUE(ParseExecuteCommand(BuildExecuteString(Line({"/play", "a\"b [1].mtd", "/gtr"})), &command));
    EXPECT_EQ(command.fileName, "a\"b [1].mtd");
    EXPECT_EQ(command.postCommand, kCmdPlay);
    EXPECT_EQ(command.startModes, std::vector<int>{kStartModeBackToGuitarLesson});

    // A start of its own opens an ordinary document; one from the browser arms it for one visit.
    for (const auto& [words, armed] : {std::pair<std::vector<const char*>, bool>{{"song.mtd"}, false},
                                       {{"song.mtd", "/hwnd1F"}, true}}) {
        // The plain start's string leads with [start] and parses with setOpenMode false; the
        // browser start's string has no [start] and parses with it true.
        ASSERT_TRUE(ParseExecuteCommand(BuildExecuteString(Line(words)), &command));
        EXPECT_EQ(command.setOpenMode, armed) << words.size();
        EXPECT_EQ(command.fileName, "song.mtd");
    }
}

TEST(ExecuteCommandTest, QueueKeepsOrder)
{
    // TakeAll returns the pushed strings in order and leaves the queue empty.
    ExecuteQueue queue;
    queue.Push("[a]");
    queue.Push("[b]");
    EXPECT_EQ(queue.TakeAll(), (std::deque<std::string>{"[a]", "[b]"}));
    EXPECT_TRUE(queue.TakeAll().empty());
}

} // namespace
