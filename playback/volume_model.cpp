// The volume dialog without its window.
#include "playback/volume_model.h"

#include <cmath>

namespace playback {

namespace {

// The system slider runs in percent, one position per percent, so 0..100 maps to positions 100..0.
constexpr uint32_t kSystemMaximum = 100;
// A system volume below this percent when the dialog opens makes it open expanded.
constexpr int kExpandBelowPercent = 25;

// The program's own line behind each line slider.
VolumeLine LineOf(int slider)
{
    // Any index other than the synthesizer or CD slider falls through to Wave; every caller here
    // passes only line sliders (2..4).
    switch (slider) {
    case VolumeModel::kSynthesizerSlider:
        return VolumeLine::Synthesizer;
    case VolumeModel::kCdSlider:
        return VolumeLine::CompactDisc;
    default:
        return VolumeLine::Wave;
    }
}

bool IsLineSlider(int slider)
{
    return slider >= VolumeModel::kSynthesizerSlider && slider < VolumeModel::kSliders;
}

uint32_t ControlStep(const VolumeControlRange& range)
{
    // Value per slider position: the span divided by the control's step count, or by 16 when the
    // control gives none. For 0..65535 with no count that is 65535 / 16 = 4095. A span smaller
    // than the step count divides to 0, which SetupSlider turns into 1.
    return range.steps != 0 ? (range.maximum - range.minimum) / range.steps : (range.maximum - range.minimum) / 16;
}

} // namespace

SliderSetup SetupSlider(uint32_t minimum, uint32_t maximum, uint32_t step)
{
    SliderSetup setup;
    // Equal or inverted bounds give a range of 0 rather than wrapping around.
    uint32_t range = maximum > minimum ? maximum - minimum : 0;
    setup.step = step == 0 ? 1 : step;
    // Wide spans override the given step so the slider keeps a few hundred positions. For 0..65535
    // the step becomes 256 and the range 255, giving lineSize 7, pageSize 25 and a tick every 15.
    if (range > 65000) {
        setup.step = 256;
        range /= 256;
    } else if (range > 32000) {
        setup.step = 128;
        range /= 128;
    }
    setup.range = static_cast<int>(range);
    setup.lineSize = setup.range / 32;
    setup.pageSize = setup.range / 10;
    // Ranges of 15 or less get ticks only at the two ends.
    setup.tickFrequency = setup.range > 15 ? setup.range / 16 : setup.range;
    return setup;
}

int MuteCheckState(bool masterMuted, bool synthesizerMuted, bool cdMuted, bool waveMuted)
{
    // A muted source line outranks the master, so the box shows 2 even when the master is muted
    // too.
    if (synthesizerMuted || cdMuted || waveMuted)
        return 2;
    return masterMuted ? 1 : 0;
}

VolumeModel::VolumeModel(VolumeMixer& mixer, SystemVolume& system) : mixer_(mixer), system_(system) {}

void VolumeModel::Open()
{
    // Availability and layout are re-read on every Open, so a reopened dialog reflects the current
    // system.
    systemAvailable_ = system_.Available();
    expanded_ = false;

    SliderState& player = sliders_[kPlayerSlider];
    player = {};
    player.visible = true;
    if (std::optional<VolumeControlRange> range = mixer_.FindVolume(VolumeLine::Master)) {
        uint32_t step = range->steps != 0 ? (range->maximum - range->minimum) / range->steps
                                          : (range->maximum - range->minimum) / 16;
        player.setup = SetupSlider(range->minimum, range->maximum, step);
        player.maximum = range->maximum;
        player.enabled = true;
        std::optional<uint32_t> value = mixer_.GetValue(VolumeLine::Master);
        // Positions count down from the maximum, so the top is loudest. For maximum 65535, step
        // 256 and value 32768: (65535 - 32768) / 256 = 127. An unreadable value leaves the slider
        // at position 1.
        player.position = value ? SliderPosition(player.maximum, player.setup.step, *value) : 1;
        masterFound_ = true;
        masterMute_ = mixer_.HasMute(VolumeLine::Master);
    } else {
        // Without a master control the Player slider stays visible but disabled on a one-step
        // range, and the dialog opens expanded so the other columns show.
        player.setup = SetupSlider(0, 1, 1);
        masterFound_ = false;
        masterMute_ = false;
        expanded_ = true;
    }

    SliderState& system = sliders_[kSystemSlider];
    system = {};
    system.setup = SetupSlider(0, kSystemMaximum, 1);
    system.maximum = kSystemMaximum;
    system.enabled = systemAvailable_;
    std::optional<int> percent = systemAvailable_ ? system_.Percent() : std::nullopt;
    // A system volume of 30 percent puts the slider at position 70.
    system.position = percent ? SliderPosition(kSystemMaximum, 1, static_cast<uint32_t>(*percent)) : 1;
    if (percent && *percent < kExpandBelowPercent)
        expanded_ = true;

    for (int slider = kSynthesizerSlider; slider < kSliders; ++slider) {
        SliderState& state = sliders_[slider];
        state = {};
        const VolumeLine line = LineOf(slider);
        lineMute_[static_cast<int>(line)] = false;
        std::optional<VolumeControlRange> range = mixer_.FindVolume(line);
        // A line without a volume control keeps a disabled placeholder slider and no mute.
        if (!range) {
            state.setup = SetupSlider(0, 1, 1);
            continue;
        }
        state.setup = SetupSlider(range->minimum, range->maximum, ControlStep(*range));
        state.maximum = range->maximum;
        state.enabled = true;
        lineMute_[static_cast<int>(line)] = mixer_.HasMute(line);
        ReadLine(slider);
        // A quiet synthesizer is shown at once.
        const std::optional<uint32_t> value = mixer_.GetValue(line);
        // The synthesizer is "quiet" below a quarter of its span. For 0..100 that means any value
        // under 25.
        if (slider == kSynthesizerSlider && value &&
            *value < range->minimum + (range->maximum - range->minimum) / 4)
            expanded_ = true;
    }

    // This can turn expanded_ back to false when there is nothing beside the first column, and it
    // sets every column's visibility.
    SetExpanded(expanded_);
    UpdateMuteCheck();
}

bool VolumeModel::ToggleVisible() const
{
    if (systemAvailable_)
        return true;
    for (int slider = kSynthesizerSlider; slider < kSliders; ++slider) {
        if (sliders_[slider].enabled)
            return true;
    }
    return false;
}

void VolumeModel::SetExpanded(bool expanded)
{
    // Without anything beside the first column there is nothing to expand to.
    expanded_ = expanded && ToggleVisible();
    sliders_[kSystemSlider].visible = expanded_ && systemAvailable_;
    for (int slider = kSynthesizerSlider; slider < kSliders; ++slider)
        sliders_[slider].visible = expanded_ && sliders_[slider].enabled;
}

void VolumeModel::ReadLine(int slider)
{
    SliderState& state = sliders_[slider];
    // A disabled slider keeps its position.
    if (!state.enabled)
        return;
    const std::optional<uint32_t> value = mixer_.GetValue(LineOf(slider));
    state.position = value ? SliderPosition(state.maximum, state.setup.step, *value) : 1;
}

void VolumeModel::SliderMoved(int slider, int position)
{
    // Out-of-range indices and disabled sliders are ignored.
    if (slider < 0 || slider >= kSliders || !sliders_[slider].enabled)
        return;
    SliderState& state = sliders_[slider];
    // The position is clamped to 0..range before it is turned back into a value, so the value
    // never exceeds the maximum.
    state.position = position < 0 ? 0 : position > state.setup.range ? state.setup.range : position;
    uint32_t value = SliderValue(state.maximum, state.setup.step, state.position);
    if (slider == kPlayerSlider) {
        mixer_.SetValue(VolumeLine::Master, value);
    } else if (IsLineSlider(slider)) {
        mixer_.SetValue(LineOf(slider), value);
    } else {
        // On the system slider, position 70 gives value 30. The value is remembered so that the
        // poll thread's report of this same 30 is dropped in SystemVolumeChanged.
        lastSetPercent_ = static_cast<int>(value);
        system_.SetPercent(static_cast<int>(value));
    }
}

std::optional<bool> VolumeModel::LineMuted(VolumeLine line)
{
    switch (line) {
    case VolumeLine::Master:
        // The master mute is read only when the control has one; otherwise nullopt, which callers
        // treat as unmuted.
        return masterMute_ ? mixer_.GetMute(VolumeLine::Master) : std::nullopt;
    case VolumeLine::Synthesizer:
        // For Synthesizer this reads the system's mute; the synthesizer line's own mute is read
        // through SourceLineMuted.
        return systemAvailable_ ? system_.Muted() : std::nullopt;
    default:
        return std::nullopt;   // the CD and wave columns are not part of this layout
    }
}

std::optional<bool> VolumeModel::SourceLineMuted(VolumeLine line)
{
    return lineMute_[static_cast<int>(line)] ? mixer_.GetMute(line) : std::nullopt;
}

void VolumeModel::UpdateMuteCheck()
{
    // The box is enabled when any mute can be reached: the master, the system, or any line with a
    // mute.
    muteEnabled_ = masterMute_ || systemAvailable_ || lineMute_[static_cast<int>(VolumeLine::Synthesizer)] ||
                   lineMute_[static_cast<int>(VolumeLine::CompactDisc)] || lineMute_[static_cast<int>(VolumeLine::Wave)];
    // The system mute and the synthesizer line's mute share the synthesizer argument, so either
    // one shows the box as 2.
    muteState_ = MuteCheckState(LineMuted(VolumeLine::Master).value_or(false),
                                LineMuted(VolumeLine::Synthesizer).value_or(false) ||
                                    SourceLineMuted(VolumeLine::Synthesizer).value_or(false),
                                SourceLineMuted(VolumeLine::CompactDisc).value_or(false),
                                SourceLineMuted(VolumeLine::Wave).value_or(false));
}

void VolumeModel::MuteClicked(bool nowTicked)
{
    // Ticking works in two stages: first the master alone, if it has a mute and is unmuted. Once
    // the master is muted or has no mute, ticking mutes the system and every line that has a mute.
    if (nowTicked) {
        std::optional<bool> master = LineMuted(VolumeLine::Master);
        if (master && !*master) {
            mixer_.SetMute(VolumeLine::Master, true);
        } else {
            if (systemAvailable_)
                system_.SetMuted(true);
            for (VolumeLine line : {VolumeLine::Synthesizer, VolumeLine::Wave, VolumeLine::CompactDisc}) {
                if (lineMute_[static_cast<int>(line)])
                    mixer_.SetMute(line, true);
            }
        }
    } else {
        // Unticking clears every mute that is currently set, on the master, the system and the
        // lines alike.
        if (LineMuted(VolumeLine::Master).value_or(false))
            mixer_.SetMute(VolumeLine::Master, false);
        if (LineMuted(VolumeLine::Synthesizer).value_or(false))
            system_.SetMuted(false);
        for (VolumeLine line : {VolumeLine::Synthesizer, VolumeLine::Wave, VolumeLine::CompactDisc}) {
            if (SourceLineMuted(line).value_or(false))
                mixer_.SetMute(line, false);
        }
    }
    UpdateMuteCheck();
}

void VolumeModel::SystemVolumeChanged(int percent, bool muted)
{
    // Only a report matching the dialog's own last SetPercent is swallowed. Any report, matching
    // or not, clears the remembered value.
    if (lastSetPercent_ && *lastSetPercent_ == percent) {
        lastSetPercent_.reset();
        return;
    }
    lastSetPercent_.reset();
    if (percent < 0)
        percent = 0;
    if (percent > static_cast<int>(kSystemMaximum))
        percent = static_cast<int>(kSystemMaximum);
    // A report of 30 percent sets the slider to position 70. Out-of-range reports are clamped
    // first.
    sliders_[kSystemSlider].position = static_cast<int>(kSystemMaximum) - percent;
    // The box is set straight to 0 or 1 here, not recomputed from the lines; the next
    // UpdateMuteCheck replaces it.
    muteState_ = muted ? 1 : 0;
}

void VolumeModel::MixerChanged()
{
    SliderState& player = sliders_[kPlayerSlider];
    // An unreadable master value leaves the slider where it is, whereas ReadLine moves a line
    // slider to 1.
    if (masterFound_)
        if (std::optional<uint32_t> value = mixer_.GetValue(VolumeLine::Master))
            player.position = SliderPosition(player.maximum, player.setup.step, *value);
    for (int slider = kSynthesizerSlider; slider < kSliders; ++slider)
        ReadLine(slider);
    UpdateMuteCheck();
}

} // namespace playback
