// CD drives and disc images: table of contents, identity, CD-TEXT, reading,
// and disc changes found by polling.
#include "platform/cdaudio/cd_drive.h"
#include "platform/cdaudio/disc_toc.h"
#include "platform/cdaudio/disc_watcher.h"

#include "support/cd_image.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sys/stat.h>

using namespace platform::cdaudio;
using testing_support::ImageTrack;
using testing_support::MakeCdImage;

namespace {

// Builds a table of contents by hand: tracks are numbered from 1, each is flagged audio with its
// given start frame, and the lead-out closes the disc.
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
    // Each identity is worked out by hand from the packing shown: a start plus the 150-frame
    // lead-in in minutes, seconds and frames, so frame 400 is 00:07:25 and packs to 0x719.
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
    // Absolute times add the two-second lead-in, so frame 0 is 00:02:00 and frame 400 becomes
    // frame 550, shown as "00:07:25"; a minute is 4500 frames.
    EXPECT_EQ(AbsoluteMsf(0), (Msf{0, 2, 0}));
    EXPECT_EQ(FramesToMsf(3 * 4500 + 20 * 75 + 74), (Msf{3, 20, 74}));
    EXPECT_EQ(MsfToFrames(Msf{3, 20, 74}), 3 * 4500 + 20 * 75 + 74);
    EXPECT_EQ(MsfText(AbsoluteMsf(400)), "00:07:25");
    // 3 * 4500 + 20 * 75 + 74 = 15074 frames come out as 5024 units.
    EXPECT_EQ(FramesToUnits(MsfToFrames(Msf{3, 20, 74})), 5024);
}

class CdImageTest : public ::testing::Test {
protected:
    testing_support::TempEnvironment env;
};

TEST_F(CdImageTest, ReadsTableOfContentsAndIdentity)
{
    // Each pair is a tone in hertz and a length in frames, so the tracks start at 0, 400 and 930
    // and the lead-out is 1230, the same disc as the first case worked by hand.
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
    // The image's identity matches the two-track case worked by hand, 0x200 + 0x719 + 930, and an
    // image made without a title gives an empty album title.
    EXPECT_EQ(ClassicDiscIdentity(*two->ReadToc()), 0x200u + 0x719u + 930u);
    EXPECT_EQ(two->AlbumTitle(), "");

    // A false third field makes a data track, and one data track is enough here to make the disc
    // not count as audio.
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
        // Room for 75 sectors, one second, of interleaved left and right samples; the read starts
        // 10 frames into each track, at frames 10 and 160.
        std::vector<int16_t> samples(75 * kSamplesPerSector * 2);
        ASSERT_TRUE(drive->ReadAudio(track * 150 + 10, 75, samples.data()));
        std::vector<int16_t> left;
        // Even indexes hold the left channel, which is enough to measure the tone.
        for (std::size_t i = 0; i < samples.size(); i += 2)
            left.push_back(samples[i]);
        EXPECT_NEAR(testing_support::ZeroCrossingFrequency(left), 441.0 * (track + 1), 2.0);
    }
    std::vector<int16_t> past(kSamplesPerSector * 2);
    // Frame 400 lies past the lead-out at 300, so the read is refused.
    EXPECT_FALSE(drive->ReadAudio(400, 1, past.data()));
}

TEST_F(CdImageTest, RefusesWhatIsNoImage)
{
    std::string error;
    // A missing file and a file that is no cue sheet both fail, and each leaves an error text to
    // show.
    EXPECT_FALSE(CdDrive::Open((env.Root() / "missing.cue").string(), error));
    EXPECT_FALSE(error.empty());
    std::ofstream(env.Root() / "junk.cue") << "this is not a cue sheet\n";
    error.clear();
    EXPECT_FALSE(CdDrive::Open((env.Root() / "junk.cue").string(), error));
    EXPECT_FALSE(error.empty());
}

// Rewrites an image's cue sheet with `text`.
void WriteSheet(const std::filesystem::path& cue, const std::string& text)
{
    // Binary mode with truncation writes the text byte for byte, with no line-end changes, and
    // leaves nothing of a longer old sheet.
    std::ofstream(cue, std::ios::binary | std::ios::trunc) << text;
}

