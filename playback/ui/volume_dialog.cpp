// The volume window.
#include "playback/ui/volume_dialog.h"

#include "common/prompt.h"
#include "platform/audio/master_volume.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <filesystem>
#include <sstream>
#include <unistd.h>

using playback::SystemVolume;
using playback::VolumeMixer;
using playback::VolumeModel;

namespace playback_ui {

namespace {

// The command id of the context menu's only item.
constexpr int kIdMenuAudioProperties = 0x8600;

// Ties one of the model's line sliders to its slider id, label id and fixed label text.
struct LineColumn {
    int slider;
    int sliderId;
    int labelId;
    const char* label;
};
constexpr LineColumn kLineColumns[] = {
    {VolumeModel::kSynthesizerSlider, kIdSynthesizerSlider, kIdSynthesizerLabel, "&Synth"},
    {VolumeModel::kCdSlider, kIdCdSlider, kIdCdLabel, "&CD"},
    {VolumeModel::kWaveSlider, kIdWaveSlider, kIdWaveLabel, "&Wave"},
};

} // namespace

// Tried in this order; the first string is the program name and any others are its arguments.
std::vector<std::vector<std::string>> MixerProgramCandidates()
{
    return {{"pavucontrol"}, {"gnome-control-center", "sound"}, {"pavucontrol-qt"}, {"mate-volume-control"},
            {"xfce4-mixer"}};
}

// Candidates form the outer loop, so a candidate earlier in the list wins over one found in an
// earlier PATH folder. For example, with path "/usr/bin:/bin", pavucontrol only in /bin and
// gnome-control-center in /usr/bin, the result is {"/bin/pavucontrol"}. The result is empty when
// no candidate is found.
std::vector<std::string> FindMixerProgram(const std::string& path)
{
    for (const std::vector<std::string>& candidate : MixerProgramCandidates()) {
        std::istringstream folders(path);
        std::string folder;
        while (std::getline(folders, folder, ':')) {
            // Empty entries, as from "::" or a trailing colon, are skipped instead of being
            // resolved against the current directory.
            if (folder.empty())
                continue;
            std::filesystem::path program = std::filesystem::path(folder) / candidate.front();
            // The first executable match is returned with its name replaced by the full path and
            // its arguments kept.
            if (access(program.c_str(), X_OK) == 0) {
                std::vector<std::string> argv = candidate;
                argv.front() = program.string();
                return argv;
            }
        }
    }
    return {};
}

CAdjAudioDlg::CAdjAudioDlg(wxWindow* mainFrame, VolumeMixer& mixer, SystemVolume& system,
                           std::function<void(wxPoint)> moved, CAdjAudioDlg** backReference,
                           std::vector<std::string> mixerProgram, platform::MasterVolume* watched)
    : wxDialog(mainFrame, wxID_ANY, "Volume"),
      model_(mixer, system),
      moved_(std::move(moved)),
      backReference_(backReference),
      mixerProgram_(std::move(mixerProgram)),
      watched_(watched)
{
    // The model is opened before any control is built, so ShowModel reads its state.
    model_.Open();
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    auto makeColumn = [&](int labelId, int sliderId, wxStaticText*& label, wxSlider*& slider) {
        auto* column = new wxBoxSizer(wxVERTICAL);
        label = new wxStaticText(this, labelId, "");
        column->Add(label, 0, wxALIGN_CENTER | wxBOTTOM, 4);
        column->Add(new wxStaticText(this, wxID_ANY, "Max"), 0, wxALIGN_CENTER);
        // Position 0 at the top: the loudest setting.
        slider = new wxSlider(this, sliderId, 0, 0, 1, wxDefaultPosition, wxSize(-1, 140), wxSL_VERTICAL | wxSL_AUTOTICKS);
        column->Add(slider, 1, wxALIGN_CENTER);
        column->Add(new wxStaticText(this, wxID_ANY, "Min"), 0, wxALIGN_CENTER);
        columns->Add(column, 0, wxEXPAND | wxALL, 8);
        return column;
    };
    makeColumn(kIdFirstLabel, kIdPlayerSlider, firstLabel_, player_);
    systemColumn_ = makeColumn(kIdSecondLabel, kIdSystemSlider, secondLabel_, system_);
    for (size_t i = 0; i < std::size(kLineColumns); ++i) {
        wxStaticText* label = nullptr;
        // Line columns get fixed labels, and their columns are kept so that ShowModel can hide
        // them whole.
        lineColumns_[i] = makeColumn(kLineColumns[i].labelId, kLineColumns[i].sliderId, label, lines_[i]);
        label->SetLabel(kLineColumns[i].label);
    }
    top->Add(columns, 1, wxEXPAND);
    mute_ = new wxCheckBox(this, kIdMuteBox, "M&ute", wxDefaultPosition, wxDefaultSize, wxCHK_3STATE);
    top->Add(mute_, 0, wxLEFT | wxRIGHT, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Close"), 0, wxRIGHT, 4);
    toggle_ = new wxButton(this, kIdExpandToggle, ">>", wxDefaultPosition, wxSize(40, -1));
    buttons->Add(toggle_, 0);
    top->Add(buttons, 0, wxALL, 8);
    properties_ = new wxButton(this, kIdAudioProperties, "Show &Audio Properties...");
    top->Add(properties_, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizer(top);

    ShowModel();
    player_->SetFocus();

    // Both events feed the model, so the volume follows the thumb while it is dragged and also
    // takes the final position.
    Bind(wxEVT_SCROLL_THUMBTRACK, &CAdjAudioDlg::OnSlider, this);
    Bind(wxEVT_SCROLL_CHANGED, &CAdjAudioDlg::OnSlider, this);
    Bind(wxEVT_CHECKBOX, &CAdjAudioDlg::OnMute, this, kIdMuteBox);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Toggle(); }, kIdExpandToggle);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { StartMixerProgram(); }, kIdAudioProperties);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Destroy(); }, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Destroy(); });
    Bind(wxEVT_LEFT_DOWN, &CAdjAudioDlg::OnLeftDown, this);
    Bind(wxEVT_MOTION, &CAdjAudioDlg::OnMotion, this);
    Bind(wxEVT_LEFT_UP, &CAdjAudioDlg::OnLeftUp, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { dragging_ = false; });
    Bind(wxEVT_MOVE, &CAdjAudioDlg::OnMove, this);
    Bind(wxEVT_CONTEXT_MENU, &CAdjAudioDlg::OnContextMenu, this);
    // The watcher's callback only posts work to the main loop, so it never touches the controls
    // from its own thread.
    if (watched_)
        watched_->Watch([this](int percent, bool muted) { PostSystemVolumeChange(percent, muted); });
}

