// Recording fakes behind the playback dialogs: a controller that keeps an
// instrument table and records test tones and tuner calls, CD drives given
// as data, and a mixer and system volume held in memory.
#pragma once

#include "playback/cd_track_chooser.h"
#include "playback/instrument_list_model.h"
#include "playback/tuner_control.h"
#include "playback/volume_model.h"

#include <map>
#include <string>
#include <vector>

namespace testing_support {

// Keeps one Part per part index and logs each call as a word line ("set P N", "play N", "end") in
// `calls`, so a test can check both the resulting table and the order of requests. An out-of-range
// part index throws std::out_of_range from at().
class RecordingInstrumentController : public playback::InstrumentController {
public:
    // The controller changes `current` only through SetInstrument; it never writes `original`.
    struct Part {
        int current;
        int original;
    };
    explicit RecordingInstrumentController(std::vector<Part> parts) : parts(std::move(parts)) {}

    void GetInstrument(int part, int* current, int* original) const override
    {
        *current = parts.at(part).current;
        *original = parts.at(part).original;
    }
    void SetInstrument(int part, int program) override
    {
        // The table is updated before the call is logged, so a later GetInstrument for this part
        // returns the new program.
        parts.at(part).current = program;
        calls.push_back("set " + std::to_string(part) + " " + std::to_string(program));
    }
    void PlayTestTone(int note) override { calls.push_back("play " + std::to_string(note)); }
    void EndPreview() override { calls.push_back("end"); }

    std::vector<Part> parts;
    std::vector<std::string> calls;
};

// Holds the tuner velocity in memory, starting at 64, and counts closings.
class RecordingTuner : public playback::TunerControl {
public:
    explicit RecordingTuner(int strings = 6) : strings_(strings) {}
    int TunerVelocity() const override { return velocity; }
    void SetTunerVelocity(int value) override { velocity = value; }
    int NextString() override
    {
        // Walks the strings downward and wraps. With 6 strings, `current_` starts at 0, so calls
        // return 6, 5, 4, 3, 2, 1 and then 6 again. The `<= 1` test covers both the first call and
        // the wrap.
        current_ = current_ <= 1 ? strings_ : current_ - 1;
        return current_;
    }
    // Counts every close, so a test can check that the tuner was closed exactly once.
    void TunerClosed() override { ++closed; }

    int velocity = 64;
    int closed = 0;

private:
    int strings_;
    int current_ = 0;
};

// Drives as data, listed in the order of their names: a drive with no disc
// has no tracks and an empty label.
class FakeCdDrives : public playback::CdDriveSource {
public:
    // With no disc, `tracks` is left empty and `label` is empty. `identity` is the key looked up
    // in `titles`.
    struct Drive {
        std::optional<std::string> label;
        std::optional<std::vector<playback::CdTrackLength>> tracks;
        uint32_t identity = 0;
    };
    std::map<std::string, Drive> drives;
    std::map<uint32_t, std::vector<std::string>> titles;

    // std::map iterates in key order, so the names come back sorted.
    std::vector<std::string> CdDrives() override
    {
        std::vector<std::string> names;
        for (const auto& [name, drive] : drives)
            names.push_back(name);
        return names;
    }
    // An unknown drive name throws std::out_of_range, as in TrackLengths and MediaIdentity.
    std::optional<std::string> VolumeLabel(const std::string& drive) override { return drives.at(drive).label; }
    std::optional<std::vector<playback::CdTrackLength>> TrackLengths(const std::string& drive) override
    {
        return drives.at(drive).tracks;
    }
    uint32_t MediaIdentity(const std::string& drive) override { return drives.at(drive).identity; }
    // Only the identity is used; the int argument is ignored. An unknown identity gives an empty
    // list.
    std::vector<std::string> TrackTitles(uint32_t identity, int) override
    {
        auto found = titles.find(identity);
        return found == titles.end() ? std::vector<std::string>() : found->second;
    }
};

// Only VolumeLine::Master reports a range, a value or a mute. Every other line gives nullopt or
// false.
class FakeMixer : public playback::VolumeMixer {
public:
    // Setting `master` to nullopt makes the Master line disappear too: FindVolume and GetValue
    // then return nullopt.
    std::optional<playback::VolumeControlRange> master = playback::VolumeControlRange{0, 65535, 0};
    uint32_t value = 65535;
    bool hasMute = true;
    bool muted = false;
    std::vector<std::string> calls;

    std::optional<playback::VolumeControlRange> FindVolume(playback::VolumeLine line) override
    {
        return line == playback::VolumeLine::Master ? master : std::nullopt;
    }
    bool HasMute(playback::VolumeLine line) override { return line == playback::VolumeLine::Master && hasMute; }
    std::optional<uint32_t> GetValue(playback::VolumeLine line) override
    {
        return line == playback::VolumeLine::Master && master ? std::optional<uint32_t>(value) : std::nullopt;
    }
    // Stores and logs the value whatever line is named.
    void SetValue(playback::VolumeLine, uint32_t newValue) override
    {
        value = newValue;
        calls.push_back("value " + std::to_string(newValue));
    }
    // Gives nullopt unless the line is Master and `hasMute` is set.
    std::optional<bool> GetMute(playback::VolumeLine line) override
    {
        return line == playback::VolumeLine::Master && hasMute ? std::optional<bool>(muted) : std::nullopt;
    }
    void SetMute(playback::VolumeLine, bool newMuted) override
    {
        muted = newMuted;
        calls.push_back(newMuted ? "mute" : "unmute");
    }
};

// When `available` is false, Percent and Muted give nullopt, but the setters still store and log.
class FakeSystemVolume : public playback::SystemVolume {
public:
    bool available = true;
    int percent = 60;
    bool muted = false;
    std::vector<std::string> calls;

    bool Available() override { return available; }
    std::optional<int> Percent() override { return available ? std::optional<int>(percent) : std::nullopt; }
    void SetPercent(int value) override
    {
        percent = value;
        calls.push_back("percent " + std::to_string(value));
    }
    std::optional<bool> Muted() override { return available ? std::optional<bool>(muted) : std::nullopt; }
    void SetMuted(bool value) override
    {
        muted = value;
        calls.push_back(value ? "mute" : "unmute");
    }
};

} // namespace testing_support
