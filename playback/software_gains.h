// The program's own volume lines: the player's master gain and the gains of
// the synthesizer, CD and wave sinks, each with a mute. The volume dialog
// sets them; the sinks read the factor for each block they play.
#pragma once

#include "playback/volume_model.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

namespace playback {

class SoftwareGains : public VolumeMixer {
public:
    static constexpr uint32_t kMaximum = 65535;

    SoftwareGains();

    // The factor (0 to 1) a sink of `line` multiplies its samples by: its own
    // gain times the master's, 0 when either is muted. Any thread.
    float Factor(VolumeLine line) const;
    // Factor of `line` as a sink's or the synthesizer's gain source; the
    // gains must outlive what holds it.
    std::function<float()> LineFactor(VolumeLine line) const
    {
        return [this, line] { return Factor(line); };
    }

    std::optional<VolumeControlRange> FindVolume(VolumeLine line) override;
    bool HasMute(VolumeLine line) override;
    std::optional<uint32_t> GetValue(VolumeLine line) override;
    void SetValue(VolumeLine line, uint32_t value) override;
    std::optional<bool> GetMute(VolumeLine line) override;
    void SetMute(VolumeLine line, bool muted) override;

private:
    std::array<std::atomic<uint32_t>, kVolumeLines> values_;
    std::array<std::atomic<bool>, kVolumeLines> muted_;
};

} // namespace playback