CAdjAudioDlg::~CAdjAudioDlg()
{
    // The watch thread is joined here, so nothing is posted to a dead window.
    if (watched_)
        watched_->Watch({});
    if (HasCapture())
        ReleaseMouse();
    // Cleared only while it still names this dialog, so a pointer to any other dialog is left as
    // it is.
    if (backReference_ && *backReference_ == this)
        *backReference_ = nullptr;
}

void CAdjAudioDlg::ShowModel()
{
    auto showSlider = [](wxSlider* slider, const VolumeModel::SliderState& state) {
        // Zero or negative setup values become 1, so each slider keeps a nonempty range and steps
        // of at least one; a range of 0 shows as 0..1.
        slider->SetRange(0, state.setup.range > 0 ? state.setup.range : 1);
        slider->SetValue(state.position);
        slider->SetLineSize(state.setup.lineSize > 0 ? state.setup.lineSize : 1);
        slider->SetPageSize(state.setup.pageSize > 0 ? state.setup.pageSize : 1);
        slider->SetTickFreq(state.setup.tickFrequency > 0 ? state.setup.tickFrequency : 1);
        slider->Enable(state.enabled);
        slider->Show(state.visible);
    };
    showSlider(player_, model_.SliderAt(VolumeModel::kPlayerSlider));
    showSlider(system_, model_.SliderAt(VolumeModel::kSystemSlider));
    // The column's "Max" and "Min" go with its slider.
    systemColumn_->ShowItems(model_.SliderAt(VolumeModel::kSystemSlider).visible);
    for (size_t i = 0; i < std::size(kLineColumns); ++i) {
        const VolumeModel::SliderState& state = model_.SliderAt(kLineColumns[i].slider);
        showSlider(lines_[i], state);
        lineColumns_[i]->ShowItems(state.visible);
    }
    firstLabel_->SetLabel(model_.FirstLabel());
    secondLabel_->SetLabel(model_.SecondLabel());
    secondLabel_->Show(model_.SliderAt(VolumeModel::kSystemSlider).visible);
    toggle_->Show(model_.ToggleVisible());
    toggle_->Enable(model_.ToggleVisible());
    toggle_->SetLabel(model_.ToggleText());
    properties_->Show(model_.Expanded());
    properties_->Enable(model_.Expanded());
    mute_->Enable(model_.MuteEnabled());
    mute_->Set3StateValue(static_cast<wxCheckBoxState>(model_.MuteState()));
    // Wide enough for its title besides the window's own buttons.
    const int titleWidth = GetTextExtent(GetTitle()).x + FromDIP(120);
    // The old minimum is cleared so that Fit can shrink the window after it collapses; a leftover
    // minimum would keep it at its expanded width.
    SetMinSize(wxDefaultSize);
    Layout();
    Fit();
    if (GetSize().x < titleWidth) {
        SetMinSize(wxSize(titleWidth, GetSize().y));
        SetSize(wxSize(titleWidth, GetSize().y));
    }
}

