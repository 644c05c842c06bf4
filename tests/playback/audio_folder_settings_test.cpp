// The audio-file chooser's last folder keeps the name and text form earlier
// versions stored, and reads what they left as they did: the chooser itself
// decides what to do with a folder that is gone.
#include "playback/audio_folder_settings.h"

#include "platform/registry.h"
#include "support/raw_store.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using playback::AudioFolderSettings;
using testing_support::PutRawDword;
using testing_support::PutRawString;
using testing_support::RawString;

namespace {

constexpr const char* kOptionsKey = "Software\\Velmora\\Velmora Player\\1.19.0";

class AudioFolderSettingsTest : public ::testing::Test {
protected:
    // Runs before the members are destroyed, so the registry stores are released while env still
    // exists.
    ~AudioFolderSettingsTest() override { platform::ReleaseRegistryStores(); }

    // Declared before settings, so it is constructed first and destroyed last.
    testing_support::TempEnvironment env;
    const AudioFolderSettings settings{playback::OptionsProfile(platform::AppProfile("Velmora", "Velmora Player"))};
};

TEST_F(AudioFolderSettingsTest, TheFolderIsStoredAsTextUnderItsName)
{
    // Before anything is written the folder reads as empty, and the next check shows that reading
    // leaves no key behind.
    EXPECT_EQ(settings.LastFolder(), "");
    EXPECT_FALSE(platform::KeyExists(platform::Hive::CurrentUser, kOptionsKey)) << "reading creates nothing";
    // A path with spaces, then the empty string last, which must overwrite the earlier path and
    // read back empty rather than be skipped.
    for (const std::string folder : {"/home/ann/Audio", "/home/ann/Audio Files/Live", ""}) {
        ASSERT_TRUE(settings.SetLastFolder(folder)) << folder;
        EXPECT_EQ(RawString(kOptionsKey, "DAFPath"), folder);
        EXPECT_EQ(settings.LastFolder(), folder);
    }
}

TEST_F(AudioFolderSettingsTest, ValuesEarlierVersionsStoredReadAsStored)
{
    struct Case {
        const char* what;
        std::function<bool()> store;
        std::string read;
    };
    // A path under the test root that is never created, so the stored folder does not exist; it
    // still reads back unchanged.
    const std::string gone = (env.Root() / "gone").string();
    const Case cases[] = {
        {"a name in another case", [] { return PutRawString(kOptionsKey, "dafpath", "/music/audio"); }, "/music/audio"},
        {"a trailing separator", [] { return PutRawString(kOptionsKey, "DAFPath", "/music/audio/"); }, "/music/audio/"},
        {"a folder that is gone", [&] { return PutRawString(kOptionsKey, "DAFPath", gone); }, gone},
        {"a long name", [] { return PutRawString(kOptionsKey, "DAFPath", "/" + std::string(5000, 'a')); },
            "/" + std::string(5000, 'a')},
        {"a number", [] { return PutRawDword(kOptionsKey, "DAFPath", 7); }, ""},
    };
    // All cases write into one store in order; the first finds the value under a differently cased
    // name, and the last shows a number stored under the name reads as no folder.
    for (const Case& c : cases) {
        ASSERT_TRUE(c.store()) << c.what;
        EXPECT_EQ(settings.LastFolder(), c.read) << c.what;
    }
}

} // namespace
