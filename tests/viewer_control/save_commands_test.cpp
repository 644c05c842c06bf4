// The Save command apart from the core: a document with a file is copied
// where the user chooses, one without is fetched into the chosen file, and
// a failed copy is told to the dealer's report.
#include "tests/viewer_control/viewer_core_fakes.h"
#include "viewer_control/report_bits.h"
#include "viewer_control/save_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace viewer;
using namespace viewer_test;

namespace {

// What saving works on, as the core holds it, with the core's side recorded.
struct Saving {
    FakeView view;
    FakeSettings settings;
    FakeClock clock;
    IUserView* viewPointer = &view;
    IViewerSettings* settingsPointer = &settings;
    ViewerClock* clockPointer = &clock;
    DocumentSave save;
    score::MtdFile reader;
    StringSlot fileName{"song.mtd"};
    RequestState requests;
    std::vector<int32_t> refetched;
    uint32_t eventBits = 0;
    SaveCommands commands{SaveContext{save, reader, fileName, requests, viewPointer, settingsPointer, clockPointer,
        [] { return std::string("Song"); }, [](unsigned) { return false; },
        [this](uint32_t bits) { eventBits |= bits; },
        [this](int32_t kind) {
            refetched.push_back(kind);
            return true;
        },
        [] { return 7u; }}};
};

TEST(SaveCommands, SaveCopiesTheDocumentsFileOrFetchesTheDocumentIntoTheChosenOne)
{
    struct Case {
        const char* name;
        const char* savedPath; // where the document's file is; none when null
        bool protectedMode;
        bool refuseMoves;
        std::vector<std::string> answers; // the save dialog's answers, in turn
        size_t moves;
        size_t logLines;
        bool refetched;
        uint32_t eventBits;
        const char* savedAfter; // the saved path afterwards; none when null
    } cases[] = {
        {"a document with a file is moved there", "/tmp/copy.mtd", false, false, {"/music/Song.mtd"}, 1, 1, false, 0,
            "/music/Song.mtd"},
        {"a file already there stays", "/music/Song.mtd", false, false, {"/music/Song.mtd"}, 0, 0, false, 0,
            "/music/Song.mtd"},
        {"the dialog cancelled", "/tmp/copy.mtd", false, false, {}, 0, 0, false, 0, "/tmp/copy.mtd"},
        {"a document without a file is fetched into the chosen one", nullptr, false, false, {"/music/Song.mtd"}, 0, 0,
            true, 0, nullptr},
        {"in protected mode it is fetched into a temporary file", nullptr, true, false, {}, 0, 0, true, 0, nullptr},
        {"a move that fails is reported", "/tmp/copy.mtd", false, true, {"/music/Song.mtd"}, 0, 0, false,
            kEventSaveError, "/tmp/copy.mtd"},
    };
    for (const Case& test : cases) {
        Saving saving;
        if (test.savedPath) {
            saving.save.SavedPath().Set(test.savedPath);
            saving.view.files[test.savedPath] = {1, 2, 3};
        }
        saving.view.protectedMode = test.protectedMode;
        saving.view.refuseMoves = test.refuseMoves;
        saving.view.saveAnswers = test.answers;
        saving.commands.Save();

        EXPECT_EQ(saving.view.moves.size(), test.moves) << test.name;
        EXPECT_EQ(saving.view.logLines.size(), test.logLines) << test.name;
        EXPECT_EQ(saving.eventBits, test.eventBits) << test.name;
        EXPECT_EQ(saving.save.SavedPath().Value(), test.savedAfter ? test.savedAfter : "") << test.name;
        if (test.refetched) {
            EXPECT_EQ(saving.refetched, std::vector<int32_t>{kRequestSampleForSaving}) << test.name;
            EXPECT_EQ(saving.requests.Kind(), kRequestSampleForSaving) << test.name;
            EXPECT_TRUE(saving.save.FileOpen()) << "the fetched document is written to it: " << test.name;
        } else {
            EXPECT_TRUE(saving.refetched.empty()) << test.name;
        }
        if (test.moves) {
            EXPECT_EQ(saving.view.files[test.answers.front()], (std::vector<uint8_t>{1, 2, 3})) << test.name;
        }
    }
}

} // namespace
