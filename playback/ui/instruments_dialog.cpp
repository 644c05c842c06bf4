// The instruments and transposition dialog.
#include "playback/ui/instruments_dialog.h"

#include "common/settings.h"
#include "common/ui/window_placement_ui.h"
#include "playback/transposition_labels.h"
#include "platform/app_profile.h"
#include "platform/resources.h"

#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/settings.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/tooltip.h>
#include <wx/wupdlock.h>

#include <algorithm>
#include <chrono>
#include <memory>

using playback::DoorbellHeldTime;
using playback::InstrumentCommandId;
using playback::InstrumentController;
using playback::InstrumentFamilyName;
using playback::InstrumentName;
using playback::ProgramOfCommand;
using playback::kInstrumentFamilies;
using playback::kMaxTransposition;
using playback::kMinTransposition;
using playback::kProgramsPerFamily;

namespace playback_ui {

namespace {

// The steady clock cannot jump with changes to the wall clock; counting in 32 bits wraps after
// about 49.7 days, and when the press time is not below the release time, DoorbellHeldTime falls
// back to a second.
uint32_t MonotonicMs()
{
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    auto ms = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    return ms == 0 ? 1 : ms;   // 0 means "not pressed"
}

wxString Label(unsigned id)
{
    return wxString::FromUTF8(platform::ResourceText(id));
}

// Room a list cell needs beside its text (margins and the column's edge).
constexpr int kCellPadding = 16;

// The width of the longest instrument name in the list's font, so that no
// instrument column cuts a name.
int InstrumentColumnWidth(const wxWindow& list)
{
    // Both instrument headers count as well as the names, so the column never cuts a header
    // either.
    int widest = list.GetTextExtent(Label(platform::kIdsOriginalInstrumentColumn)).x;
    widest = std::max(widest, list.GetTextExtent(Label(platform::kIdsCurrentInstrumentColumn)).x);
    // Every program number from 0 up to families times programs per family, less one, is measured.
    for (int program = 0; program < kInstrumentFamilies * kProgramsPerFamily; ++program)
        widest = std::max(widest, list.GetTextExtent(wxString::FromUTF8(InstrumentName(program))).x);
    return widest + kCellPadding;
}

} // namespace

// The button reports when it is pressed and when it is released, as a doorbell does, whether by
// the mouse or by the space bar.
CDoorbellButton::CDoorbellButton(wxWindow* parent, int id, const wxString& label, std::function<void()> pressed,
                                 std::function<void(uint32_t)> released)
    : wxButton(parent, id, label), pressed_(std::move(pressed)), released_(std::move(released)), clock_(MonotonicMs)
{
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
        // Skip lets the button's own mouse handling go ahead; Press is queued so that it runs
        // after that handling is done.
        event.Skip();
        CallAfter([this] { Press(); });
    });
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) {
        event.Skip();
        CallAfter([this] { Release(); });
    });
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
        // Holding the space bar repeats key-down events; keyDown_ lets only the first one press,
        // and only a matching key-up releases.
        if (event.GetKeyCode() == WXK_SPACE && !keyDown_) {
            keyDown_ = true;
            Press();
        }
        event.Skip();
    });
    Bind(wxEVT_KEY_UP, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_SPACE && keyDown_) {
            keyDown_ = false;
            Release();
        }
        event.Skip();
    });
}

void CDoorbellButton::Press()
{
    // Press and Release read the clock through clock_, which the constructor sets to MonotonicMs.
    pressTime_ = clock_();
    if (pressed_)
        pressed_();
}

void CDoorbellButton::Release()
{
    // Worked example: a press at 5000 ms and a release at 5600 ms report 600; a release with no
    // press before it finds pressTime_ at 0 and reports 1000.
    uint32_t held = DoorbellHeldTime(pressTime_, clock_());
    // The press time is cleared, so a second release without a new press also reports the default.
    pressTime_ = 0;
    if (released_)
        released_(held);
}

// Each family is a submenu, and its program numbers run from family times kProgramsPerFamily; the
// command ids come from InstrumentCommandId, so ProgramOfCommand can map a chosen id back. The
// caller owns the returned menu.
wxMenu* MakeInstrumentMenu()
{
    auto* menu = new wxMenu;
    for (int family = 0; family < kInstrumentFamilies; ++family) {
        auto* programs = new wxMenu;
        for (int i = 0; i < kProgramsPerFamily; ++i) {
            int program = family * kProgramsPerFamily + i;
            programs->Append(InstrumentCommandId(program), wxString::FromUTF8(InstrumentName(program)));
        }
        menu->AppendSubMenu(programs, InstrumentFamilyName(family));
    }
    return menu;
}

