// The MIDI playback device menu and the watch on the number of devices:
// "&System Default" (the built-in synthesizer) and one item per device, the
// choice kept as the "MIDIDeviceIndex" option (0 the default, n device n - 1).
#pragma once

#include "app/commands/frame_ids.h"
#include "app/menu_model.h"

#include <string>
#include <vector>

namespace app {

inline constexpr int kMaxMidiDeviceItems = kCmdMidiDeviceLast - kCmdMidiDeviceFirst + 1;
inline constexpr int kTimerDeviceChange = 1541;
inline constexpr int kDeviceChangeDelayMs = 5000;
inline constexpr int kMidiDefaultDevice = -1;

inline bool IsMidiDeviceCommand(int id)
{
    return id >= kCmdMidiDeviceDefault && id <= kCmdMidiDeviceLast;
}

struct MidiDeviceMenu {
    MenuModel menu;
    int deviceIndex = 0;       // the option, 0 when it named no device
    bool changeDevice = false; // the stream must select `device`
    int device = kMidiDefaultDevice;
};

// The menu for the device names (the first 32 get items), the option and the
// stream's device.
MidiDeviceMenu BuildMidiDeviceMenu(const std::vector<std::string>& names, int deviceIndex, int streamDevice);
// The stream device a menu command chooses; the default for a device that is gone.
int DeviceForCommand(int command, int deviceCount);
// The command whose item is checked for the stream's device.
int CommandForDevice(int device);
// The status-bar prompt of a device item (every device id has one).
std::string MidiDevicePrompt(int command);

// What the count watch needs of the frame.
class DeviceWatchHost {
public:
    virtual ~DeviceWatchHost() = default;
    virtual int CountMidiOutDevices() = 0;
    virtual void CloseMidiStream() = 0;
    virtual void ReportNoMidiDevices() = 0;
    virtual void RebuildMidiDeviceMenu() = 0;
    // A running timer of the same id starts again.
    virtual void StartTimer(int id, int milliseconds) = 0;
    virtual void KillTimer(int id) = 0;
};

// Device arrivals and removals settle for 5 seconds before the devices are
// counted again.
class MidiDeviceCountWatch {
public:
    MidiDeviceCountWatch(DeviceWatchHost& host, int count) : host_(host), count_(count) {}
    void OnDevicesChanged();
    // True when the timer was the watch's own.
    bool OnTimer(int id);
    int Count() const { return count_; }

private:
    DeviceWatchHost& host_;
    int count_;
};

} // namespace app
