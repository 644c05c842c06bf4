// Disc detection: the arithmetic of the identities, the "id=" files, the DVD
// size hash, the choice of at most two discs, and disc images standing in
// for drives.
#include "viewer_control/disc_detection.h"

#include "platform/cdaudio/cd_drive.h"
#include "platform/cdaudio/disc_toc.h"
#include "support/cd_image.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace fs = std::filesystem;
using namespace viewer;

namespace {

// Drives are listed in name order, because they are kept in a std::map. List calls are counted and
// probed drives recorded. Probing a drive never added throws std::out_of_range from `at`.
class FakeProbe : public IDriveProbe {
public:
    bool ListDrives(std::vector<std::string>& drives) override
    {
        drives.clear();
        for (const auto& [name, facts] : drives_)
            drives.push_back(name);
        ++lists;
        return listable;
    }
    DriveFacts Probe(const std::string& drive) override
    {
        probed.push_back(drive);
        return drives_.at(drive);
    }
    void Add(const std::string& name, DriveFacts facts) { drives_[name] = std::move(facts); }

    bool listable = true;
    int lists = 0;
    std::vector<std::string> probed;

private:
    std::map<std::string, DriveFacts> drives_;
};

void WriteFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

void WriteSized(const fs::path& path, uint64_t size)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).close();
    fs::resize_file(path, size);   // sparse: no real bytes written
}

// A present disc whose first track is audio, with the given identity.
DriveFacts AudioCd(uint32_t identity)
{
    DriveFacts facts;
    facts.mediaPresent = true;
    facts.firstTrackAudio = true;
    facts.mediaIdentity = identity;
    return facts;
}

// A present data disc whose files are read from the given folder.
DriveFacts DataDisc(const fs::path& files)
{
    DriveFacts facts;
    facts.mediaPresent = true;
    facts.files = files;
    return facts;
}

