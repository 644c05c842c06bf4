// The MIDI playback device menu and the device-count watch.
#include "app/device_menu.h"

#include "platform/resources.h"

namespace app {

MidiDeviceMenu BuildMidiDeviceMenu(const std::vector<std::string>& names, int deviceIndex, int streamDevice)
{
    MidiDeviceMenu result;
    const int count = static_cast<int>(names.size());
    // An option outside 0..count falls back to the default. The device is the option minus one, so
    // 0 gives kMidiDefaultDevice, and the stream is told to switch only when that differs from its
    // own device. Example: option 2 with the stream on device 1 needs no change.
    result.deviceIndex = deviceIndex > count || deviceIndex < 0 ? 0 : deviceIndex;
    if (result.deviceIndex - 1 != streamDevice) {
        result.changeDevice = true;
        result.device = result.deviceIndex - 1;
    }
    result.menu.Append(kCmdMidiDeviceDefault, "&System Default", "Play through the built-in synthesizer");
    for (int n = 0; n < count && n < kMaxMidiDeviceItems; ++n)
        result.menu.Append(kCmdMidiDeviceFirst + n, names[n], MidiDevicePrompt(kCmdMidiDeviceFirst + n));
    return result;
}

int DeviceForCommand(int command, int deviceCount)
{
    const int device = command - kCmdMidiDeviceFirst;
    if (device < 0 || device >= deviceCount || device >= kMaxMidiDeviceItems)
        return kMidiDefaultDevice;
    return device;
}

int CommandForDevice(int device)
{
    if (device < 0 || device >= kMaxMidiDeviceItems)
        return kCmdMidiDeviceDefault;
    return kCmdMidiDeviceFirst + device;
}

std::string MidiDevicePrompt(int command)
{
    if (command < kCmdMidiDeviceFirst || command > kCmdMidiDeviceLast)
        return {};
    const char* text = platform::ResourceString(platform::kIdsSelectMidiDevicePrompt);
    return text ? text : "";
}

void MidiDeviceCountWatch::OnDevicesChanged()
{
    // Every arrival or removal restarts the same timer, so a burst of changes leads to one count 5
    // seconds after the last.
    host_.StartTimer(kTimerDeviceChange, kDeviceChangeDelayMs);
}

bool MidiDeviceCountWatch::OnTimer(int id)
{
    if (id != kTimerDeviceChange)
        return false;
    // Killed first so the count runs once per wait rather than every 5 seconds.
    host_.KillTimer(kTimerDeviceChange);
    const int count = host_.CountMidiOutDevices();
    if (count == count_)
        return true;
    // A drop to zero closes the open stream before the user is told; the count is stored only
    // after the menu is rebuilt.
    if (count_ > 0 && count == 0)
        host_.CloseMidiStream();
    if (count == 0)
        host_.ReportNoMidiDevices();
    host_.RebuildMidiDeviceMenu();
    count_ = count;
    return true;
}

} // namespace app
