// The page-number box of the toolbar.
#include "app/ui/page_number_edit.h"

#include "app/desktop/command_line.h"
#include "app/commands/frame_ids.h"
#include "app/ui/digit_box.h"
#include "app/ui/main_frame.h"
#include "app/ui/pellum_view.h"

#include <climits>

namespace app {

CPageNumberEdit::CPageNumberEdit(wxWindow* parent, CMainFrame& frame, int id)
    : wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_CENTER | wxTE_PROCESS_ENTER),
      frame_(frame)
{
    SetMaxLength(6);
    AcceptDigitsOnly(*this);
    Bind(wxEVT_KEY_DOWN, &CPageNumberEdit::OnKeyDown, this);
    Bind(wxEVT_TEXT_ENTER, &CPageNumberEdit::OnEnter, this);
    Bind(wxEVT_SET_FOCUS, &CPageNumberEdit::OnSetFocus, this);
    Bind(wxEVT_KILL_FOCUS, &CPageNumberEdit::OnKillFocus, this);
}

void CPageNumberEdit::GoToTypedPage()
{
    if (!frame_.View())
        return;
    const std::string text = GetValue().Left(10).ToStdString();
    // Saturating: a huge number is the last page, not an overflow.
    const int number = ParseSaturatingInt(text);
    // Converts the typed 1-based number to a 0-based index, so typing "5" asks for index 4;
    // INT_MIN is passed through unchanged because subtracting one from it would overflow.
    GoToPage(number == INT_MIN ? INT_MIN : number - 1);
}

void CPageNumberEdit::GoToPage(int pageIndex)
{
    if (frame_.View())
        frame_.View()->OnGoToMessage(-1, pageIndex);
}

void CPageNumberEdit::SetPageNumber(int number)
{
    // ChangeValue sends no text-changed event; zero or a negative number leaves the box empty.
    ChangeValue(number > 0 ? wxString::Format("%d", number) : wxString());
}

int CPageNumberEdit::PageNumber() const
{
    return ParseSaturatingInt(GetValue().ToStdString());
}

void CPageNumberEdit::OnKeyDown(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    if (key == WXK_TAB || key == WXK_ESCAPE) {
        // Marks the key as handled, so the focus loss that follows does not also go to the typed
        // page.
        handled_ = true;
        if (frame_.View())
            frame_.View()->SetFocus();
        return;
    }
    // Other keys, digits included, go on to the text control.
    event.Skip();
}

void CPageNumberEdit::OnEnter(wxCommandEvent&)
{
    handled_ = true;
    GoToTypedPage();
    // Selecting the number lets the next typing replace it.
    SelectAll();
}

void CPageNumberEdit::OnSetFocus(wxFocusEvent& event)
{
    handled_ = true;
    // Deferred until the focus change has been processed, so the selection is made afterwards.
    CallAfter([this] { SelectAll(); });
    event.Skip();
}

void CPageNumberEdit::OnKillFocus(wxFocusEvent& event)
{
    if (!handled_)
        GoToTypedPage();
    // Cleared so the next focus loss starts unmarked.
    handled_ = false;
    event.Skip();
}

} // namespace app
