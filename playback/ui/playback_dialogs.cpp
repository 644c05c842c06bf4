// The main frame's ways into the playback dialogs.
#include "playback/ui/playback_dialogs.h"

#include "common/ui/window_placement_ui.h"
#include "playback/alsa_system_volume.h"
#include "playback/cdaudio_drive_source.h"
#include "playback/software_gains.h"
#include "playback/ui/audio_file_dialog.h"
#include "playback/ui/cd_dialogs.h"
#include "playback/ui/volume_dialog.h"
#include "platform/audio/master_volume.h"

#include <wx/utils.h>

#include <cstdlib>

using playback::AlsaSystemVolume;
using playback::AudioFileChooser;
using playback::CdAudioDriveSource;
using playback::CdTitleFile;
using playback::SoftwareGains;
using platform::gfx::Point;

namespace playback_ui {

// Builds the drive source from the title file, lets the dialog watch for discs being put in or
// taken out, and runs it modally; anything but OK returns false and leaves `choice` untouched.
bool ChooseCdTrack(wxWindow* parent, uint32_t wantedLength, std::vector<std::string> performances,
                   CdTrackChoice* choice)
{
    // Declared before the dialog, so the drive source is destroyed after it when the function
    // returns.
    CdAudioDriveSource drives(CdTitleFile());
    CInsertCDDlg dialog(parent, drives, wantedLength, std::move(performances));
    dialog.WatchDiscs();
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // A null `choice` is allowed: the caller then learns only that a track was chosen, not which
    // one.
    if (choice) {
        choice->driveEntry = dialog.DriveEntry();
        choice->drive = dialog.Chooser().ResultDrive();
        choice->track = dialog.Track();
        choice->performance = dialog.Performance();
    }
    return true;
}

VolumeWindow::VolumeWindow(wxWindow* frame, SoftwareGains& gains, Point offset,
                           std::function<void(Point)> offsetChanged)
    : frame_(frame), gains_(gains), offset_(offset), offsetChanged_(std::move(offsetChanged))
{
    if (frame_)
        frame_->Bind(wxEVT_MOVE, &VolumeWindow::OnFrameMoved, this);
}

VolumeWindow::~VolumeWindow()
{
    if (frame_)
        frame_->Unbind(wxEVT_MOVE, &VolumeWindow::OnFrameMoved, this);
    // The dialog's offset is read relative to the frame's top-left, or to the screen origin
    // without a frame, and reported before the dialog goes.
    if (dialog_) {
        // The frame closes with the dialog open: its offset is the one kept.
        const wxPoint at = dialog_->GetPosition() - (frame_ ? frame_->GetPosition() : wxPoint());
        OffsetMoved({at.x, at.y});
        // Gone now, not later: it uses the system volume and the back-reference held here.
        delete dialog_;
    }
}

void VolumeWindow::Toggle()
{
    if (dialog_) {
        // Destroy is deferred by wx, so dialog_ stays set, and IsOpen stays true, until the
        // dialog's destructor runs and nulls it through &dialog_.
        dialog_->Destroy();   // clears dialog_ through the back-reference
        return;
    }
    // The master and system volumes are made on the first opening only and kept for later ones.
    if (!master_) {
        master_ = std::make_unique<platform::MasterVolume>();
        system_ = std::make_unique<AlsaSystemVolume>(*master_);
    }
    // An unset PATH becomes an empty search list, so FindMixerProgram finds nothing and the
    // dialog's Audio Properties shows its message instead.
    const char* path = std::getenv("PATH");
    dialog_ = new CAdjAudioDlg(
        frame_, gains_, *system_, [this](wxPoint at) { OffsetMoved({at.x, at.y}); }, &dialog_,
        FindMixerProgram(path ? path : ""), master_.get());
    Place();
    dialog_->Show();
    dialog_->SetFocus();
}

void VolumeWindow::FollowFrame()
{
    if (!dialog_ || !frame_)
        return;
    const wxPoint at = dialog_->GetPosition() - frame_->GetPosition();
    // Only a frame move that changed the relative position re-places the dialog. For example, a
    // frame moving 10 pixels right makes at.x 10 less than offset_.x, so the dialog follows it.
    if (at.x != offset_.x || at.y != offset_.y)
        Place();
}

void VolumeWindow::OnFrameMoved(wxMoveEvent& event)
{
    FollowFrame();
    event.Skip();
}

void VolumeWindow::Place()
{
    const wxPoint origin = frame_ ? frame_->GetPosition() : wxPoint();
    const wxSize size = dialog_->GetSize();
    // The wanted rectangle at offset_ from the frame. For example, origin (100,50), offset (20,30)
    // and size 200x150 give (120,80)-(320,230).
    platform::gfx::Rect rect{origin.x + offset_.x, origin.y + offset_.y, origin.x + offset_.x + size.x,
                             origin.y + offset_.y + size.y};
    common::FitRectToScreen(rect, true);
    // Moving the dialog fires its move handler, which reports its new offset, so an offset shifted
    // by fitting becomes the remembered one.
    dialog_->Move(rect.left, rect.top);
}

void VolumeWindow::OffsetMoved(Point offset)
{
    // Every offset is stored first and then passed to the owner, who saves it.
    offset_ = offset;
    if (offsetChanged_)
        offsetChanged_(offset_);
}

std::unique_ptr<AudioFileChooser> MakeAudioFileChooser(wxWindow* owner)
{
    return std::make_unique<WxAudioFileChooser>(owner);
}

} // namespace playback_ui