TEST(DiscIds, IdLineOfTheFirstBytes)
{
    struct Case {
        const char* name;
        std::string text;
        std::string value;
    };
    // Traced: only the first 99 bytes are read, and a line counts only if its line feed lies
    // within them. 90 '#' plus '\n' makes 91 bytes, and "id=1234\n" ends at byte 99, so it is
    // kept. "id=12345\n" would end at byte 100, so it is dropped. Values are cut to 32 characters.
    const Case cases[] = {
        {"first line", "id=12345\n", "12345"},
        {"carriage return dropped", "id=12345\r\nmore\n", "12345"},
        {"later line", "title=x\nid=777\n", "777"},
        {"not at a line start", "xid=777\n", ""},
        {"last line without line feed", "id=777", ""},
        {"value of at most 32", "id=" + std::string(40, '9') + "\n", std::string(32, '9')},
        {"beyond the 99 bytes read", std::string(95, '#') + "\nid=1\n", ""},
        {"line ending in the last byte kept", std::string(90, '#') + "\nid=1234\n", "1234"},
        {"line ending in the hundredth byte", std::string(90, '#') + "\nid=12345\n", ""},
        {"short line at the end", "abcdefgh\nid=\n", ""},
        {"empty value", "id=\nabcdef\n", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IdValueOfText(c.text), c.value) << c.name;
}

TEST(DiscIds, NumbersOfTheIdFiles)
{
    EXPECT_EQ(DecimalIdentity("123456"), 123456u);
    // Leading digits are read and trailing text is ignored. Text without a leading digit gives no
    // value, and so does a number beyond 32 bits.
    EXPECT_EQ(DecimalIdentity("42abc"), 42u);
    EXPECT_EQ(DecimalIdentity("abc"), std::nullopt);
    EXPECT_EQ(DecimalIdentity(""), std::nullopt);
    EXPECT_EQ(DecimalIdentity("99999999999"), std::nullopt);
    // The largest 32-bit value comes back equal to kNoIdentity.
    EXPECT_EQ(DecimalIdentity("4294967295"), kNoIdentity);

    // A=00001 B=00002 C=00003 D=00004: ((2*32+3)*32+1)*32+4
    EXPECT_EQ(DvdIdentity("00001000020000300004"), ((2u * 32 + 3) * 32 + 1) * 32 + 4);
    EXPECT_EQ(DvdIdentity("00001000020000300004 and more"), ((2u * 32 + 3) * 32 + 1) * 32 + 4);
    // Wraps modulo 2^32.
    const uint32_t wrapped = ((99999u * 32 + 99999u) * 32 + 99999u) * 32 + 99999u;
    EXPECT_EQ(DvdIdentity("99999999999999999999"), wrapped);
    // A non-digit in the twenty, or fewer than twenty digits, gives no value.
    EXPECT_EQ(DvdIdentity("0000100002000030000x"), std::nullopt);
    EXPECT_EQ(DvdIdentity("000010000200003"), std::nullopt);
}

TEST(DiscIds, SizeHashOfTheVideoFiles)
{
    testing_support::TempEnvironment env;
    const fs::path disc = env.Root() / "dvd";
    // Folder names and extensions match in any letter case (video_ts, .vob). The .IFO file is
    // neither summed nor hashed.
    WriteSized(disc / "video_ts" / "VTS_01_1.vob", 1000);
    WriteSized(disc / "video_ts" / "VTS_01_0.VOB", 3);
    WriteSized(disc / "video_ts" / "VTS_01_2.VOB", 0);
    WriteSized(disc / "video_ts" / "VIDEO_TS.IFO", 500);
    uint32_t hash = 0;
    bool matched = false;
    // The return value is the total size: 1000 + 3 + 0 = 1003.
    EXPECT_EQ(SumDiscFiles(disc, kVideoFolder, kVideoExtension, hash, &matched), 1003u);
    EXPECT_TRUE(matched);
    // Name order: VTS_01_0 (3), VTS_01_1 (1000), VTS_01_2 (0, not hashed).
    EXPECT_EQ(hash, (3u << 3) + 1000u);

    uint32_t untouched = 77;
    // With no matching folder the sum is 0, `matched` is false, and the hash passed in is left as
    // it was.
    EXPECT_EQ(SumDiscFiles(disc, kAudioFolder, kAudioExtension, untouched, &matched), 0u);
    EXPECT_FALSE(matched);
    EXPECT_EQ(untouched, 77u);
}

TEST(DiscDetection, KindsOfDiscsAndTheirIdentities)
{
    testing_support::TempEnvironment env;
    const fs::path video = env.Root() / "video";
    WriteSized(video / "VIDEO_TS" / "VTS_01_1.VOB", 1u << 20);
    const fs::path bigVideo = env.Root() / "bigvideo";
    // This VOB is far larger than the 1 MiB one, so a disc.id is read here but not on the small
    // disc. The file name matches in any case, as DISC.ID.
    WriteSized(bigVideo / "VIDEO_TS" / "VTS_01_1.VOB", 900000000);
    WriteFile(bigVideo / "DISC.ID", "id=00001000020000300004\n");
    const fs::path badId = env.Root() / "badid";
    WriteSized(badId / "VIDEO_TS" / "VTS_01_1.VOB", 900000000);
    WriteFile(badId / "disc.id", "id=0000100002000030000x\n");
    const fs::path audioAndVideo = env.Root() / "both";
    WriteSized(audioAndVideo / "VIDEO_TS" / "A.VOB", 10);
    WriteSized(audioAndVideo / "AUDIO_TS" / "A.AOB", 20);
    const fs::path data = env.Root() / "data";
    WriteFile(data / "readme.txt", "hello");
    const fs::path imageFile = env.Root() / "imagefile";
    WriteFile(imageFile / "Velmora" / "Images" / "CDIMAGE.ART", "name=x\nid=4242\n");

    struct Case {
        const char* name;
        DriveFacts facts;
        uint32_t bits;
        int count;
        uint32_t identity;
    };
    DriveFacts noMedia;
    DriveFacts audioWithImageFile = AudioCd(555);
    audioWithImageFile.files = imageFile;
    DriveFacts unreadable = AudioCd(kNoIdentity);
    // With the DVD kind asked, an unreadable disc.id falls back to the VOB size, here 900000000.
    // When both are present, AOB sizes are used instead of VOB sizes (20, not 10).
    const Case cases[] = {
        {"audio CD", AudioCd(0x12345), kDetectAudioCd, 1, 0x12345},
        {"audio CD not asked for", AudioCd(0x12345), kDetectDvd, 0, 0},
        {"audio CD without identity", unreadable, kDetectAudioCd, 0, 0},
        {"no media", noMedia, 0xF, 0, 0},
        {"image file wins over the audio identity", audioWithImageFile, kDetectAudioCd | kDetectCdImageFile, 1, 4242},
        {"DVD by its VOB sizes", DataDisc(video), kDetectDvd, 1, 1u << 20},
        {"DVD too small for a disc.id", DataDisc(video), kDetectDvdIdFile, 0, 0},
        {"DVD with a disc.id", DataDisc(bigVideo), kDetectDvd | kDetectDvdIdFile, 1,
         ((2u * 32 + 3) * 32 + 1) * 32 + 4},
        {"DVD with a disc.id, only DVDID asked", DataDisc(bigVideo), kDetectDvdIdFile, 1,
         ((2u * 32 + 3) * 32 + 1) * 32 + 4},
        {"disc.id with a letter", DataDisc(badId), kDetectDvdIdFile, 0, 0},
        {"disc.id with a letter, DVD asked", DataDisc(badId), kDetectDvd | kDetectDvdIdFile, 1, 900000000u},
        {"AOB files give the hash", DataDisc(audioAndVideo), kDetectDvd, 1, 20},
        {"data disc without video files", DataDisc(data), kDetectDvd | kDetectDvdIdFile, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeProbe probe;
        probe.Add("/dev/sr0", c.facts);
        // The second slot starts at 99, so each case shows that a slot not filled is cleared to 0.
        uint32_t identities[2] = {0, 99};
        EXPECT_EQ(DetectDiscIds(c.bits, identities, probe), c.count);
        if (c.count > 0) {
            EXPECT_EQ(identities[0], c.identity);
        }
        EXPECT_EQ(identities[1], 0u);
    }
}

TEST(DiscDetection, AtMostTwoDiscsAreCounted)
{
    FakeProbe probe;
    probe.Add("/dev/sr0", AudioCd(1));
    probe.Add("/dev/sr1", DriveFacts{});
    probe.Add("/dev/sr2", AudioCd(2));
    probe.Add("/dev/sr3", AudioCd(3));
    uint32_t identities[2] = {};
    // Counting stops at two discs, so /dev/sr3 is never probed. The empty /dev/sr1 is probed and
    // skipped.
    EXPECT_EQ(DetectDiscIds(kDetectAudioCd, identities, probe), 2);
    EXPECT_EQ(identities[0], 1u);
    EXPECT_EQ(identities[1], 2u);
    EXPECT_EQ(probe.probed, (std::vector<std::string>{"/dev/sr0", "/dev/sr1", "/dev/sr2"}));

    FakeProbe unlisted;
    unlisted.listable = false;
    // A probe that cannot list drives gives -1, not 0.
    EXPECT_EQ(DetectDiscIds(kDetectAudioCd, identities, unlisted), -1);
}

// The system probe over disc images only (never a real drive of the machine).
class ImagesOnly : public IDriveProbe {
public:
    explicit ImagesOnly(std::vector<std::string> images) : images_(std::move(images)) {}
    bool ListDrives(std::vector<std::string>& drives) override
    {
        drives = images_;
        return true;
    }
    // Each listed image is probed by the system probe exactly as a drive path would be.
    DriveFacts Probe(const std::string& drive) override { return SystemDriveProbe().Probe(drive); }

private:
    std::vector<std::string> images_;
};

TEST(DiscDetection, DiscImagesStandInForDrives)
{
    testing_support::TempEnvironment env;
    const fs::path audio = testing_support::MakeCdImage(env.Root(), "album", {{440, 150}, {660, 225}, {880, 75}});
    const fs::path data =
        testing_support::MakeCdImage(env.Root(), "movie", {{0, 300, false}});
    WriteSized(env.Root() / "movie" / "VIDEO_TS" / "VTS_01_1.VOB", 4096);

    std::string error;
    auto drive = platform::cdaudio::CdDrive::Open(audio.string(), error);
    ASSERT_TRUE(drive) << error;
    const auto toc = drive->ReadToc();
    ASSERT_TRUE(toc);
    // The expected audio identity is computed from the image's own table of contents, read through
    // CdDrive.
    const uint32_t expected = platform::cdaudio::ClassicDiscIdentity(*toc);

    ImagesOnly probe({audio.string(), data.string()});
    uint32_t identities[2] = {};
    EXPECT_EQ(DetectDiscIds(kDetectAudioCd | kDetectDvd, identities, probe), 2);
    EXPECT_EQ(identities[0], expected);
    // The data image's only VOB is 4096 bytes, so its size-based identity is 4096.
    EXPECT_EQ(identities[1], 4096u);

    // The same through the variable the program reads, with the machine's own drives first.
    setenv(platform::cdaudio::kImagesVariable, audio.c_str(), 1);
    std::vector<std::string> listed;
    ASSERT_TRUE(SystemDriveProbe().ListDrives(listed));
    // The variable is cleared before the remaining assertions, so a failure in them does not leave
    // it set.
    unsetenv(platform::cdaudio::kImagesVariable);
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(listed.back(), audio.string());
}

} // namespace
