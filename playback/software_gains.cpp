// The program's own volume lines.
#include "playback/software_gains.h"

#include <algorithm>

namespace playback {

namespace {

size_t Index(VolumeLine line)
{
    return static_cast<size_t>(line);
}

} // namespace

SoftwareGains::SoftwareGains()
{
    // Each atomic is set explicitly: every line starts at full gain and unmuted.
    for (auto& value : values_)
        value = kMaximum;
    for (auto& muted : muted_)
        muted = false;
}

float SoftwareGains::Factor(VolumeLine line) const
{
    auto single = [this](VolumeLine which) {
        // A muted line gives 0 whatever its value.
        return muted_[Index(which)] ? 0.0f : float(values_[Index(which)]) / float(kMaximum);
    };
    // The master line uses only its own gain, not squared. Any other line is also scaled by the
    // master, so a CD line at 32767 with the master at 65535 gives about 0.5, and a muted master
    // silences every line.
    return line == VolumeLine::Master ? single(line) : single(line) * single(VolumeLine::Master);
}

std::optional<VolumeControlRange> SoftwareGains::FindVolume(VolumeLine)
{
    return VolumeControlRange{0, kMaximum, 0};
}

bool SoftwareGains::HasMute(VolumeLine)
{
    return true;
}

std::optional<uint32_t> SoftwareGains::GetValue(VolumeLine line)
{
    return values_[Index(line)].load();
}

void SoftwareGains::SetValue(VolumeLine line, uint32_t value)
{
    // Values above kMaximum are clamped, so 70000 is stored as 65535.
    values_[Index(line)] = std::min(value, kMaximum);
}

std::optional<bool> SoftwareGains::GetMute(VolumeLine line)
{
    return muted_[Index(line)].load();
}

void SoftwareGains::SetMute(VolumeLine line, bool muted)
{
    muted_[Index(line)] = muted;
}

} // namespace playback