// The sheet MakeCdImage writes for one track, its FILE line naming `data`.
std::string OneTrackSheet(const std::string& data)
{
    return "FILE \"" + data + "\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
}

TEST_F(CdImageTest, RefusesTracksOutOfOrderBeforeLibcdioSeesThem)
{
    // libcdio indexes its track table by these numbers: under the sanitizers
    // this test fails if the sheet ever reaches it.
    const auto cue = MakeCdImage(env.Root(), "order", {{440, 150}});
    const char* sheets[] = {
        "FILE \"order.bin\" BINARY\nTRACK 99 AUDIO\nTRACK 01 AUDIO\n",
        "FILE \"order.bin\" BINARY\nTRACK 99 AUDIO\nINDEX 01 00:00:00\nTRACK 01 AUDIO\nINDEX 01 00:01:00\n",
        "FILE \"order.bin\" BINARY\nTRACK 05 AUDIO\nINDEX 01 00:00:00\nTRACK 06 AUDIO\nINDEX 01 00:01:00\n",
    };
    for (const char* sheet : sheets) {
        WriteSheet(cue, sheet);
        std::string error;
        EXPECT_FALSE(CdDrive::Open(cue.string(), error)) << sheet;
        // Every refusal reaches the user as the same plain message, whatever the rule broken.
        EXPECT_EQ(error, "The disc image cannot be read.");
    }
}

TEST_F(CdImageTest, FollowsTheFileLineToItsDataFile)
{
    // The data file is moved into a subfolder under a name with spaces and brackets, and the
    // generated sheet is removed, so only the FILE line can lead to it.
    const auto made = MakeCdImage(env.Root(), "tones", {{441, 150}, {882, 150}});
    std::filesystem::create_directories(env.Root() / "audio");
    std::filesystem::rename(env.Root() / "tones.bin", env.Root() / "audio" / "Disc One (1999).bin");
    std::filesystem::remove(made);
    // Track 2 starts at 00:02:00, frame 150, and the 300 frames of data put the lead-out at 300.
    const std::string tracks = "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 01 00:02:00\n";
    struct Case {
        const char* cue;
        std::string sheet;
    };
    // The sheet may sit beside the subfolder, or in it under an unrelated name, or with an
    // upper-case extension; in each case the FILE line alone decides the data file.
    const Case cases[] = {
        {"beside.cue", "FILE \"audio/Disc One (1999).bin\" BINARY\n" + tracks},
        {"audio/Named Otherwise.cue", "FILE \"Disc One (1999).bin\" BINARY\n" + tracks},
        {"audio/UPPER.CUE", "FILE \"Disc One (1999).bin\" BINARY\n" + tracks},
    };
    for (const Case& c : cases) {
        const auto cue = env.Root() / c.cue;
        WriteSheet(cue, c.sheet);
        std::string error;
        auto drive = CdDrive::Open(cue.string(), error);
        ASSERT_TRUE(drive) << c.cue << ": " << error;
        auto toc = drive->ReadToc();
        ASSERT_TRUE(toc) << c.cue;
        ASSERT_EQ(toc->tracks.size(), 2u);
        EXPECT_EQ(toc->tracks[1].start, 150);
        EXPECT_EQ(toc->leadOut, 300);
        std::vector<int16_t> samples(75 * kSamplesPerSector * 2);
        // Frame 160 is 10 frames into track 2, so the tone read back must be 882 Hz.
        ASSERT_TRUE(drive->ReadAudio(160, 75, samples.data())) << c.cue;
        std::vector<int16_t> left;
        for (std::size_t i = 0; i < samples.size(); i += 2)
            left.push_back(samples[i]);
        EXPECT_NEAR(testing_support::ZeroCrossingFrequency(left), 882.0, 2.0) << c.cue;
    }
    // Nothing of ours is left in the temporary folder.
    EXPECT_TRUE(std::filesystem::is_empty(env.Env().Temp()));
}

