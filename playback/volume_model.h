// The volume dialog without its window: which lines it binds to which
// slider, the slider arithmetic (the top of a slider is the loudest), the
// folded mute check box, the collapsed and expanded layouts, and changes of
// the system volume made elsewhere.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace playback {

enum class VolumeLine { Master = 0, Synthesizer = 1, CompactDisc = 2, Wave = 3 };
inline constexpr int kVolumeLines = 4;

struct VolumeControlRange {
    uint32_t minimum = 0;
    uint32_t maximum = 1;
    uint32_t steps = 0;     // 0: the control gives no step count
};

// The program's own mixer: the player's master gain and the software gains
// of the synthesizer, CD and wave sinks.
class VolumeMixer {
public:
    virtual ~VolumeMixer() = default;
    virtual std::optional<VolumeControlRange> FindVolume(VolumeLine line) = 0;
    virtual bool HasMute(VolumeLine line) = 0;
    virtual std::optional<uint32_t> GetValue(VolumeLine line) = 0;
    virtual void SetValue(VolumeLine line, uint32_t value) = 0;
    virtual std::optional<bool> GetMute(VolumeLine line) = 0;
    virtual void SetMute(VolumeLine line, bool muted) = 0;
};

// The system's output volume in percent and its mute.
class SystemVolume {
public:
    virtual ~SystemVolume() = default;
    virtual bool Available() = 0;
    virtual std::optional<int> Percent() = 0;
    virtual void SetPercent(int percent) = 0;
    virtual std::optional<bool> Muted() = 0;
    virtual void SetMuted(bool muted) = 0;
};

struct SliderSetup {
    int range = 1;           // positions 0..range
    uint32_t step = 1;       // value per position
    int lineSize = 0;
    int pageSize = 0;
    int tickFrequency = 1;
};

// A slider for control bounds: wide ranges are scaled down to fit a slider.
SliderSetup SetupSlider(uint32_t minimum, uint32_t maximum, uint32_t step);
inline int SliderPosition(uint32_t maximum, uint32_t step, uint32_t value)
{
    return step == 0 || value > maximum ? 0 : static_cast<int>((maximum - value) / step);
}
inline uint32_t SliderValue(uint32_t maximum, uint32_t step, int position)
{
    uint64_t down = uint64_t(position < 0 ? 0 : position) * step;
    return down >= maximum ? 0 : static_cast<uint32_t>(maximum - down);
}

// The mute check box: 2 (indeterminate) when a source line is muted, 1 when
// only the master is, else 0.
int MuteCheckState(bool masterMuted, bool synthesizerMuted, bool cdMuted, bool waveMuted);

class VolumeModel {
public:
    // The player's master gain, the machine's output volume, then the
    // program's own synthesizer, CD and wave lines.
    enum Slider { kPlayerSlider = 0, kSystemSlider = 1, kSynthesizerSlider = 2, kCdSlider = 3, kWaveSlider = 4 };
    static constexpr int kSliders = 5;
    struct SliderState {
        bool enabled = false;
        bool visible = false;
        SliderSetup setup;
        uint32_t maximum = 0;
        int position = 1;
    };

    VolumeModel(VolumeMixer& mixer, SystemVolume& system);

    // Binds the sliders and chooses the opening layout.
    void Open();

    const SliderState& SliderAt(int slider) const { return sliders_[slider]; }
    // Labels of the first two columns.
    std::string FirstLabel() const { return systemAvailable_ ? "Player" : "&Master"; }
    std::string SecondLabel() const { return "&Master"; }
    // There is something to expand to: the machine's volume or a line.
    bool ToggleVisible() const;
    bool Expanded() const { return expanded_; }
    void SetExpanded(bool expanded);
    std::string ToggleText() const { return expanded_ ? "<<" : ">>"; }

    // The user moved a slider.
    void SliderMoved(int slider, int position);

    // Mute check box: state (0, 1, 2) and enabled.
    int MuteState() const { return muteState_; }
    bool MuteEnabled() const { return muteEnabled_; }
    void MuteClicked(bool nowTicked);

    // Changes made elsewhere: the slider and check box follow. A change of
    // the system volume that the dialog made itself is not echoed.
    void SystemVolumeChanged(int percent, bool muted);
    void MixerChanged();

private:
    void UpdateMuteCheck();
    std::optional<bool> LineMuted(VolumeLine line);
    std::optional<bool> SourceLineMuted(VolumeLine line);
    void ReadLine(int slider);

    VolumeMixer& mixer_;
    SystemVolume& system_;
    bool systemAvailable_ = false;
    bool masterFound_ = false;
    bool masterMute_ = false;
    bool lineMute_[kVolumeLines] = {};
    bool expanded_ = false;
    bool muteEnabled_ = false;
    int muteState_ = 0;
    std::optional<int> lastSetPercent_;
    SliderState sliders_[kSliders];
};

} // namespace playback
