// The main frame's MIDI playback devices: the "Set MIDI playback device"
// menu, the choice kept in the options, and the watch that counts the
// devices again when one comes or goes.
#pragma once

#include "app/device_menu.h"

#include <wx/event.h>
#include <wx/timer.h>

#include <memory>

class wxMenu;

namespace platform {
class MidiDeviceWatcher;
} // namespace platform

namespace app {

class AppOptions;
class CMainFrame;

class FrameDevices : public DeviceWatchHost {
public:
    FrameDevices(CMainFrame& frame, AppOptions& options);
    ~FrameDevices() override;

    // Puts the device submenu into the Play menu.
    void FillPlayMenu(wxMenu* play);
    // With the sound side: the devices are counted, listed and watched.
    void Start();
    // Before the frame's windows go: the choice is kept, the watch stops.
    void Shutdown();
    // A device command or its update; false for another command.
    bool OnCommand(int id);
    bool OnUpdate(wxUpdateUIEvent& event, int id);
    // The devices the watch counted last, the built-in synthesizer among
    // them; 0 before the start.
    int MidiOutCount() const;
    MidiDeviceCountWatch& Watch() { return *watch_; }
    wxMenu* Menu() const { return menu_; }

    // DeviceWatchHost
    int CountMidiOutDevices() override;
    void CloseMidiStream() override;
    void ReportNoMidiDevices() override;
    void RebuildMidiDeviceMenu() override;
    void StartTimer(int id, int milliseconds) override;
    void KillTimer(int id) override;

private:
    CMainFrame& frame_;
    AppOptions& options_;
    std::unique_ptr<MidiDeviceCountWatch> watch_;
    std::unique_ptr<platform::MidiDeviceWatcher> watcher_;
    wxTimer timer_;
    wxMenu* menu_ = nullptr;
    bool shutDown_ = false;
};

} // namespace app
