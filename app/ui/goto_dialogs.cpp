// The go-to dialogs' windows; their rules live in app/goto_model.
#include "app/ui/goto_dialogs.h"

#include "app/ui/digit_box.h"

#include <wx/button.h>
#include <wx/display.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace app {

namespace {

constexpr int kNumberBoxChars = 6;

} // namespace

// Registers itself in the owner's slot right away, so the owner can reach the dialog from the
// moment it exists. `offset_` is held by reference, so the offsets recorded on moving and closing
// land straight in the caller's offset, which Place reads.
GoToDialogBase::GoToDialogBase(wxWindow* mainWindow, const wxString& title, GoToSend send, GoToDialogBase** slot,
                               GoToOffset& offset)
    : wxDialog(mainWindow, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      mainWindow_(mainWindow), send_(std::move(send)), slot_(slot), offset_(offset)
{
    if (slot_)
        *slot_ = this;
}

// Clears the owner's pointer so it is not left pointing at a destroyed dialog. After DetachOwner
// `slot_` is already null, and nothing is written here.
GoToDialogBase::~GoToDialogBase()
{
    if (slot_)
        *slot_ = nullptr;
}

// Three steps. Dropping `send_` makes every later Send do nothing. Clearing `*slot_` tells the
// owner the dialog is gone. Nulling `slot_` keeps the destructor from writing to the owner's
// pointer a second time.
void GoToDialogBase::DetachOwner()
{
    send_ = nullptr;
    if (slot_)
        *slot_ = nullptr;
    slot_ = nullptr;
}

// Requests that come after DetachOwner, including any the model makes while closing, go nowhere.
void GoToDialogBase::Send(int request, int number)
{
    if (send_)
        send_(request, number);
}

// The model's sender captures `this` rather than a copy of `send_`, so detaching the owner
// silences the model too.
GoToSend GoToDialogBase::Sender()
{
    return [this](int request, int number) { Send(request, number); };
}

// The First and Last labels start as "1", and the slider's range and tick frequency are set by
// ShowRange. `extra`, if given, goes between the slider and the Close button.
void GoToDialogBase::BuildControls(wxWindow* extra)
{
    first_ = new wxButton(this, kGoToFirstButton, "1", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    last_ = new wxButton(this, kGoToLastButton, "1", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    // The box is six widths of the digit 0 plus 16 pixels wide; if "0" is 8 px wide, that is 8 * 6
    // + 16 = 64 px.
    box_ = new wxTextCtrl(this, kGoToNumberBox, wxEmptyString, wxDefaultPosition,
                          wxSize(GetTextExtent("0").x * kNumberBoxChars + 16, -1),
                          wxTE_CENTRE | wxTE_PROCESS_ENTER);
    AcceptDigitsOnly(*box_);
    spin_ = new wxSpinButton(this, kGoToSpin, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL | wxSP_ARROW_KEYS);
    slider_ = new wxSlider(this, kGoToSlider, 1, 1, 2, wxDefaultPosition, wxSize(200, -1),
                           wxSL_HORIZONTAL | wxSL_AUTOTICKS);
    auto* close = new wxButton(this, wxID_CANCEL, "Close");
    // Escape acts as the Close button, whose handler calls Close(), so every way of closing runs
    // the same close-window handler.
    SetEscapeId(wxID_CANCEL);

    auto* numberRow = new wxBoxSizer(wxHORIZONTAL);
    numberRow->Add(first_, 0, wxALIGN_CENTER_VERTICAL);
    // The two stretch spacers push First and Last to the edges and keep the box and spin centred
    // between them.
    numberRow->AddStretchSpacer();
    numberRow->Add(box_, 0, wxALIGN_CENTER_VERTICAL);
    numberRow->Add(spin_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 2);
    numberRow->AddStretchSpacer();
    numberRow->Add(last_, 0, wxALIGN_CENTER_VERTICAL);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(numberRow, 0, wxEXPAND | wxALL, 8);
    top->Add(slider_, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    if (extra)
        top->Add(extra, 0, wxALIGN_CENTER | wxTOP, 4);
    top->Add(close, 0, wxALIGN_CENTER | wxALL, 8);
    SetSizerAndFit(top);

    box_->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { OnEnter(); });
    // The whole number is selected when the box gets the focus, so typing replaces it.
    box_->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
        // The selection is deferred until after the focus event has been processed, so it is made
        // once the native focus handling is done.
        CallAfter([this] { box_->SelectAll(); });
        event.Skip();
    });
    // The arrows step from the number in the box, a typed one included.
    box_->Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
        // An out-of-range number is clamped for the spin only. Typing 500 with a range of 1 to 120
        // sets the spin to 120 while the box keeps 500. Text that does not read as a number leaves
        // the spin alone.
        if (const std::optional<int> number = ReadBoxNumber(box_->GetValue().utf8_string()))
            spin_->SetValue(std::clamp(*number, spin_->GetMin(), spin_->GetMax()));
        event.Skip();
    });
    spin_->Bind(wxEVT_SPIN, [this](wxSpinEvent& event) {
        // ChangeValue raises no text event, so the text handler does not run again. OnEnter then
        // treats the stepped number as if it had been typed and entered.
        box_->ChangeValue(wxString::Format("%d", event.GetPosition()));
        OnEnter();
    });
    // Only thumb dragging reports tracking as true. Every other slider event listed gives a
    // settled position with tracking false.
    slider_->Bind(wxEVT_SCROLL_THUMBTRACK, [this](wxScrollEvent& event) { OnSlider(event.GetPosition(), true); });
    for (const auto type : {wxEVT_SCROLL_CHANGED, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_LINEUP,
                            wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_TOP,
                            wxEVT_SCROLL_BOTTOM})
        slider_->Bind(type, [this](wxScrollEvent& event) { OnSlider(event.GetPosition(), false); });
    first_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnFirst(); });
    last_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnLast(); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); }, wxID_CANCEL);
    // The order matters. The offset is taken while the window is still where the user left it,
    // then the model is told. The owner is detached so nothing more is sent, and only then is the
    // window destroyed. The close event is never vetoed.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        RememberOffset();
        OnClosed();
        DetachOwner();
        Destroy();
    });
    // Moves before Place, such as those during construction and layout, would record a position
    // unrelated to the main window. Only moves made after Place while shown update the offset.
    Bind(wxEVT_MOVE, [this](wxMoveEvent& event) {
        if (placed_ && IsShown())
            RememberOffset();
        event.Skip();
    });
}