// The model holds the parts, the instruments and the transposition; this dialog shows them and
// forwards the user's actions. The test-tone timer posts to this dialog under kTestToneTimerId.
CInstrListDlg::CInstrListDlg(wxWindow* parent, InstrumentController& controller, std::vector<std::string> partNames)
    : wxDialog(parent, wxID_ANY, "Change MIDI Instruments", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      model_(controller, std::move(partNames)),
      testTimer_(this, kTestToneTimerId)
{
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    list_ = new wxListCtrl(this, kIdPartList, wxDefaultPosition, wxSize(380, 260), wxLC_REPORT);
    list_->AppendColumn(Label(platform::kIdsPartColumn));
    list_->AppendColumn(Label(platform::kIdsOriginalInstrumentColumn));
    list_->AppendColumn(Label(platform::kIdsCurrentInstrumentColumn));
    // Wide enough at its default size for a part name and two whole
    // instrument names, with a vertical scroll bar beside them.
    instrumentWidth_ = InstrumentColumnWidth(*list_);
    // The part column is at least its header plus padding, or two thirds of an instrument column:
    // with instrument columns 150 wide, that is 100.
    partWidth_
        = std::max(list_->GetTextExtent(Label(platform::kIdsPartColumn)).x + kCellPadding, instrumentWidth_ * 2 / 3);
    const int scrollBar = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, list_);
    // The frame's width is the list's outer width minus its client width.
    const int border = list_->GetSize().x - list_->GetClientSize().x;
    // The list is never narrower than 380 pixels; a negative scroll-bar metric counts as 0.
    list_->SetMinSize(wxSize(std::max(380, partWidth_ + 2 * instrumentWidth_ + std::max(scrollBar, 0) + border + 4), 260));
    top->Add(list_, 1, wxEXPAND | wxALL, 8);

    auto* side = new wxBoxSizer(wxVERTICAL);
    side->Add(new wxButton(this, kIdResetInstruments, "&Reset All Instruments\nTo Original"), 0, wxEXPAND | wxBOTTOM, 4);
    side->Add(new wxButton(this, kIdChangeInstruments, "&Change Selected Instrument(s)"), 0, wxEXPAND | wxBOTTOM, 8);

    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "Transpose MIDI Playback");
    wxWindow* box = group->GetStaticBox();
    group->Add(new wxStaticText(box, kIdHalfStepLabel, ""), 0, wxALL, 4);
    auto* sliderRow = new wxBoxSizer(wxHORIZONTAL);
    sliderRow->Add(new wxStaticText(box, kIdSliderMinimum, wxString::Format("%d", kMinTransposition)), 0, wxALIGN_CENTER_VERTICAL);
    slider_ = new wxSlider(box, kIdTransposeSlider, 0, kMinTransposition, kMaxTransposition, wxDefaultPosition,
                           wxSize(160, -1), wxSL_HORIZONTAL | wxSL_AUTOTICKS);
    // A tick every second half step.
    slider_->SetTickFreq(2);
    sliderRow->Add(slider_, 1, wxEXPAND);
    sliderRow->Add(new wxStaticText(box, kIdSliderMaximum, wxString::Format("%d", kMaxTransposition)), 0, wxALIGN_CENTER_VERTICAL);
    spin_ = new wxSpinButton(box, kIdTransposeSpin, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
    spin_->SetRange(kMinTransposition, kMaxTransposition);
    sliderRow->Add(spin_, 0, wxLEFT, 4);
    group->Add(sliderRow, 0, wxEXPAND);
    auto* testRow = new wxBoxSizer(wxHORIZONTAL);
    testRow->Add(new wxButton(box, kIdDefaultTransposition, "&Default"), 0, wxRIGHT, 4);
    test_ = new CDoorbellButton(box, kIdTestRange, "&Test Range", [this] { OnTestPressed(); },
                                [this](uint32_t held) { OnTestReleased(held); });
    testRow->Add(test_, 0);
    group->Add(testRow, 0, wxALL, 4);
    // Three columns with gaps of 4 and 8: a header row of blank, Key and Range, then the Current
    // and Original rows.
    auto* keys = new wxFlexGridSizer(3, 4, 8);
    keys->Add(new wxStaticText(box, wxID_ANY, ""));
    keys->Add(new wxStaticText(box, 1317, "Key:"));
    keys->Add(new wxStaticText(box, 1318, "Range:"));
    keys->Add(new wxStaticText(box, 1315, "Current"));
    keys->Add(new wxStaticText(box, kIdCurrentKey, "not set"));
    keys->Add(new wxStaticText(box, kIdCurrentRange, "not set"));
    keys->Add(new wxStaticText(box, 1316, "Original"));
    keys->Add(new wxStaticText(box, kIdOriginalKey, "not set"));
    keys->Add(new wxStaticText(box, kIdOriginalRange, "not set"));
    group->Add(keys, 0, wxALL, 4);
    side->Add(group, 0, wxEXPAND | wxBOTTOM, 8);

    save_ = new wxCheckBox(this, kIdSaveChanges, "Save my changes in the Digital Music File");
    side->Add(save_, 0, wxBOTTOM, 8);
    side->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALIGN_RIGHT);
    top->Add(side, 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);
    SetMinSize(GetSize());

    // The slider, the spin button and Default all go through SetTransposition, so the controls and
    // labels follow whatever value the model keeps.
    slider_->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) { SetTransposition(slider_->GetValue()); });
    spin_->Bind(wxEVT_SPIN, [this](wxSpinEvent& event) { SetTransposition(event.GetPosition()); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SetTransposition(0); }, kIdDefaultTransposition);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // The list is refilled only when ResetAllAsking returns true.
        if (model_.ResetAllAsking())
            FillList();
    }, kIdResetInstruments);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PopUpInstrumentMenu(SelectedRows()); }, kIdChangeInstruments);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // The dialog ends only when Accept returns true.
        if (Accept())
            EndModal(wxID_OK);
    }, wxID_OK);
    // A right click and a double click or Enter both open the instrument menu for that row.
    list_->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, &CInstrListDlg::OnRowMenu, this);
    list_->Bind(wxEVT_LIST_ITEM_ACTIVATED, &CInstrListDlg::OnRowMenu, this);
    // Skip lets the list's default sizing go ahead before the columns are fitted to the new width.
    list_->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        SizeColumns();
    });
    Bind(wxEVT_TIMER, &CInstrListDlg::OnTestTimer, this, kTestToneTimerId);
    // Each update-UI pass enables these buttons from the model's state and the list's selection.
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) { event.Enable(model_.CanReset()); }, kIdResetInstruments);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) { event.Enable(!SelectedRows().empty()); }, kIdChangeInstruments);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) { event.Enable(model_.CanDefault()); }, kIdDefaultTransposition);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) { event.Enable(model_.CanTestRange()); }, kIdTestRange);
}

