// The System Information dialog on a display: it shows the report, copies it
// to the clipboard with a short select-all flash, starts the mail program
// with the support link as its one argument, and remembers its size.
#include "sysinfo/ui/sysinfo_dialog.h"

#include "../fixture_machine.h"
#include "platform/app_profile.h"
#include "support/gui_test.h"
#include "support/scripted_prompt.h"

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/textctrl.h>

#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace sysinfo_test;
using testing_support::GuiTest;
using testing_support::PumpUntil;

namespace {

// A mail program that writes its arguments, one a line, to a file.
fs::path RecordingProgram(const fs::path& folder, const fs::path& record, int exitCode = 0)
{
    // The script prints each argument on its own line and sends the whole loop's output to the
    // record file, so the file holds exactly as many lines as the program got arguments; exitCode
    // sets what the script returns.
    fs::path program = folder / "record-mail";
    WriteFile(program, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record.string() + "'\nexit "
                           + std::to_string(exitCode) + "\n");
    // Mode 0755 makes the script executable, so the URL opener can start it as a program.
    chmod(program.c_str(), 0755);
    return program;
}

class SysInfoDialog : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // GuiTest::SetUp can mark the test skipped, for instance when no display is there; the
        // fixture copy is then left out.
        if (IsSkipped())
            return;
        // The "quiet" fixture tree becomes the system root that facts_ reads below.
        std::filesystem::copy(FixtureFolder("quiet"), world_.Root() / "system", fs::copy_options::recursive);
    }

    // Sends a button event straight to the dialog's own handler, with the button as its source, so
    // the dialog's click handling runs before Click returns.
    void Click(wxWindow& dialog, int id)
    {
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(dialog.FindWindow(id));
        dialog.GetEventHandler()->ProcessEvent(event);
    }

    testing_support::TempEnvironment world_;
    // Declared after world_ so that world_ is constructed first and its Root() is ready when this
    // member is initialised.
    FixtureFacts facts_{world_.Root() / "system"};
};

TEST_F(SysInfoDialog, ShowsTheReportAndCopiesItWithAFlash)
{
    // The program "true" does nothing and succeeds, so no real mail program starts.
    platform::XdgUrlOpener mailer("true", true);
    auto* dialog = new sysinfo::CSysInfoDlg(nullptr, facts_, {}, mailer);
    ASSERT_TRUE(testing_support::ShowAndWait(*dialog));
    testing_support::SaveScreenshot(*dialog, "sysinfo_dialog");
    auto* text = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(sysinfo::kIdReportText));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(dialog->Report().rfind("Information about your system:\r\n\r\n", 0), 0u);
    std::string shown = text->GetValue().ToStdString();
    EXPECT_NE(shown.find("Installed Printers:\n(None)\n"), std::string::npos);
    // Report() keeps CRLF line ends, while the text control shows the same report with bare LF.
    EXPECT_EQ(shown.find('\r'), std::string::npos);

    // A small selection is set first so the test can see the copy flash replace it with a
    // select-all and then give it back.
    text->SetSelection(3, 7);
    Click(*dialog, sysinfo::kIdCopyToClipboard);
    EXPECT_TRUE(dialog->IsFlashing());
    long from = 0, to = 0;
    text->GetSelection(&from, &to);
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, text->GetLastPosition());
    // Ends the flash at once instead of waiting for it to run out; the earlier selection 3 to 7
    // must come back.
    dialog->EndCopyFlash();
    text->GetSelection(&from, &to);
    EXPECT_EQ(from, 3);
    EXPECT_EQ(to, 7);

    ASSERT_TRUE(wxTheClipboard->Open());
    wxTextDataObject data;
    EXPECT_TRUE(wxTheClipboard->GetData(data));
    wxTheClipboard->Close();
    // The clipboard gets Report() itself, CRLF line ends included, not the LF text the control
    // shows.
    EXPECT_EQ(data.GetText().ToStdString(wxConvUTF8), dialog->Report());
    dialog->Destroy();
}

TEST_F(SysInfoDialog, LaunchMailStartsTheMailProgramWithTheLink)
{
    fs::path record = world_.Root() / "mail-args.txt";
    platform::XdgUrlOpener mailer(RecordingProgram(world_.Root(), record).string(), true);
    testing_support::ScriptedPrompt prompt;
    auto* dialog = new sysinfo::CSysInfoDlg(nullptr, facts_, {}, mailer);
    ASSERT_TRUE(testing_support::ShowAndWait(*dialog));
    Click(*dialog, sysinfo::kIdLaunchMail);
    // The record is read right after Click, so the test expects the launch to have finished by
    // then.
    std::ifstream in(record);
    std::string first, second;
    ASSERT_TRUE(std::getline(in, first));
    EXPECT_EQ(first, "mailto:support@velmora.com?subject=Player%20System%20Information"
                     "&body=(Paste%20clipboard%20contents%20here%20using%20CTRL+V)");
    EXPECT_FALSE(std::getline(in, second)) << "one argument only";
    EXPECT_TRUE(prompt.ShownBoxes().empty());
    dialog->EndCopyFlash();
    dialog->Destroy();
}

TEST_F(SysInfoDialog, AMailProgramThatCannotStartIsReported)
{
    platform::XdgUrlOpener mailer((world_.Root() / "no-such-mailer").string(), true);
    testing_support::ScriptedPrompt prompt;
    // The prompt is told to expect this one message and answer it with OK; the dialog is never
    // shown in this test.
    prompt.Expect("Failed to launch mail.", common::kIdOk);
    auto* dialog = new sysinfo::CSysInfoDlg(nullptr, facts_, {}, mailer);
    Click(*dialog, sysinfo::kIdLaunchMail);
    dialog->EndCopyFlash();
    dialog->Destroy();
}

TEST_F(SysInfoDialog, RemembersItsSizeButNeverShrinksBelowTheFirst)
{
    platform::XdgUrlOpener mailer("true", true);
    wxSize first;
    {
        auto* dialog = new sysinfo::CSysInfoDlg(nullptr, facts_, {}, mailer);
        first = dialog->GetSize();
        // The size the dialog opens with is also its minimum.
        EXPECT_EQ(dialog->GetMinSize(), first);
        dialog->SetSize(first.x + 101, first.y + 60);
        ASSERT_TRUE(testing_support::ShowAndWait(*dialog));
        // Waits until the enlarged size has been applied on screen before the dialog is closed.
        ASSERT_TRUE(PumpUntil([&] { return dialog->GetSize() == wxSize(first.x + 101, first.y + 60); }));
        dialog->Destroy();
        // Pumping after Destroy lets the close run, which stores the size under the "SysInfo"
        // entry checked below.
        testing_support::PumpEvents();
    }
    EXPECT_NE(platform::AppProfile::Current().GetProfileString(platform::kOptionsProfileSection, "SysInfo"), "");
    auto* again = new sysinfo::CSysInfoDlg(nullptr, facts_, {}, mailer);
    // A new dialog opens at the stored, enlarged size rather than its first one.
    EXPECT_EQ(again->GetSize(), wxSize(first.x + 101, first.y + 60));
    again->Destroy();
}

} // namespace
