// CD drives and disc images: table of contents, identity, CD-TEXT, reading,
// and disc changes found by polling.
#include "platform/cdaudio/cd_drive.h"
#include "platform/cdaudio/disc_toc.h"
#include "platform/cdaudio/disc_watcher.h"

#include "support/cd_image.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <fstream>

using namespace platform::cdaudio;
using testing_support::ImageTrack;
using testing_support::MakeCdImage;

namespace {

DiscToc Toc(std::vector<int32_t> starts, int32_t leadOut)
{
    DiscToc toc;
    for (std::size_t i = 0; i < starts.size(); ++i)
        toc.tracks.push_back({int(i) + 1, true, starts[i], 0});
    toc.leadOut = leadOut;
    return toc;
}

TEST(DiscToc, ClassicIdentityByHand)
{
    struct Case {
        std::vector<int32_t> starts;
        int32_t leadOut;
        uint32_t identity;
    };
    const Case cases[] = {
        // 00:02:00 + 00:07:25 + 00:14:30 = 0x200 + 0x719 + 0xE1E
        {{0, 400, 930}, 1230, 0x1737},
        // two tracks add the disc's frames (930) and track 1's frames field (0)
        {{0, 400}, 930, 0x200 + 0x719 + 930},
        // one track adds the disc's frames only
        {{0}, 400, 0x200 + 400},
        // minutes count from bit 16: 4750 frames = 01:03:25; track 1 at 00:02:10 adds 10
        {{10, 4600}, 9000, (0x20A + 0x10319 + 8990 + 10)},
        {{}, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClassicDiscIdentity(Toc(c.starts, c.leadOut)), c.identity) << c.starts.size() << " tracks";
    }
}

TEST(DiscToc, MsfConversions)
{
    EXPECT_EQ(AbsoluteMsf(0), (Msf{0, 2, 0}));
    EXPECT_EQ(FramesToMsf(3 * 4500 + 20 * 75 + 74), (Msf{3, 20, 74}));
    EXPECT_EQ(MsfToFrames(Msf{3, 20, 74}), 3 * 4500 + 20 * 75 + 74);
    EXPECT_EQ(MsfText(AbsoluteMsf(400)), "00:07:25");
    EXPECT_EQ(FramesToUnits(MsfToFrames(Msf{3, 20, 74})), 5024);
}

class CdImageTest : public ::testing::Test {
protected:
    testing_support::TempEnvironment env;
};

TEST_F(CdImageTest, ReadsTableOfContentsAndIdentity)
{
    const auto cue = MakeCdImage(env.Root(), "three", {{440, 400}, {880, 530}, {660, 300}}, "Nocturnes");
    std::string error;
    auto drive = CdDrive::Open(cue.string(), error);
    ASSERT_TRUE(drive) << error;
    EXPECT_TRUE(drive->IsImage());
    auto toc = drive->ReadToc();
    ASSERT_TRUE(toc);
    ASSERT_EQ(toc->tracks.size(), 3u);
    EXPECT_TRUE(toc->IsAudio());
    EXPECT_EQ(toc->leadOut, 1230);
    const int32_t starts[] = {0, 400, 930}, lengths[] = {400, 530, 300};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(toc->tracks[i].number, i + 1);
        EXPECT_EQ(toc->tracks[i].start, starts[i]);
        EXPECT_EQ(toc->tracks[i].length, lengths[i]);
    }
    EXPECT_EQ(ClassicDiscIdentity(*toc), 0x1737u);
    EXPECT_EQ(drive->AlbumTitle(), "Nocturnes");
    EXPECT_EQ(drive->MediaChanged(), -1);
}

TEST_F(CdImageTest, ShortDiscsAndDataDiscs)
{
    std::string error;
    auto two = CdDrive::Open(MakeCdImage(env.Root(), "two", {{440, 400}, {880, 530}}).string(), error);
    ASSERT_TRUE(two) << error;
    EXPECT_EQ(ClassicDiscIdentity(*two->ReadToc()), 0x200u + 0x719u + 930u);
    EXPECT_EQ(two->AlbumTitle(), "");

    auto data = CdDrive::Open(MakeCdImage(env.Root(), "data", {{0, 300, false}, {440, 400}}).string(), error);
    ASSERT_TRUE(data) << error;
    auto toc = data->ReadToc();
    ASSERT_TRUE(toc);
    EXPECT_FALSE(toc->IsAudio());
    EXPECT_FALSE(toc->tracks[0].audio);
    EXPECT_TRUE(toc->tracks[1].audio);
}

