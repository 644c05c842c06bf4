// "Configure MIDI generation strategies": OK applies and saves the edited
// settings and drops the built MIDI data; Cancel changes nothing.
#include "playback/midi_generation_config.h"
#include "playback/midi_settings.h"

#include "support/temp_environment.h"

#include <gtest/gtest.h>

using playback::ConfigureMidiGeneration;
using playback::MidiGenerationDialog;
using playback::OptionsProfile;
using playback::PropPageMIDI;

namespace {

class ScriptedDialog : public MidiGenerationDialog {
public:
    explicit ScriptedDialog(bool ok) : ok_(ok) {}
    bool RunModal(PropPageMIDI& settings) override
    {
        ++shown;
        settings.Edited().grace = 5;   // what the user moved on the page
        return ok_;
    }
    int shown = 0;

private:
    bool ok_;
};

TEST(ConfigureMidiGenerationTest, OkAppliesSavesAndDropsTheBuiltData)
{
    testing_support::TempEnvironment env;
    OptionsProfile profile{platform::AppProfile()};
    for (bool ok : {false, true}) {
        PropPageMIDI settings(profile);
        ScriptedDialog dialog(ok);
        int dropped = 0;
        EXPECT_EQ(ConfigureMidiGeneration(settings, dialog, [&dropped] { ++dropped; }), ok);
        EXPECT_EQ(dialog.shown, 1);
        EXPECT_EQ(dropped, ok ? 1 : 0);
        EXPECT_EQ(settings.Applied().grace, ok ? 5 : 1);
        EXPECT_EQ(profile.GetInt("Grace", -1), ok ? 5 : -1) << "saved only after OK";
    }
}

} // namespace