void CAdjAudioDlg::Toggle()
{
    model_.SetExpanded(!model_.Expanded());
    ShowModel();
}

void CAdjAudioDlg::OnSlider(wxScrollEvent& event)
{
    // Dispatch by control id: the player and system sliders directly, the line sliders through the
    // table.
    if (event.GetId() == kIdPlayerSlider)
        model_.SliderMoved(VolumeModel::kPlayerSlider, event.GetPosition());
    else if (event.GetId() == kIdSystemSlider)
        model_.SliderMoved(VolumeModel::kSystemSlider, event.GetPosition());
    for (const LineColumn& column : kLineColumns) {
        if (event.GetId() == column.sliderId)
            model_.SliderMoved(column.slider, event.GetPosition());
    }
}

void CAdjAudioDlg::OnMute(wxCommandEvent&)
{
    // Checked and undetermined both count as a mute click; the box then shows the model's state,
    // not the state wx cycled it to.
    model_.MuteClicked(mute_->Get3StateValue() != wxCHK_UNCHECKED);
    mute_->Set3StateValue(static_cast<wxCheckBoxState>(model_.MuteState()));
}

void CAdjAudioDlg::PostSystemVolumeChange(int percent, bool muted)
{
    // Window work belongs on the main loop.
    CallAfter([this, percent, muted] {
        model_.SystemVolumeChanged(percent, muted);
        system_->SetValue(model_.SliderAt(VolumeModel::kSystemSlider).position);
        mute_->Set3StateValue(static_cast<wxCheckBoxState>(model_.MuteState()));
    });
}

void CAdjAudioDlg::MixerChanged()
{
    // Only positions and mute are refreshed; the ranges, the system slider and visibility keep
    // their current state.
    model_.MixerChanged();
    player_->SetValue(model_.SliderAt(VolumeModel::kPlayerSlider).position);
    for (size_t i = 0; i < std::size(kLineColumns); ++i)
        lines_[i]->SetValue(model_.SliderAt(kLineColumns[i].slider).position);
    mute_->Set3StateValue(static_cast<wxCheckBoxState>(model_.MuteState()));
}

void CAdjAudioDlg::StartMixerProgram()
{
    if (mixerProgram_.empty()) {
        common::ShowMessage(kNoMixerProgramText, "Volume", common::kMbOk | common::kMbIconInformation, this);
        return;
    }
    // The pointers point into mixerProgram_'s strings, which outlive the call, and the list ends
    // with a null pointer.
    std::vector<const char*> argv;
    for (const std::string& argument : mixerProgram_)
        argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    // Started, not waited for: the mixer lives on its own.
    wxExecute(argv.data(), wxEXEC_ASYNC);
}

void CAdjAudioDlg::OnLeftDown(wxMouseEvent& event)
{
    // The body drags the window, as the caption would.
    dragOffset_ = ClientToScreen(event.GetPosition()) - GetPosition();
    dragging_ = true;
    // Captured so that motion and release still arrive here when the pointer leaves the window.
    CaptureMouse();
}

void CAdjAudioDlg::OnMotion(wxMouseEvent& event)
{
    if (dragging_ && event.Dragging())
        Move(ClientToScreen(event.GetPosition()) - dragOffset_);
}

void CAdjAudioDlg::OnLeftUp(wxMouseEvent&)
{
    // The drag ends even without capture, as after a lost capture.
    dragging_ = false;
    if (HasCapture())
        ReleaseMouse();
}

void CAdjAudioDlg::OnMove(wxMoveEvent& event)
{
    // The offset is measured from the parent window's corner and is the one the volume window
    // remembers.
    if (moved_ && GetParent())
        moved_(GetPosition() - GetParent()->GetPosition());
    event.Skip();
}

void CAdjAudioDlg::OnContextMenu(wxContextMenuEvent&)
{
    // The items a system menu would carry.
    wxMenu menu;
    menu.Append(kIdMenuAudioProperties, "Show &Audio Properties...");
    // Any other result, including the menu being dismissed, does nothing.
    if (GetPopupMenuSelectionFromUser(menu) == kIdMenuAudioProperties)
        StartMixerProgram();
}

} // namespace playback_ui