TEST_F(CdImageTest, ReadsTheTonesBack)
{
    const auto cue = MakeCdImage(env.Root(), "tones", {{441, 150}, {882, 150}});
    std::string error;
    auto drive = CdDrive::Open(cue.string(), error);
    ASSERT_TRUE(drive) << error;
    for (int track = 0; track < 2; ++track) {
        std::vector<int16_t> samples(75 * kSamplesPerSector * 2);
        ASSERT_TRUE(drive->ReadAudio(track * 150 + 10, 75, samples.data()));
        std::vector<int16_t> left;
        for (std::size_t i = 0; i < samples.size(); i += 2)
            left.push_back(samples[i]);
        EXPECT_NEAR(testing_support::ZeroCrossingFrequency(left), 441.0 * (track + 1), 2.0);
    }
    std::vector<int16_t> past(kSamplesPerSector * 2);
    EXPECT_FALSE(drive->ReadAudio(400, 1, past.data()));
}

TEST_F(CdImageTest, RefusesWhatIsNoImage)
{
    std::string error;
    EXPECT_FALSE(CdDrive::Open((env.Root() / "missing.cue").string(), error));
    EXPECT_FALSE(error.empty());
    std::ofstream(env.Root() / "junk.cue") << "this is not a cue sheet\n";
    error.clear();
    EXPECT_FALSE(CdDrive::Open((env.Root() / "junk.cue").string(), error));
    EXPECT_FALSE(error.empty());
}

TEST_F(CdImageTest, ImagesFromTheVariableJoinTheDriveList)
{
    const auto a = MakeCdImage(env.Root(), "a", {{440, 75}}).string();
    const auto b = MakeCdImage(env.Root(), "b", {{440, 75}}).string();
    setenv(kImagesVariable, (a + ":" + b + "::" + a).c_str(), 1);
    const auto drives = ListDrives();
    unsetenv(kImagesVariable);
    ASSERT_GE(drives.size(), 2u);
    EXPECT_EQ(drives[drives.size() - 2], a);
    EXPECT_EQ(drives.back(), b);
}

std::vector<std::pair<std::string, bool>> Changes(DiscWatcher& watcher)
{
    std::vector<std::pair<std::string, bool>> changes;
    for (const DiscNotice& notice : watcher.Poll())
        changes.emplace_back(notice.drive, notice.arrived);
    return changes;
}

TEST(DiscWatcher, ReportsDiscsTakenOutPutInAndSwapped)
{
    testing_support::TempEnvironment env;
    const auto a = MakeCdImage(env.Root(), "a", {{440, 75}, {660, 75}, {880, 75}});
    const auto b = MakeCdImage(env.Root(), "b", {{440, 150}});
    const std::string never = (env.Root() / "never.cue").string();
    using Changed = std::vector<std::pair<std::string, bool>>;

    DiscWatcher watcher({a.string(), b.string(), never});
    EXPECT_EQ(Changes(watcher), Changed{}) << "the first look only learns";
    EXPECT_EQ(Changes(watcher), Changed{});

    const auto aHeld = env.Root() / "a.held";
    std::filesystem::rename(a, aHeld);
    EXPECT_EQ(Changes(watcher), (Changed{{a.string(), false}}));
    EXPECT_EQ(Changes(watcher), Changed{});
    std::filesystem::rename(aHeld, a);
    EXPECT_EQ(Changes(watcher), (Changed{{a.string(), true}}));

    // Another disc in the drive between two looks.
    MakeCdImage(env.Root(), "b", {{440, 75}, {660, 300}});
    EXPECT_EQ(Changes(watcher), (Changed{{b.string(), false}, {b.string(), true}}));

    // A file that is no disc is an empty drive.
    std::ofstream(b) << "not a cue sheet\n";
    EXPECT_EQ(Changes(watcher), (Changed{{b.string(), false}}));
}

TEST(DiscWatchThread, HandsOnAChangeMadeAfterItStarted)
{
    testing_support::TempEnvironment env;
    const auto disc = MakeCdImage(env.Root(), "disc", {{440, 75}});
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<std::string, bool>> heard;
    {
        DiscWatchThread thread({disc.string()}, std::chrono::milliseconds(5), [&](const DiscNotice& notice) {
            std::lock_guard lock(mutex);
            heard.emplace_back(notice.drive, notice.arrived);
            changed.notify_all();
        });
        std::filesystem::remove(disc);
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return !heard.empty(); }));
    }
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], std::make_pair(disc.string(), false));
}

} // namespace
