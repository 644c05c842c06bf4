// A score whose pages do not unpack: the library takes it from its
// description alone, and opening it is where the reader's fault is told.
#include "app/pellum_doc.h"

#include "app_test_scores.h"
#include "library/music_manager_model.h"
#include "support/scripted_prompt.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

using library::MusicManagerModel;

namespace {

using namespace app;
using testing_support::ScriptedPrompt;

// Every host call is a no-op except OpenFailed; IsQuiet returns false, and each case expects
// exactly one box to be shown.
class QuietlyHostedDocument : public DocumentHost {
public:
    bool IsQuiet() const override { return false; }
    void SetQuietFailure() override {}
    bool IsMainWindowHidden() const override { return false; }
    void StopActivePlayer() override {}
    void ClearBackWindow() override {}
    void AddToRecentFiles(const std::filesystem::path&) override {}
    std::string InstrumentMenuText(int) const override { return {}; }
    void SelectInstrumentText(const std::string&) override {}
    void OpenFailed() override { ++openFailures; }

    int openFailures = 0;
};

TEST(DamagedPagesOpen, AdmittedToTheLibraryThenRefusedWithTheReadersMessage)
{
    // Each case damages the written score, names the expected message and button set, gives the
    // scripted answer, and says whether the open succeeds.
    struct Case {
        const char* name;
        void (*damage)(mtdwriter::ScoreSpec&);
        const char* message;
        unsigned buttons;
        int answer;
        bool opens;
    };
    // A page announcing 0 bytes and pages without the end code give an OK/Cancel box; OK keeps the
    // score only when the end code is missing. A page announcing 60000 bytes gives an OK-only box
    // and a refused open.
    const Case cases[] = {
        {"first page announcing no bytes", [](mtdwriter::ScoreSpec& s) { s.damage.announcedPageSize = 0; },
         "Problem decompressing notation.", common::kMbOkCancel, common::kIdOk, false},
        {"first page announcing more than it holds",
         [](mtdwriter::ScoreSpec& s) { s.damage.announcedPageSize = 60000; },
         "Failed to read in all of the MTD file data.", common::kMbOk, common::kIdOk, false},
        {"pages without the end code, kept", [](mtdwriter::ScoreSpec& s) { s.damage.noEndCode = true; },
         "Problem decompressing notation.", common::kMbOkCancel, common::kIdOk, true},
        {"pages without the end code, cancelled", [](mtdwriter::ScoreSpec& s) { s.damage.noEndCode = true; },
         "Problem decompressing notation.", common::kMbOkCancel, common::kIdCancel, false},
    };
    testing_support::TempEnvironment environment;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A two-page example score, so a kept open shows 2 pages.
        mtdwriter::ScoreSpec spec = mtdwriter::MakeExampleScore(2);
        spec.info.push_back({"Ippn", "AB1234567"});
        c.damage(spec);
        const auto path = environment.Root() / "damaged.mtd";
        ASSERT_TRUE(mtdwriter::WriteFileBytes(path.string(), mtdwriter::WriteScoreFile(spec)));

        MusicManagerModel library;
        // The library reads only the description, so the damaged pages do not stop the add.
        EXPECT_TRUE(library.AddFileToLibrary(path)) << "the description is sound";

        QuietlyHostedDocument host;
        CPellumDoc document(host);
        ScriptedPrompt prompt;
        // The prompt answers the expected message with the case's button.
        prompt.Expect(c.message, c.answer);
        EXPECT_EQ(document.OnOpenDocument(path), c.opens);
        ASSERT_EQ(prompt.ShownBoxes().size(), 1u);
        // The box text is the quoted path, a blank line, then the reader's message.
        EXPECT_EQ(prompt.ShownBoxes()[0].text, "The file \"" + path.string() + "\":\n\n" + c.message);
        // Only the button bits of the style are compared.
        EXPECT_EQ(prompt.ShownBoxes()[0].style & common::kMbButtonMask, c.buttons);
        EXPECT_EQ(document.PageCount(), c.opens ? 2 : 0);
    }
}

} // namespace
