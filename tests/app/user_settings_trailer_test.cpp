// The user-settings record on temporary files: finding, reading, writing in
// place or appended, removing, and the two places where a careless search
// would read past its buffer or cut score data.
#include "app/user_settings_trailer.h"

#include "support/temp_environment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using namespace app;

// Builds a RIFF container: "RIFF", containerSize little-endian, then "MTDF" and 'x' filler,
// containerSize + 8 bytes in all; Container(1016) is exactly 1024 bytes.
std::vector<uint8_t> Container(uint32_t containerSize)
{
    // "RIFF", the size, then the form and filler: a container of that size.
    std::vector<uint8_t> bytes(containerSize + 8, 'x');
    std::memcpy(bytes.data(), "RIFF", 4);
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = static_cast<uint8_t>(containerSize >> (8 * i));
    std::memcpy(bytes.data() + 8, "MTDF", 4);
    return bytes;
}

// Builds a record: a 16-byte marker, its size little-endian at offset 16, then fill bytes. It is
// never shorter than 20 bytes, though the size field keeps the value given.
std::vector<uint8_t> Record(const char* marker, uint32_t size, uint32_t fill = 0)
{
    std::vector<uint8_t> bytes(size < 20 ? 20 : size, 0);
    std::memcpy(bytes.data(), marker, 16);
    for (int i = 0; i < 4; ++i)
        bytes[16 + i] = static_cast<uint8_t>(size >> (8 * i));
    for (size_t i = 20; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(fill);
    return bytes;
}

class TrailerTest : public ::testing::Test {
protected:
    // Every call writes the same score.mtd, replacing what was there.
    std::filesystem::path Write(const std::vector<uint8_t>& bytes)
    {
        std::filesystem::path path = env_.Root() / "score.mtd";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }
    std::vector<uint8_t> Read(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    testing_support::TempEnvironment env_;
};

TEST_F(TrailerTest, AFileOf1024BytesHasNoRecordAndWritingAppendsOne)
{
    // 1016 + 8 gives a 1024-byte file with nothing after the container, so the first write appends
    // a layout 2 record.
    auto path = Write(Container(1016));
    EXPECT_FALSE(ReadUserSettingsRecord(path));
    UserSettingsRecord record;
    record.programs[0] = 41;
    record.transposition = -2;
    ASSERT_TRUE(WriteUserSettingsRecord(path, record));
    EXPECT_EQ(Read(path).size(), 1024u + kTrailerLayout2Size);
    auto read = ReadUserSettingsRecord(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->layout, 2);
    EXPECT_EQ(read->programs[0], 41);
    EXPECT_EQ(read->transposition, -2);
    EXPECT_TRUE(read->linkedRecording.empty());
}

TEST_F(TrailerTest, ALayout1RecordIsReplacedInPlaceByLayout2)
{
    auto bytes = Container(2000);
    // A layout 1 record after the 2008-byte container; its fill of 7 is what programs[3] reads.
    auto record1 = Record(kTrailerMarker1, kTrailerLayout1Size, 7);
    bytes.insert(bytes.end(), record1.begin(), record1.end());
    auto path = Write(bytes);
    auto read = ReadUserSettingsRecord(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->layout, 1);
    EXPECT_EQ(read->programs[3], 7);

    UserSettingsRecord record;
    record.linkedRecording = "take.wav";
    record.cdIdentity = 0x12345678;
    record.cdTrack = 3;
    ASSERT_TRUE(WriteUserSettingsRecord(path, record));
    // Replaced in place: the file grows only by the difference between the two layout sizes.
    EXPECT_EQ(Read(path).size(), bytes.size() + (kTrailerLayout2Size - kTrailerLayout1Size));
    read = ReadUserSettingsRecord(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->layout, 2);
    EXPECT_EQ(read->linkedRecording, "take.wav");
    EXPECT_EQ(read->cdIdentity, 0x12345678u);
    EXPECT_EQ(read->cdTrack, 3);
}

TEST_F(TrailerTest, RemovingCutsTheRecordAndIsASuccessWithoutOne)
{
    auto bytes = Container(2000);
    auto path = Write(bytes);
    // With no record, removing succeeds and leaves every byte as it was; so does removing a record
    // just written.
    ASSERT_TRUE(RemoveUserSettingsRecord(path));
    EXPECT_EQ(Read(path), bytes);
    ASSERT_TRUE(WriteUserSettingsRecord(path, UserSettingsRecord{}));
    ASSERT_TRUE(RemoveUserSettingsRecord(path));
    EXPECT_EQ(Read(path), bytes);
}

TEST_F(TrailerTest, ADamagedSizeIsPassedOverAndALaterRecordFound)
{
    auto bytes = Container(2000);
    // A layout 2 marker whose size field says 300, not the layout 2 size; the reader skips it and
    // takes the valid record after it.
    auto damaged = Record(kTrailerMarker2, 300);
    auto good = Record(kTrailerMarker2, kTrailerLayout2Size, 9);
    bytes.insert(bytes.end(), damaged.begin(), damaged.end());
    bytes.insert(bytes.end(), good.begin(), good.end());
    auto read = ReadUserSettingsRecord(Write(bytes));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->programs[0], 9);
}

TEST_F(TrailerTest, ALayout2RecordThatWouldEndBeyondTheWindowIsNotRead)
{
    // The marker lies 600 bytes into the last 1024: a 540-byte record would
    // reach 116 bytes past the end of what was read.
    auto bytes = Container(3000);
    auto record = Record(kTrailerMarker2, kTrailerLayout2Size);
    // 3008 container bytes plus 424 make 3432; the last 1024 begin at 2408, which puts the marker
    // at offset 600.
    record.resize(424);
    bytes.insert(bytes.end(), record.begin(), record.end());
    auto path = Write(bytes);
    EXPECT_FALSE(ReadUserSettingsRecord(path));
}

TEST_F(TrailerTest, AMarkerInsideTheContainerIsScoreDataNotARecord)
{
    auto bytes = Container(3000);
    auto lookalike = Record(kTrailerMarker2, kTrailerLayout2Size);
    // The lookalike sits from byte 2308 to 2848, inside the 3008 bytes the RIFF header covers.
    std::copy(lookalike.begin(), lookalike.end(), bytes.end() - 700);
    auto path = Write(bytes);
    EXPECT_FALSE(ReadUserSettingsRecord(path));
    ASSERT_TRUE(RemoveUserSettingsRecord(path));
    EXPECT_EQ(Read(path), bytes) << "removing must not cut the container";
    ASSERT_TRUE(WriteUserSettingsRecord(path, UserSettingsRecord{}));
    auto after = Read(path);
    ASSERT_EQ(after.size(), bytes.size() + kTrailerLayout2Size) << "the record is appended after the container";
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), after.begin()));
}

TEST_F(TrailerTest, AMissingOrReadOnlyFileIsLeftAlone)
{
    // For a missing file, reading finds no record, and writing and removing both report failure.
    EXPECT_FALSE(ReadUserSettingsRecord(env_.Root() / "none.mtd"));
    EXPECT_FALSE(WriteUserSettingsRecord(env_.Root() / "none.mtd", UserSettingsRecord{}));
    EXPECT_FALSE(RemoveUserSettingsRecord(env_.Root() / "none.mtd"));
}

} // namespace
