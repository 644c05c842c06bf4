// The options: defaults, loading and the toggles that write at once.
#include "app/options/app_options.h"

#include "support/temp_environment.h"

#include <gtest/gtest.h>

using playback::OptionsProfile;

namespace {

using namespace app;

// On an empty store Load gives the defaults. The note colour equals MakeColorRef(0, 255, 255) read
// as unsigned.
TEST(AppOptionsTest, DefaultsLoadAndTogglesWrite)
{
    testing_support::TempEnvironment env;
    OptionsProfile profile;
    AppOptions options(profile);
    options.Load();
    EXPECT_EQ(options.pgKeyOption, 0);
    EXPECT_EQ(options.autoStartOption, 1);
    EXPECT_EQ(options.enhancedMode, 1);
    EXPECT_EQ(static_cast<uint32_t>(options.foreColorOption), MakeColorRef(0, 255, 255));
    EXPECT_EQ(options.pagePosition.x, 219);
    EXPECT_EQ(options.measurePosition.y, 80);

    // A known command id toggles its option and writes at once; an unknown id returns false.
    EXPECT_TRUE(options.Toggle(32799));
    EXPECT_EQ(options.ToggleValue(32799), 1);
    EXPECT_FALSE(options.Toggle(12345));
    // Command 402 is stored as page-key option 2.
    EXPECT_TRUE(options.SetPgKeyOption(402));
    // Text is written straight through the profile, so the reload below parses this damaged value.
    profile.WriteString("PagePosition", "5,x");

    // A second object over the same profile sees everything the first one wrote.
    AppOptions reloaded(profile);
    reloaded.Load();
    EXPECT_EQ(reloaded.pageNoOption, 1);
    EXPECT_EQ(reloaded.pgKeyOption, 2);
    EXPECT_EQ(reloaded.pagePosition.x, 5);
    EXPECT_EQ(reloaded.pagePosition.y, 0) << "an unparsed coordinate keeps its value";
}

TEST(AppOptionsTest, TheMidiDeviceEntryGoesWhenItIsZero)
{
    testing_support::TempEnvironment env;
    OptionsProfile profile;
    AppOptions options(profile);
    options.midiDeviceIndex = 3;
    options.SaveMidiDeviceIndex();
    // The default of -1 tells a missing value apart from a stored 0.
    EXPECT_EQ(profile.GetInt("MIDIDeviceIndex", -1), 3);
    options.midiDeviceIndex = 0;
    options.SaveMidiDeviceIndex();
    EXPECT_EQ(profile.GetInt("MIDIDeviceIndex", -1), -1);
}

} // namespace
