// The volume dialog's system line over ALSA's "Master" element.
#pragma once

#include "platform/audio/master_volume.h"
#include "playback/volume_model.h"

namespace playback {

// Forwards each call unchanged to the master volume it was given.
class AlsaSystemVolume : public SystemVolume {
public:
    explicit AlsaSystemVolume(platform::MasterVolume& master) : master_(master) {}
    bool Available() override { return master_.Available(); }
    std::optional<int> Percent() override { return master_.Percent(); }
    void SetPercent(int percent) override { master_.SetPercent(percent); }
    std::optional<bool> Muted() override { return master_.Muted(); }
    void SetMuted(bool muted) override { master_.SetMuted(muted); }

private:
    // Held by reference, so the master volume must outlive this object.
    platform::MasterVolume& master_;
};

} // namespace playback