TEST_F(CdImageTest, RefusesDataFilesOutsideTheSheetsFolderOrUnfit)
{
    std::filesystem::create_directories(env.Root() / "inner");
    MakeCdImage(env.Root(), "outside", {{440, 150}});
    MakeCdImage(env.Root() / "inner", "short", {{440, 10}});
    mkfifo((env.Root() / "inner" / "pipe.bin").c_str(), 0600);
    std::filesystem::create_directories(env.Root() / "inner" / "folder.bin");
    // The escapes and the absolute path are refused by the folder rule; the missing file, the pipe
    // and the folder are refused because they are no readable plain file.
    const std::string cases[] = {
        OneTrackSheet("../outside.bin"),
        OneTrackSheet((env.Root() / "outside.bin").string()),
        OneTrackSheet("missing.bin"),
        OneTrackSheet("pipe.bin"),
        OneTrackSheet("folder.bin"),
        // A track that starts past the end of the data.
        "FILE \"short.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n"
        "    INDEX 01 00:00:10\n",
    };
    const auto cue = env.Root() / "inner" / "probe.cue";
    for (const std::string& sheet : cases) {
        WriteSheet(cue, sheet);
        std::string error;
        EXPECT_FALSE(CdDrive::Open(cue.string(), error)) << sheet;
        EXPECT_EQ(error, "The disc image cannot be read.") << sheet;
    }
}

// Makes a file look untouched for an hour, as one that is not being written.
void Settle(const std::filesystem::path& file, int minutes = 60)
{
    // The time is set relative to now, so Settle(cue, 30) after Settle(cue) moves it forward by
    // half an hour, which counts as a change.
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now()
                                               - std::chrono::minutes(minutes));
}

TEST_F(CdImageTest, ARefusedImageIsNotReadAgainUntilItChanges)
{
    const auto cue = MakeCdImage(env.Root(), "fixed", {{440, 150}});
    const std::string good = OneTrackSheet("fixed.bin");
    // As long as the good sheet, and refused.
    std::string bad = "FILE \"fixed.bin\" BINARY\n  TRACK 99 AUDIO\n    INDEX 01 00:00:00\n";
    // The bad sheet is padded with spaces to the good sheet's length, so its size cannot reveal
    // the later edit and only the modification time can.
    bad.resize(good.size(), ' ');
    ASSERT_EQ(bad.size(), good.size());
    WriteSheet(cue, bad);
    Settle(cue);
    const auto refusedAt = std::filesystem::last_write_time(cue);
    std::string error;
    EXPECT_FALSE(CdDrive::Open(cue.string(), error));

    // Mended in place with its size and time kept: still the refused image.
    WriteSheet(cue, good);
    // With size and time both as they were at the refusal, the mended sheet is not read again and
    // is still refused.
    std::filesystem::last_write_time(cue, refusedAt);
    EXPECT_FALSE(CdDrive::Open(cue.string(), error)) << "read again though unchanged";

    // A new modification time is a change.
    Settle(cue, 30);
    // The time moves from an hour ago to half an hour ago, so the image counts as changed and
    // opens.
    EXPECT_TRUE(CdDrive::Open(cue.string(), error)) << error;
}

TEST_F(CdImageTest, ARefusalWaitsForTheDataFileToo)
{
    // Hiding the data file makes the image refused while the sheet itself is fine.
    const auto cue = MakeCdImage(env.Root(), "late", {{440, 150}});
    const auto data = env.Root() / "late.bin", held = env.Root() / "late.held";
    std::filesystem::rename(data, held);
    Settle(cue);
    std::string error;
    EXPECT_FALSE(CdDrive::Open(cue.string(), error));
    // A second attempt with nothing changed is refused too.
    EXPECT_FALSE(CdDrive::Open(cue.string(), error));
    std::filesystem::rename(held, data);
    // Restoring the data file is a change even though the sheet is untouched, so the image opens
    // at once.
    EXPECT_TRUE(CdDrive::Open(cue.string(), error)) << error;
}

TEST_F(CdImageTest, ImagesFromTheVariableJoinTheDriveList)
{
    const auto a = MakeCdImage(env.Root(), "a", {{440, 75}}).string();
    const auto b = MakeCdImage(env.Root(), "b", {{440, 75}}).string();
    // The list holds an empty entry and a repeat of a; the drive list ends with a then b, so the
    // empty entry is skipped and the repeat is dropped, after any real drives.
    setenv(kImagesVariable, (a + ":" + b + "::" + a).c_str(), 1);
    const auto drives = ListDrives();
    // The variable is cleared at once so that later tests list drives without these images.
    unsetenv(kImagesVariable);
    ASSERT_GE(drives.size(), 2u);
    EXPECT_EQ(drives[drives.size() - 2], a);
    EXPECT_EQ(drives.back(), b);
}

