// What the tuner window needs of the MIDI playback controller: the loudness
// of the repeating tone, the next string, and the notice that it closed.
#pragma once

#include <algorithm>

namespace playback {

class TunerControl {
public:
    virtual ~TunerControl() = default;
    virtual int TunerVelocity() const = 0;
    // The repetition in progress takes the new loudness as well.
    virtual void SetTunerVelocity(int velocity) = 0;
    // The string now sounding, counted from the lowest string up.
    virtual int NextString() = 0;
    virtual void TunerClosed() = 0;
};

// The loudness slider never reaches silence.
inline constexpr int kMinTunerVelocity = 1;
inline constexpr int kMaxTunerVelocity = 127;
inline constexpr int kTunerVelocityTicks = 16;
inline int TunerSliderPosition(int velocity)
{
    return std::clamp(velocity, kMinTunerVelocity, kMaxTunerVelocity);
}

} // namespace playback