void GoToDialogBase::Place()
{
    // Example: main window at (100, 100) and offset (50, 40) give a dialog origin of (150, 140).
    wxRect rect(mainWindow_->GetScreenPosition() + wxPoint(offset_.x, offset_.y), GetSize());
    // Kept on the screen the main window is on.
    const int index = wxDisplay::GetFromWindow(mainWindow_);
    // If the main window is on no known display, display 0 is used.
    const wxRect screen = wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
    // `min` runs before `max`, so a dialog wider than the screen has its left edge at `screen.x`.
    // Example: screen 0 to 1919, dialog 300 wide, requested x of 1800 gives 1919 - 300 = 1619.
    rect.x = std::max(screen.x, std::min(rect.x, screen.GetRight() - rect.width));
    rect.y = std::max(screen.y, std::min(rect.y, screen.GetBottom() - rect.height));
    Move(rect.GetPosition());
    // From here on, moves update the remembered offset.
    placed_ = true;
}

void GoToDialogBase::RememberOffset()
{
    // The offset is relative to the main window's screen position, so the dialog keeps its place
    // beside the main window wherever that window goes.
    const wxPoint at = GetScreenPosition() - mainWindow_->GetScreenPosition();
    offset_.x = at.x;
    offset_.y = at.y;
}

void GoToDialogBase::ShowRange(const GoToRange& range)
{
    // If `last` is below `first`, the range collapses to `first`..`first`; for example, 1 and 0
    // give 1..1.
    slider_->SetRange(range.first, std::max(range.last, range.first));
    slider_->SetTickFreq(range.tickFrequency);
    // The spin range is kept within -32768..32767, and ShowNumber clamps its value the same way,
    // while the box and the First and Last labels show the full numbers.
    spin_->SetRange(std::clamp(range.first, -32768, 32767), std::clamp(range.last, -32768, 32767));
    box_->SetMaxLength(static_cast<unsigned long>(range.textLimit));
    first_->SetLabel(wxString::Format("%d", range.first));
    last_->SetLabel(wxString::Format("%d", range.last));
    // The First and Last labels may have changed width, so the row is laid out again.
    Layout();
}