CInstrListDlg::~CInstrListDlg()
{
    // The window's placement is saved to the options section of the application profile under the
    // instruments name.
    common::SaveWindowPlacement(platform::AppProfile::Current(), platform::kOptionsProfileSection,
        common::window_place_names::kInstruments, this, false);
    // The timer is stopped before the model is told it is closing, so no test-tone tick reaches
    // the model after that.
    testTimer_.Stop();
    model_.Closing();
}

// The model is opened before its document is read. The save box is hidden and disabled when the
// document offers no save option. The key and range labels keep "not set" when the document's
// texts are empty.
void CInstrListDlg::Prepare()
{
    prepared_ = true;
    model_.Open();
    if (!model_.Document().showSaveOption) {
        save_->Disable();
        save_->Hide();
    }
    save_->SetValue(model_.Document().saveChanges);
    common::RestoreWindowPlacement(platform::AppProfile::Current(), platform::kOptionsProfileSection,
        common::window_place_names::kInstruments, this, false);
    FillList();
    slider_->SetValue(model_.Slider());
    spin_->SetValue(model_.Slider());
    if (!model_.Document().keyText.empty())
        FindWindow(kIdOriginalKey)->SetLabel(wxString::FromUTF8(model_.Document().keyText));
    if (!model_.Document().rangeText.empty())
        FindWindow(kIdOriginalRange)->SetLabel(wxString::FromUTF8(model_.Document().rangeText));
    UpdateLabels();
}

int CInstrListDlg::ShowModal()
{
    // A caller that prepared the dialog itself does not have the model opened a second time.
    if (!prepared_)
        Prepare();
    return wxDialog::ShowModal();
}

// Rows follow part order: the part name, then the original and current instruments by program
// number.
void CInstrListDlg::FillList()
{
    wxWindowUpdateLocker lock(list_);
    list_->DeleteAllItems();
    for (int part = 0; part < model_.PartCount(); ++part) {
        list_->InsertItem(part, wxString::FromUTF8(model_.PartName(part)));
        list_->SetItem(part, 1, wxString::FromUTF8(InstrumentName(model_.Original(part))));
        list_->SetItem(part, 2, wxString::FromUTF8(InstrumentName(model_.Current(part))));
    }
    SizeColumns();
}

