// vlmidisynth.so: the built-in synthesizer's sound engine, FluidSynth with a
// General MIDI soundfont, behind the entry points the program binds at the
// first Play.
#include "platform/midi/synth_module/synth_module_abi.h"

#include <fluidsynth.h>

#include <mutex>
#include <new>

// Gives the entry points default visibility, so that the names listed in the ABI header stay
// exported from the module.
#define VLSYNTH_EXPORT __attribute__((visibility("default")))

// The handle behind the opaque VlSynth type. It pairs the synthesizer with the settings it was
// created from, and vlsynth_close frees the synthesizer before those settings.
struct VlSynth {
    fluid_settings_t* settings;
    fluid_synth_t* synth;
};

namespace {

// Drops every message routed to it.
void QuietFluidLog(int, const char*, void*) {}

void QuietenFluidSynth()
{
    static std::once_flag once;
    // Runs once per process, however many synthesizers are opened. Only warning, info and debug
    // messages are silenced; errors keep the library's own handler.
    std::call_once(once, [] {
        fluid_set_log_function(FLUID_WARN, QuietFluidLog, nullptr);
        fluid_set_log_function(FLUID_INFO, QuietFluidLog, nullptr);
        fluid_set_log_function(FLUID_DBG, QuietFluidLog, nullptr);
    });
}

} // namespace

extern "C" {

VLSYNTH_EXPORT int32_t vlsynth_abi_version(void)
{
    return VLSYNTH_ABI_VERSION;
}

VLSYNTH_EXPORT int32_t vlsynth_open(const VlSynthSettings* options, VlSynth** out)
{
    // *out is cleared right after this check, so every failure below leaves the caller's handle
    // null, as the header promises.
    if (!out)
        return VLSYNTH_NO_MEMORY;
    *out = nullptr;
    if (!options || !options->soundFont)
        return VLSYNTH_NO_SOUNDFONT;
    QuietenFluidSynth();
    fluid_settings_t* settings = new_fluid_settings();
    if (!settings)
        return VLSYNTH_NO_MEMORY;
    // The settings must be filled in before new_fluid_synth, which reads them when it builds the
    // synthesizer.
    fluid_settings_setnum(settings, "synth.sample-rate", options->sampleRate);
    fluid_settings_setint(settings, "synth.reverb.active", options->reverb ? 1 : 0);
    fluid_settings_setint(settings, "synth.chorus.active", options->chorus ? 1 : 0);
    fluid_settings_setnum(settings, "synth.gain", options->gain);
    // One thread drives the synthesizer: the program's engine thread.
    fluid_settings_setint(settings, "synth.threadsafe-api", 0);
    fluid_synth_t* synth = new_fluid_synth(settings);
    if (!synth) {
        delete_fluid_settings(settings);
        return VLSYNTH_NO_MEMORY;
    }
    // The final 1 makes FluidSynth reset every channel's preset to the newly loaded soundfont.
    if (fluid_synth_sfload(synth, options->soundFont, 1) == FLUID_FAILED) {
        delete_fluid_synth(synth);
        delete_fluid_settings(settings);
        return VLSYNTH_NO_SOUNDFONT;
    }
    // A nothrow allocation lets an out-of-memory condition come back as VLSYNTH_NO_MEMORY instead
    // of an exception leaving an extern "C" function.
    VlSynth* result = new (std::nothrow) VlSynth{settings, synth};
    if (!result) {
        delete_fluid_synth(synth);
        delete_fluid_settings(settings);
        return VLSYNTH_NO_MEMORY;
    }
    *out = result;
    return VLSYNTH_OK;
}

VLSYNTH_EXPORT void vlsynth_close(VlSynth* synth)
{
    if (!synth)
        return;
    delete_fluid_synth(synth->synth);
    delete_fluid_settings(synth->settings);
    delete synth;
}

VLSYNTH_EXPORT void vlsynth_apply(VlSynth* owner, uint32_t message)
{
    fluid_synth_t* synth = owner->synth;
    if (message == VLSYNTH_ALL_NOTES_OFF) {
        // Lifts the sustain pedal (controller 64 set to 0) before the notes-off. Otherwise held
        // notes would keep sounding under the pedal.
        for (int channel = 0; channel < 16; ++channel) {
            fluid_synth_cc(synth, channel, 64, 0);
            fluid_synth_all_notes_off(synth, channel);
        }
        return;
    }
    // For example, 0x00643C90 gives status 0x90, channel 0, data1 0x3C (key 60) and data2 0x64
    // (velocity 100). Data bytes are masked to 7 bits.
    int status = static_cast<int>(message & 0xF0);
    int channel = static_cast<int>(message & 0x0F);
    int data1 = static_cast<int>((message >> 8) & 0x7F);
    int data2 = static_cast<int>((message >> 16) & 0x7F);
    switch (status) {
    case 0x80: fluid_synth_noteoff(synth, channel, data1); break;
    case 0x90:
        // A note-on with velocity 0 is handled as a note-off, as MIDI allows.
        if (data2 == 0)
            fluid_synth_noteoff(synth, channel, data1);
        else
            fluid_synth_noteon(synth, channel, data1, data2);
        break;
    case 0xA0: fluid_synth_key_pressure(synth, channel, data1, data2); break;
    case 0xB0: fluid_synth_cc(synth, channel, data1, data2); break;
    case 0xC0: fluid_synth_program_change(synth, channel, data1); break;
    case 0xD0: fluid_synth_channel_pressure(synth, channel, data1); break;
    // A 14-bit bend value with the low bits from data1. For example, data1 0x00 and data2 0x40
    // give 0x2000 = 8192, the centre.
    case 0xE0: fluid_synth_pitch_bend(synth, channel, data1 | (data2 << 7)); break;
    // System messages (0xF0 and above) are ignored.
    default: break;
    }
}

VLSYNTH_EXPORT void vlsynth_set_gain(VlSynth* synth, float gain)
{
    fluid_synth_set_gain(synth->synth, gain);
}

VLSYNTH_EXPORT void vlsynth_render(VlSynth* synth, int32_t frames, int16_t* block)
{
    // Left samples go to block[0], block[2], … and right samples to block[1], block[3], …. The
    // stride of 2 interleaves both channels in one buffer, so block must hold 2 × frames samples.
    fluid_synth_write_s16(synth->synth, frames, block, 0, 2, block, 1, 2);
}

}