// Flattens one poll into drive and arrived pairs, in the order the watcher reports them, so whole
// polls can be compared.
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

    // A path that never exists is watched too, and it must report nothing, ever.
    DiscWatcher watcher({a.string(), b.string(), never});
    // Discs already present at the first poll are not reported as arrivals.
    EXPECT_EQ(Changes(watcher), Changed{}) << "the first look only learns";
    EXPECT_EQ(Changes(watcher), Changed{});

    const auto aHeld = env.Root() / "a.held";
    std::filesystem::rename(a, aHeld);
    // Taking the image away is reported once as a departure, and the next poll is quiet.
    EXPECT_EQ(Changes(watcher), (Changed{{a.string(), false}}));
    EXPECT_EQ(Changes(watcher), Changed{});
    std::filesystem::rename(aHeld, a);
    EXPECT_EQ(Changes(watcher), (Changed{{a.string(), true}}));

    // Another disc in the drive between two looks.
    MakeCdImage(env.Root(), "b", {{440, 75}, {660, 300}});
    // A different disc found in one poll is reported as a departure followed by an arrival, in
    // that order.
    EXPECT_EQ(Changes(watcher), (Changed{{b.string(), false}, {b.string(), true}}));

    // A file that is no disc is an empty drive.
    std::ofstream(b) << "not a cue sheet\n";
    EXPECT_EQ(Changes(watcher), (Changed{{b.string(), false}}));
}

TEST(DiscWatcher, APolledImageRefusedOnceWaitsForAChange)
{
    testing_support::TempEnvironment env;
    const auto cue = MakeCdImage(env.Root(), "polled", {{440, 150}});
    const std::string good = OneTrackSheet("polled.bin");
    // The same trick as the drive test: a refused sheet padded to the good one's length, so only
    // the modification time can show the mend.
    std::string bad = "FILE \"polled.bin\" BINARY\nTRACK 99 AUDIO\nTRACK 01 AUDIO\n";
    bad.resize(good.size(), ' ');
    WriteSheet(cue, bad);
    Settle(cue);
    const auto refusedAt = std::filesystem::last_write_time(cue);
    using Changed = std::vector<std::pair<std::string, bool>>;

    DiscWatcher watcher({cue.string()});
    EXPECT_EQ(Changes(watcher), Changed{});
    WriteSheet(cue, good);
    std::filesystem::last_write_time(cue, refusedAt);
    // With size and time restored, the watcher keeps the refusal and does not report the mended
    // image.
    EXPECT_EQ(Changes(watcher), Changed{}) << "the unchanged image was read again";
    Settle(cue, 30);
    // Once the time moves, the image is read again and reported as an arrival.
    EXPECT_EQ(Changes(watcher), (Changed{{cue.string(), true}}));
}

TEST(DiscWatchThread, HandsOnAChangeMadeAfterItStarted)
{
    testing_support::TempEnvironment env;
    const auto disc = MakeCdImage(env.Root(), "disc", {{440, 75}});
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<std::string, bool>> heard;
    {
        // The callback runs on the watch thread every 5 ms poll, so it records under the mutex and
        // wakes the waiting test.
        DiscWatchThread thread({disc.string()}, std::chrono::milliseconds(5), [&](const DiscNotice& notice) {
            std::lock_guard lock(mutex);
            heard.emplace_back(notice.drive, notice.arrived);
            changed.notify_all();
        });
        std::filesystem::remove(disc);
        // The lock is declared after the thread object, so leaving the block releases the lock
        // before the thread object is destroyed, and a callback still running can take the mutex.
        std::unique_lock lock(mutex);
        // Waits up to ten seconds for the first notice rather than for a fixed time.
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return !heard.empty(); }));
    }
    // Only the departure is heard, and heard is read after the thread object is gone.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], std::make_pair(disc.string(), false));
}

} // namespace
