// The CD track dialog's model over real drives: disc images stand in for
// the CD drives, with titles from a title file of ours.
#include "common/file_names.h"
#include "platform/cdaudio/cd_drive.h"
#include "playback/cd_track_chooser.h"
#include "playback/cdaudio_drive_source.h"
#include "support/cd_image.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

using playback::CdAudioDriveSource;
using playback::CdTrackChooser;
using playback::kUntitledDiscLabel;

namespace {

class CdAudioDriveSourceTest : public ::testing::Test {
protected:
    // The image variable is process-wide, so it is cleared after every test.
    void TearDown() override { unsetenv(platform::cdaudio::kImagesVariable); }
    testing_support::TempEnvironment env_;
};

TEST_F(CdAudioDriveSourceTest, ProposesTheTrackOfTheImageNearestToTheRecording)
{
    // Track lengths are in CD frames, 75 per second: 4, 9 and 2 seconds; the last argument is the
    // disc's title.
    const auto cue = testing_support::MakeCdImage(env_.Root(), "sonatas", {{440, 75 * 4}, {660, 75 * 9}, {880, 75 * 2}},
                                                  "Sonatas");
    setenv(platform::cdaudio::kImagesVariable, cue.c_str(), 1);
    // No title file exists yet; the identity needed for its section is known only once the source
    // reads the image.
    const auto titles = env_.Root() / common::file_names::kCdPlayerIni;
    CdAudioDriveSource drives(titles);
    // The images follow whatever drives the machine has, by path.
    ASSERT_FALSE(drives.CdDrives().empty());
    // The image is listed after the machine's own drives, under its cue path.
    EXPECT_EQ(drives.CdDrives().back(), cue.string());
    const std::string drive = cue.string();
    EXPECT_EQ(drives.VolumeLabel(drive), "Sonatas");
    auto lengths = drives.TrackLengths(drive);
    ASSERT_TRUE(lengths);
    ASSERT_EQ(lengths->size(), 3u);
    EXPECT_EQ((*lengths)[1].seconds, 9);

    // The title file's section is the identity in upper-case hex.
    uint32_t identity = drives.MediaIdentity(drive);
    ASSERT_NE(identity, 0u);
    char section[16];
    std::snprintf(section, sizeof section, "%X", identity);
    // Titles are keyed by zero-based track index and written out of order on purpose.
    std::ofstream(titles) << "[" << section << "]\n1=Allegro\n0=Adagio\n2=Presto\n";

    // The recording length counts 25 per second: 9 × 25 + 3 = 228, 9.12 s, nearest to track 1's 9
    // s.
    CdTrackChooser chooser(drives, 9 * 25 + 3, {});   // 9.12 s
    chooser.Open();
    ASSERT_FALSE(chooser.Drives().empty());
    chooser.SelectDrive(static_cast<int>(chooser.Drives().size()) - 1);
    EXPECT_TRUE(chooser.HasTitles());
    ASSERT_EQ(chooser.Tracks().size(), 3u);
    // Track 0 gets Adagio even though its line comes second in the file.
    EXPECT_EQ(chooser.Tracks()[0].title, "Adagio");
    EXPECT_EQ(chooser.Tracks()[1].length, "00:09");
    EXPECT_EQ(chooser.SelectedTrack(), 1);
}

TEST_F(CdAudioDriveSourceTest, AnUnreadableImageHasNoTracksAndNoLabel)
{
    const auto junk = env_.Root() / "junk.cue";
    std::ofstream(junk) << "not a cue sheet\n";
    setenv(platform::cdaudio::kImagesVariable, junk.c_str(), 1);
    CdAudioDriveSource drives(env_.Root() / common::file_names::kCdPlayerIni);
    const std::string drive = junk.string();
    // An unreadable image gives no label, no lengths and identity 0.
    EXPECT_EQ(drives.VolumeLabel(drive), std::nullopt);
    EXPECT_EQ(drives.TrackLengths(drive), std::nullopt);
    EXPECT_EQ(drives.MediaIdentity(drive), 0u);
    // An identity with no section gives no titles, even with no title file at all.
    EXPECT_TRUE(drives.TrackTitles(0x1234, 3).empty());
    // A missing image is treated like an unreadable one.
    EXPECT_EQ(drives.VolumeLabel((env_.Root() / "missing.cue").string()), std::nullopt);
}

TEST_F(CdAudioDriveSourceTest, ADiscWithoutATitleIsAnAudioDiscNotAnEmptyDrive)
{
    const auto cue = testing_support::MakeCdImage(env_.Root(), "plain", {{440, 75 * 2}});
    setenv(platform::cdaudio::kImagesVariable, cue.c_str(), 1);
    CdAudioDriveSource drives(env_.Root() / common::file_names::kCdPlayerIni);
    // A readable disc without a title gets kUntitledDiscLabel, so the drive list shows it as an
    // audio CD rather than an empty drive.
    EXPECT_EQ(drives.VolumeLabel(cue.string()), kUntitledDiscLabel);
    CdTrackChooser chooser(drives, 2 * 25, {});
    chooser.Open();
    ASSERT_FALSE(chooser.Drives().empty());
    EXPECT_EQ(chooser.Drives().back().text, "Drive " + cue.string() + " Audio CD");
}

} // namespace