void GoToDialogBase::ShowSlider(int value)
{
    slider_->SetValue(value);
}

void GoToDialogBase::ShowNumber(int value)
{
    spin_->SetValue(std::clamp(value, -32768, 32767));
    // ChangeValue raises no text event, so setting the number here does not run the box's text
    // handler.
    box_->ChangeValue(wxString::Format("%d", value));
}

// ---- measure dialog ---------------------------------------------------------

ChooseMeasureDialog::ChooseMeasureDialog(wxWindow* mainWindow, int current, int last, int first, GoToSend send,
                                         GoToDialogBase** slot)
    : GoToDialogBase(mainWindow, "Jump to Measure", std::move(send), slot, MeasureDialogOffset()),
      model_(current, last, first, *this, Sender())
{
    // Open follows BuildControls because the display methods it drives write to these controls.
    BuildControls(nullptr);
    model_.Open();
    // Focusing the box sets off its handler, which selects the number.
    NumberBox()->SetFocus();
}

ChooseMeasureDialog::~ChooseMeasureDialog() = default;

void ChooseMeasureDialog::OnEnter()
{
    // The box's raw text goes to the model as UTF-8; the model reads it.
    model_.OnEnter(NumberBox()->GetValue().utf8_string());
}

// ---- page dialog ------------------------------------------------------------

ChoosePageDialog::ChoosePageDialog(wxWindow* mainWindow, int page, int pageCount, int firstPrinted, bool asPrinted,
                                   GoToSend send, GoToDialogBase** slot)
    : GoToDialogBase(mainWindow, "Go to Page", std::move(send), slot, PageDialogOffset()),
      model_(page, pageCount, firstPrinted, asPrinted, *this, Sender())
{
    auto* radios = new wxBoxSizer(wxHORIZONTAL);
    // The radios sit on their own panel, which forms their group and is passed to BuildControls as
    // the one extra window.
    auto* panel = new wxWindow(this, wxID_ANY);
    asPrinted_ = new wxRadioButton(panel, kGoToAsPrintedRadio, "As &Printed", wxDefaultPosition, wxDefaultSize,
                                   wxRB_GROUP);
    inOrder_ = new wxRadioButton(panel, kGoToInOrderRadio, "In &Order");
    radios->Add(asPrinted_, 0, wxRIGHT, 12);
    radios->Add(inOrder_);
    panel->SetSizerAndFit(radios);
    BuildControls(panel);
    asPrinted_->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { model_.SetNumbering(true); });
    inOrder_->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { model_.SetNumbering(false); });
    model_.Open();
    (asPrinted ? asPrinted_ : inOrder_)->SetValue(true);
    NumberBox()->SetFocus();
}

ChoosePageDialog::~ChoosePageDialog() = default;

void ChoosePageDialog::SetNumbering(bool asPrinted)
{
    // The model is updated first and the radio then only mirrors it; SetValue raises no event, so
    // this cannot loop.
    model_.SetNumbering(asPrinted);
    (asPrinted ? asPrinted_ : inOrder_)->SetValue(true);
}

void ChoosePageDialog::OnEnter()
{
    model_.OnEnter(NumberBox()->GetValue().utf8_string());
}

} // namespace app

namespace app {

void NotifyPageDialog(GoToDialogBase* dialog, int pageIndex)
{
    // A null dialog or a measure dialog fails the cast, and nothing happens.
    if (auto* page = dynamic_cast<ChoosePageDialog*>(dialog))
        page->SetPage(pageIndex, -1);
}

} // namespace app
