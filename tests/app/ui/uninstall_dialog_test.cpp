// The uninstall confirmation as a user meets it: three buttons, each ending
// the dialog with its own answer, Escape and Enter keeping the program, and
// the warning only for a user with a dealer sign-in.
#include "app/ui/uninstall_dialog.h"
#include "app/desktop/uninstall.h"
#include "support/gui_test.h"

#include <wx/button.h>
#include <wx/stattext.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace app;

// Each test runs a real modal dialog and drives it from inside the dialog's own event loop, then
// checks the code that ShowModal returned.
class UninstallDialogTest : public testing_support::GuiTest {
protected:
    // Shows the dialog modally and does `act` to it once it is up.
    int Answer(bool hasDealerSignIn, const std::function<void(CUninstall&)>& act)
    {
        // The callback captures this stack dialog by reference; that works because ShowModal
        // blocks here until the dialog ends.
        CUninstall dialog(hasDealerSignIn, nullptr);
        // CallAfter queues the lambda, so it runs once the modal loop is handling events, not
        // before ShowModal starts.
        dialog.CallAfter([&] {
            // The dialog has to be on screen before act runs; PumpUntil's result is not checked,
            // so act runs even after a timeout.
            testing_support::PumpUntil([&] { return dialog.IsShownOnScreen(); });
            // Every act in this file ends the dialog through Click or Press; if it did not,
            // ShowModal would keep waiting.
            act(dialog);
        });
        return dialog.ShowModal();
    }
};

// A button event goes straight to the button's handlers, so no pointer, focus or window manager is
// needed; a failed ASSERT returns only from this helper.
void Click(CUninstall& dialog, int id)
{
    auto* button = dynamic_cast<wxButton*>(dialog.FindWindow(id));
    ASSERT_NE(button, nullptr) << id;
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
}

// Escape goes in as a char-hook event to the dialog itself, the stage where the dialog sees a key
// before any child does.
void Press(CUninstall& dialog, int keyCode)
{
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = keyCode;
    key.SetEventObject(&dialog);
    dialog.ProcessWindowEvent(key);
}

TEST_F(UninstallDialogTest, EachButtonAnswersForItself)
{
    const struct {
        int id;
        const char* label;
    } buttons[] = {
        {kUninstallBoth, "Uninstall &Both Velmora Player and Viewer."},
        {kUninstallPlayerOnly, "Uninstall &Player only"},
        {kUninstallCancel, "&Cancel, do not Uninstall"},
    };
    // Each pass opens a fresh dialog, and the label is read before the click because the dialog is
    // gone afterwards.
    for (const auto& button : buttons) {
        wxString label;
        EXPECT_EQ(Answer(false,
                         [&](CUninstall& dialog) {
                             if (auto* control = dialog.FindWindow(button.id))
                                 label = control->GetLabel();
                             Click(dialog, button.id);
                         }),
                  button.id);
        EXPECT_EQ(label, button.label);
    }
}

TEST_F(UninstallDialogTest, EscapeAndEnterKeepTheProgram)
{
    // The default item is read inside the callback and checked again outside, so a callback that
    // never ran still fails the test.
    wxWindow* defaultItem = nullptr;
    EXPECT_EQ(Answer(false,
                     [&](CUninstall& dialog) {
                         defaultItem = dialog.GetDefaultItem();
                         EXPECT_EQ(defaultItem, dialog.FindWindow(kUninstallCancel));
                         Press(dialog, WXK_ESCAPE);
                     }),
              kUninstallCancel);
    EXPECT_NE(defaultItem, nullptr);
}

TEST_F(UninstallDialogTest, TheWarningShowsOnlyWithADealerSignIn)
{
    wxString withSignIn, without;
    Answer(true, [&](CUninstall& dialog) {
        withSignIn = dialog.Warning()->GetLabel();
        testing_support::SaveScreenshot(dialog, "uninstall_dialog");
        Click(dialog, kUninstallCancel);
    });
    Answer(false, [&](CUninstall& dialog) {
        without = dialog.Warning()->GetLabel();
        Click(dialog, kUninstallCancel);
    });
    EXPECT_TRUE(withSignIn.StartsWith("WARNING: If you remove the viewer"));
    EXPECT_TRUE(without.empty());
}

} // namespace
