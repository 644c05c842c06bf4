// Message boxes: each button set becomes the dialog's buttons (relabelled
// where the words differ), and the dialog's answer the set's button number.
#include "common/ui/message_prompt.h"

#include "support/gui_test.h"

#include <wx/msgdlg.h>
#include <wx/testing.h>

namespace {

using namespace common;
using testing_support::GuiTest;

// Answers the box with `answer` and notes what it looked like.
class ExpectMessageBox : public wxExpectModalBase<wxMessageDialog, ExpectMessageBox> {
public:
    // Filled in by OnInvoked so the test can check what the box showed after wxTEST_DIALOG has
    // returned.
    struct Seen {
        long style = 0;
        wxString message, caption, okLabel, yesLabel;
    };
    // The returned id stands for the button the user pressed, and `seen` must outlive the
    // expectation.
    ExpectMessageBox(int answer, Seen* seen) : answer_(answer), seen_(seen) {}

protected:
    // The wx testing framework calls this in place of showing the modal box, and the id it returns
    // is what the prompt under test gets back as the dialog's result.
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        seen_->style = dialog->GetMessageDialogStyle();
        seen_->message = dialog->GetMessage();
        seen_->caption = dialog->GetTitle();
        seen_->okLabel = dialog->GetOKLabel();
        seen_->yesLabel = dialog->GetYesLabel();
        return answer_;
    }

private:
    int answer_;
    Seen* seen_;
};

class MessagePromptTest : public GuiTest {};

TEST_F(MessagePromptTest, ButtonSetsMapOntoTheDialogAndBack)
{
    // Each row holds the prompt's style bits, the id the faked dialog returns, the answer the
    // prompt must report back, and the wx flags that must appear in the dialog's style.
    struct Case {
        unsigned style;
        int dialogAnswer;
        int answer;
        long flagsExpected;
    };
    // Abort/Retry/Ignore rides on Yes/No/Cancel, so wxID_NO comes back as kIdRetry and wxID_CANCEL
    // as kIdIgnore; Retry/Cancel rides on OK/Cancel, so wxID_OK comes back as kIdRetry.
    const Case cases[] = {
        {kMbOk | kMbIconError, wxID_OK, kIdOk, wxOK | wxICON_ERROR},
        {kMbOkCancel, wxID_CANCEL, kIdCancel, wxOK | wxCANCEL},
        {kMbOkCancel | kMbDefaultButton2, wxID_OK, kIdOk, wxOK | wxCANCEL | wxCANCEL_DEFAULT},
        {kMbYesNo | kMbIconQuestion | kMbDefaultButton2, wxID_NO, kIdNo, wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION},
        {kMbYesNoCancel | kMbIconWarning, wxID_CANCEL, kIdCancel, wxYES_NO | wxCANCEL | wxICON_WARNING},
        {kMbYesNoCancel, wxID_YES, kIdYes, wxYES_NO | wxCANCEL},
        {kMbRetryCancel, wxID_OK, kIdRetry, wxOK | wxCANCEL},
        {kMbAbortRetryIgnore, wxID_NO, kIdRetry, wxYES_NO | wxCANCEL},
        {kMbAbortRetryIgnore, wxID_CANCEL, kIdIgnore, wxYES_NO | wxCANCEL},
    };
    MessagePrompt prompt;
    for (const auto& c : cases) {
        // Failures are labelled with the style value of the row that produced them.
        SCOPED_TRACE(c.style);
        ExpectMessageBox::Seen seen;
        int answer = 0;
        wxTEST_DIALOG(answer = prompt.MessageBox("Überschreiben?", "Velmora", c.style),
                      ExpectMessageBox(c.dialogAnswer, &seen));
        EXPECT_EQ(answer, c.answer);
        // Only the expected bits are required, so the dialog may carry further style bits.
        EXPECT_EQ(seen.style & c.flagsExpected, c.flagsExpected);
        // The message is compared through FromUTF8, so the non-ASCII text must arrive unchanged
        // from the char string passed in.
        EXPECT_EQ(seen.message, wxString::FromUTF8("Überschreiben?"));
        EXPECT_EQ(seen.caption, "Velmora");
        // Relabelled buttons, with the toolkit's mnemonic mark.
        if ((c.style & kMbButtonMask) == kMbRetryCancel) {
            EXPECT_NE(seen.okLabel.Find("Retry"), wxNOT_FOUND);
        }
        if ((c.style & kMbButtonMask) == kMbAbortRetryIgnore) {
            EXPECT_NE(seen.yesLabel.Find("Abort"), wxNOT_FOUND);
        }
    }
}

TEST_F(MessagePromptTest, InstalledPromptShowsTheBoxes)
{
    // Clearing the current prompt first makes InstallMessagePrompt's prompt the one that answers
    // ShowMessage; the earlier prompt is put back at the end so later tests keep it.
    Prompt* before = SetCurrentPrompt(nullptr);
    InstallMessagePrompt();
    ExpectMessageBox::Seen seen;
    int answer = 0;
    wxTEST_DIALOG(answer = ShowMessage("Sign in failed", "Velmora", kMbOk), ExpectMessageBox(wxID_OK, &seen));
    EXPECT_EQ(answer, kIdOk);
    EXPECT_EQ(seen.message, "Sign in failed");
    SetCurrentPrompt(before);
}

} // namespace
