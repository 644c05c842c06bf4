// The main frame's MIDI playback devices: their menu, the choice and the watch.
#include "app/ui/frame_devices.h"

#include "app/commands/frame_ids.h"
#include "app/options/app_options.h"
#include "app/playback_item_rules.h"
#include "app/playback_session.h"
#include "app/ui/frame_playback.h"
#include "app/ui/main_frame.h"
#include "common/prompt.h"
#include "platform/midi/device_watcher.h"
#include "platform/resources.h"

#include <wx/menu.h>

namespace app {

FrameDevices::FrameDevices(CMainFrame& frame, AppOptions& options) : frame_(frame), options_(options)
{
    // Timer ticks are forwarded only once Start has made the watch; earlier ticks do nothing.
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        if (watch_)
            watch_->OnTimer(kTimerDeviceChange);
    });
}

FrameDevices::~FrameDevices()
{
    Shutdown();
}

void FrameDevices::FillPlayMenu(wxMenu* play)
{
    // Left empty here; RebuildMidiDeviceMenu fills it once Start runs. After the append, the Play
    // menu owns it.
    menu_ = new wxMenu;
    play->AppendSubMenu(menu_, "Set MIDI playback &device");
}

void FrameDevices::Start()
{
    // The devices are counted before the menu is built. The watcher's notice is deferred to the
    // frame's event loop, and it does nothing once Shutdown has run.
    watch_ = std::make_unique<MidiDeviceCountWatch>(*this, CountMidiOutDevices());
    RebuildMidiDeviceMenu();
    watcher_ = std::make_unique<platform::MidiDeviceWatcher>([this] {
        frame_.CallAfter([this] {
            if (watch_ && !shutDown_)
                watch_->OnDevicesChanged();
        });
    });
}

void FrameDevices::Shutdown()
{
    // Runs once; the destructor calls it again harmlessly.
    if (shutDown_)
        return;
    shutDown_ = true;
    options_.SaveMidiDeviceIndex();
    timer_.Stop();
    watcher_.reset();
}

bool FrameDevices::OnCommand(int id)
{
    if (!IsMidiDeviceCommand(id))
        return false;
    playback::CMidiStream& stream = frame_.EnsureSession().Stream();
    // The device and its options index come from the command id and the current number of device
    // names.
    const MidiDeviceChoice choice = ChooseMidiDeviceFor(id, static_cast<int>(stream.GetMidiOutDeviceNames().size()));
    stream.SetDevice(choice.device);
    options_.midiDeviceIndex = choice.deviceIndex;
    // Kept at once: a session that ends without closing the frame keeps the choice too.
    options_.SaveMidiDeviceIndex();
    return true;
}

bool FrameDevices::OnUpdate(wxUpdateUIEvent& event, int id)
{
    if (!IsMidiDeviceCommand(id))
        return false;
    // Without a session, the default device is assumed rather than starting a session just for a
    // menu update.
    const int device = frame_.Session() ? frame_.Session()->Stream().GetDevice() : kMidiDefaultDevice;
    const PlayItemState state = MidiDeviceItemState(id, device, frame_.GetPlayState() == kShowPlaying, MidiOutCount());
    event.Enable(state.enabled);
    event.Check(state.checked);
    return true;
}

int FrameDevices::MidiOutCount() const
{
    return watch_ ? watch_->Count() : 0;
}

int FrameDevices::CountMidiOutDevices()
{
    platform::SystemMidiOutDevices& devices = frame_.EnsureSession().Devices();
    devices.Refresh();
    // The built-in synthesizer is always there besides the system's ports.
    return devices.Count() + 1;
}

void FrameDevices::RebuildMidiDeviceMenu()
{
    playback::CMidiStream& stream = frame_.EnsureSession().Stream();
    // The builder may correct the saved index, such as when that device is gone. The stream
    // switches device only when the builder asks for it.
    const MidiDeviceMenu rebuilt
        = BuildMidiDeviceMenu(stream.GetMidiOutDeviceNames(), options_.midiDeviceIndex, stream.GetDevice());
    options_.midiDeviceIndex = rebuilt.deviceIndex;
    if (rebuilt.changeDevice)
        stream.SetDevice(rebuilt.device);
    MenuModel menu = rebuilt.menu;
    // Every item is made checkable so that OnUpdate can tick the current device.
    for (MenuItemModel& item : menu.Items())
        item.checkable = true;
    ApplyMenuModel(menu, menu_);
}

void FrameDevices::CloseMidiStream()
{
    frame_.EnsureSession().Stream().Close();
}

void FrameDevices::ReportNoMidiDevices()
{
    common::ShowMessage(platform::ResourceText(platform::kIdsNoMidiDevices),
        platform::ResourceText(platform::kIdsAppTitle), common::kMbOk | common::kMbIconWarning, &frame_);
}

void FrameDevices::StartTimer(int id, int milliseconds)
{
    // Only the device-change timer exists here; any other id is ignored, and so is its stop in
    // KillTimer.
    if (id == kTimerDeviceChange)
        timer_.Start(milliseconds, wxTIMER_CONTINUOUS);
}

void FrameDevices::KillTimer(int id)
{
    if (id == kTimerDeviceChange)
        timer_.Stop();
}

} // namespace app