void CInstrListDlg::SizeColumns()
{
    // The instrument columns keep the longest name's width; the part column
    // takes what is left, and any extra is shared.
    const int width = list_->GetClientSize().x;
    int instrument = instrumentWidth_;
    // Worked example: with width 600, instrument 150 and part 100, part is max(100, 299) = 299;
    // that is above 200, so instrument grows by 49 to 199 and part becomes 600 - 398 - 1 = 201.
    // With width 400, part is max(100, 99) = 100 and nothing is shared.
    int part = std::max(partWidth_, width - 2 * instrument - 1);
    if (part > partWidth_ * 2) {
        instrument += (part - partWidth_ * 2) / 2;
        part = width - 2 * instrument - 1;
    }
    list_->SetColumnWidth(0, part);
    list_->SetColumnWidth(1, instrument);
    list_->SetColumnWidth(2, instrument);
}

wxString CInstrListDlg::LabelText(int id) const
{
    wxWindow* window = FindWindow(id);
    // Empty text when no child has that id.
    return window ? window->GetLabel() : wxString();
}

void CInstrListDlg::UpdateLabels()
{
    FindWindow(kIdHalfStepLabel)->SetLabel(wxString::FromUTF8(model_.HalfStepText()));
    slider_->SetToolTip(wxString::FromUTF8(model_.Tooltip()));
    // The tooltip is set and then removed again when the model says it is not active.
    if (wxToolTip* tip = slider_->GetToolTip(); tip && !model_.TooltipActive())
        slider_->UnsetToolTip();
    // Each current label changes only when the model gives a value; otherwise it keeps its last
    // text, "not set" at first.
    if (auto range = model_.CurrentRange())
        FindWindow(kIdCurrentRange)->SetLabel(wxString::FromUTF8(*range));
    if (auto key = model_.CurrentKey())
        FindWindow(kIdCurrentKey)->SetLabel(wxString::FromUTF8(*key));
}

void CInstrListDlg::SetTransposition(int halfSteps)
{
    // Both controls are set from the model's value, not from the requested value, so they stay in
    // step with each other.
    model_.SetSlider(halfSteps);
    slider_->SetValue(model_.Slider());
    spin_->SetValue(model_.Slider());
    UpdateLabels();
}

std::vector<int> CInstrListDlg::SelectedRows() const
{
    std::vector<int> rows;
    // Walks the selected items in index order; -1 ends the walk.
    for (long row = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
         row = list_->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        rows.push_back(static_cast<int>(row));
    return rows;
}

void CInstrListDlg::ChooseInstrument(const std::vector<int>& rows, int program)
{
    for (int row : rows) {
        // Only rows whose change the model accepts have their current-instrument cell rewritten.
        if (model_.SetCurrent(row, program))
            list_->SetItem(row, 2, wxString::FromUTF8(InstrumentName(program)));
    }
}

void CInstrListDlg::PopUpInstrumentMenu(const std::vector<int>& rows)
{
    if (rows.empty())
        return;
    // The unique_ptr frees the menu on return, whatever was chosen.
    std::unique_ptr<wxMenu> menu(MakeInstrumentMenu());
    // A menu that is dismissed gives a command that ProgramOfCommand does not map, so nothing
    // changes.
    int command = GetPopupMenuSelectionFromUser(*menu);
    if (auto program = ProgramOfCommand(command))
        ChooseInstrument(rows, *program);
}

void CInstrListDlg::OnRowMenu(wxListEvent& event)
{
    long row = event.GetIndex();
    // A negative index, which no row has, is ignored.
    if (row < 0)
        return;
    // Every other selection is cleared first, so the menu changes only the row that was clicked.
    for (int selected : SelectedRows())
        list_->SetItemState(selected, 0, wxLIST_STATE_SELECTED);
    list_->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    PopUpInstrumentMenu({static_cast<int>(row)});
}

void CInstrListDlg::OnTestPressed()
{
    // A tick still pending from an earlier release is cancelled, so it cannot fire while the
    // button is held.
    testTimer_.Stop();
    model_.TestPressed();
}

void CInstrListDlg::OnTestReleased(uint32_t heldMs)
{
    // The model gives the wait in milliseconds for the one-shot timer that follows the release.
    uint32_t interval = model_.TestReleased(heldMs);
    testTimer_.StartOnce(static_cast<int>(interval));
}

void CInstrListDlg::OnTestTimer(wxTimerEvent&)
{
    // The one-shot timer is stopped before the model acts on its tick.
    testTimer_.Stop();
    model_.TestTimerFired();
}

bool CInstrListDlg::Accept()
{
    // The check box is copied into the document before the model accepts, so the choice to save is
    // part of what is accepted; this always returns true.
    model_.Document().saveChanges = save_->GetValue();
    model_.Accept();
    return true;
}

} // namespace playback_ui
