// The Standard MIDI File writer, byte for byte, and through an independent reader.
#include "playback/file_exception.h"
#include "playback/midi_file_writer.h"
#include "platform/file_access.h"

#include "support/temp_environment.h"
#include "support/unprivileged.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <vector>

using playback::FileException;
using playback::MidiFile;
using playback::kMidiMaxDelta;

namespace {

using Bytes = std::vector<uint8_t>;

// Reads the whole file as raw bytes so tests can compare the output exactly, including any
// non-text bytes.
Bytes ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Builds the 22 bytes that come before every track: the MThd chunk (length 6, format 0, one track,
// 48 ticks per quarter note), then "MTrk" and the track length as four big-endian bytes. For
// example, a track length of 4 gives 0, 0, 0, 4 as the last four bytes.
Bytes Prelude(uint32_t trackLength)
{
    return {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 48, 'M', 'T', 'r', 'k',
            static_cast<uint8_t>(trackLength >> 24), static_cast<uint8_t>(trackLength >> 16),
            static_cast<uint8_t>(trackLength >> 8), static_cast<uint8_t>(trackLength)};
}

// Each test writes into the root of its own TempEnvironment, so file names can repeat across
// tests.
class MidiFileTest : public ::testing::Test {
protected:
    std::filesystem::path PathFor(const char* name) const { return env_.Root() / name; }

    // Track events of one build: Begin, the given calls, End at `endTime`.
    Bytes TrackOf(const std::function<void(MidiFile&)>& calls, int32_t endTime)
    {
        auto path = PathFor("track.mid");
        {
            // The inner scope destroys the writer before the file is read back, so the finished
            // file is what gets compared.
            MidiFile file(path);
            EXPECT_TRUE(file.Begin(1, 1));
            calls(file);
            EXPECT_TRUE(file.End(endTime));
            EXPECT_TRUE(file.Finish());
        }
        Bytes bytes = ReadAll(path);
        EXPECT_GE(bytes.size(), 22u);
        // The track length is taken from the real file size. The prelude comparison then checks
        // that the length field the writer stored matches the bytes that follow it.
        uint32_t length = static_cast<uint32_t>(bytes.size() - 22);
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 22), Prelude(length));
        return Bytes(bytes.begin() + 22, bytes.end());
    }

    testing_support::TempEnvironment env_;
};

TEST_F(MidiFileTest, EmptySequenceIsPreludeAndEndOfTrack)
{
    auto path = PathFor("empty.mid");
    {
        MidiFile file(path);
        ASSERT_TRUE(file.Begin(0, 0));
        // End(0) places end-of-track one tick after the given time. With no events, that gives
        // delta 0x01, then FF 2F 00, so the track length is 4.
        ASSERT_TRUE(file.End(0));
        ASSERT_TRUE(file.Finish());
    }
    Bytes expected = Prelude(4);
    expected.insert(expected.end(), {0x01, 0xFF, 0x2F, 0x00});
    EXPECT_EQ(ReadAll(path), expected);
}

// One row of the encoding table. The calls run between Begin and End(endTime), and expected holds
// only the track bytes after the prelude.
struct TrackCase {
    const char* name;
    std::function<void(MidiFile&)> calls;
    int32_t endTime;
    Bytes expected;
};

TEST_F(MidiFileTest, TrackEventsAreEncodedExactly)
{
    const std::vector<TrackCase> cases = {
        {"running status across two note-ons",
         [](MidiFile& f) {
             f.ChannelEvent(0, 0x90, 0, 60, 100);
             // The second note-on has the same status as the first, so running status drops it.
             // Only delta 48 (0x30) and the two data bytes follow.
             f.ChannelEvent(48, 0x90, 0, 62, 100);
         },
         48, {0x00, 0x90, 0x3C, 0x64, 0x30, 0x3E, 0x64, 0x01, 0xFF, 0x2F, 0x00}},
        {"program change has one data byte and breaks running status",
         [](MidiFile& f) {
             f.ChannelEvent(0, 0x90, 0, 60, 100);
             // The second data byte 99 is not written, because program change (0xC0) carries one
             // byte. The next note-on has a different status from the last one written, so it
             // spells out 0x90 again.
             f.ChannelEvent(0, 0xC0, 0, 24, 99);
             f.ChannelEvent(0, 0x90, 0, 64, 100);
         },
         0, {0x00, 0x90, 0x3C, 0x64, 0x00, 0xC0, 0x18, 0x00, 0x90, 0x40, 0x64, 0x01, 0xFF, 0x2F, 0x00}},
        {"channel pressure has one data byte",
         [](MidiFile& f) { f.ChannelEvent(0, 0xD0, 3, 50, 0); },
         0, {0x00, 0xD3, 0x32, 0x01, 0xFF, 0x2F, 0x00}},
        {"another channel writes its status",
         [](MidiFile& f) {
             f.ChannelEvent(0, 0x90, 0, 60, 100);
             // Channel 9 needs status 0x99. The third event repeats 0x99, so it falls back to
             // running status and writes just 0x25 0x00.
             f.ChannelEvent(0, 0x90, 9, 37, 90);
             f.ChannelEvent(0, 0x90, 9, 37, 0);
         },
         0, {0x00, 0x90, 0x3C, 0x64, 0x00, 0x99, 0x25, 0x5A, 0x00, 0x25, 0x00, 0x01, 0xFF, 0x2F, 0x00}},
        {"delta of 200",
         [](MidiFile& f) { f.ChannelEvent(200, 0x80, 1, 60, 0); },
         200, {0x81, 0x48, 0x81, 0x3C, 0x00, 0x01, 0xFF, 0x2F, 0x00}},
        {"deltas of 127 and 128",
         [](MidiFile& f) {
             f.ChannelEvent(127, 0x90, 0, 1, 1);
             f.ChannelEvent(255, 0x90, 0, 2, 2);
         },
         255, {0x7F, 0x90, 0x01, 0x01, 0x81, 0x00, 0x02, 0x02, 0x01, 0xFF, 0x2F, 0x00}},
        {"delta of 16383",
         [](MidiFile& f) { f.ChannelEvent(16383, 0x90, 0, 60, 1); },
         16383, {0xFF, 0x7F, 0x90, 0x3C, 0x01, 0x01, 0xFF, 0x2F, 0x00}},
        {"delta of 16384",
         [](MidiFile& f) { f.ChannelEvent(16384, 0x90, 0, 60, 1); },
         16384, {0x81, 0x80, 0x00, 0x90, 0x3C, 0x01, 0x01, 0xFF, 0x2F, 0x00}},
        {"largest delta, four bytes",
         [](MidiFile& f) { f.ChannelEvent((1 << 28) - 1, 0x90, 0, 60, 1); },
         (1 << 28) - 1, {0xFF, 0xFF, 0xFF, 0x7F, 0x90, 0x3C, 0x01, 0x01, 0xFF, 0x2F, 0x00}},
        {"tempo of 750000 microseconds",
         [](MidiFile& f) { f.Tempo(750000, 0); },
         0, {0x00, 0xFF, 0x51, 0x03, 0x0B, 0x71, 0xB0, 0x01, 0xFF, 0x2F, 0x00}},
        {"a tempo between two note-ons makes the second write its status",
         [](MidiFile& f) {
             f.ChannelEvent(0, 0x90, 0, 60, 100);
             f.Tempo(500000, 24);
             f.ChannelEvent(24, 0x90, 0, 62, 100);
         },
         24, {0x00, 0x90, 0x3C, 0x64, 0x18, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0x90, 0x3E, 0x64,
              0x01, 0xFF, 0x2F, 0x00}},
        {"an event earlier than the last one gets delta 0",
         [](MidiFile& f) {
             f.ChannelEvent(96, 0x90, 0, 60, 100);
             f.ChannelEvent(50, 0x90, 0, 60, 0);
         },
         96, {0x60, 0x90, 0x3C, 0x64, 0x00, 0x3C, 0x00, 0x01, 0xFF, 0x2F, 0x00}},
        {"time signature 3/4, then 6/8",
         [](MidiFile& f) {
             f.TimeSignature(3, 48, 0);
             f.TimeSignature(6, 24, 144);
         },
         144, {0x00, 0xFF, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08, 0x81, 0x10, 0xFF, 0x58, 0x04, 0x06, 0x03, 0x18,
               0x08, 0x01, 0xFF, 0x2F, 0x00}},
        {"a dotted beat writes no time signature",
         [](MidiFile& f) { EXPECT_TRUE(f.TimeSignature(2, 72, 0)); },
         0, {0x01, 0xFF, 0x2F, 0x00}},
        {"advancing writes nothing",
         [](MidiFile& f) { EXPECT_TRUE(f.AdvanceTo(500)); },
         0, {0x01, 0xFF, 0x2F, 0x00}},
        {"end after the last event",
         [](MidiFile& f) { f.ChannelEvent(10, 0x90, 0, 60, 100); },
         20, {0x0A, 0x90, 0x3C, 0x64, 0x0B, 0xFF, 0x2F, 0x00}},
    };
    // Every case rebuilds the same track.mid, and the previous case's file is replaced.
    // SCOPED_TRACE names the failing row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TrackOf(c.calls, c.endTime), c.expected);
    }
}

// Out-of-range tempos are clamped, not refused, and both calls return true. A tempo of 0 is
// written as 1 (00 00 01), and 0x01000000 becomes FF FF FF, the largest value three bytes hold.
TEST_F(MidiFileTest, TempoOutsideThreeBytesIsKeptInRange)
{
    Bytes track = TrackOf([](MidiFile& f) {
        EXPECT_TRUE(f.Tempo(0, 0));
        EXPECT_TRUE(f.Tempo(0x01000000, 0));
    }, 0);
    EXPECT_EQ(track, (Bytes{0x00, 0xFF, 0x51, 0x03, 0x00, 0x00, 0x01, 0x00, 0xFF, 0x51, 0x03, 0xFF, 0xFF, 0xFF,
                            0x01, 0xFF, 0x2F, 0x00}));
}

// With 48 ticks per quarter, a beat of 192 >> p ticks gives denominator power p. For example, 48
// gives 2 (a quarter) and 3 gives 6. Lengths that are not 192 halved a whole number of times from
// 0 to 6 give no power: dotted lengths like 72, 36 and 144, lengths longer than a whole note like
// 384, and zero or negative lengths.
TEST_F(MidiFileTest, DenominatorPowerOfBeatLengths)
{
    const std::vector<std::pair<int32_t, std::optional<int>>> cases = {
        {48, 2}, {96, 1}, {192, 0}, {24, 3}, {12, 4}, {6, 5}, {3, 6},
        {72, std::nullopt}, {36, std::nullopt}, {144, std::nullopt}, {384, std::nullopt},
        {768, std::nullopt}, {0, std::nullopt}, {-48, std::nullopt},
    };
    // Each row prints its beat length on failure, so a wrong row is easy to find.
    for (const auto& [beat, power] : cases)
        EXPECT_EQ(MidiFile::DenominatorPower(beat), power) << "beat " << beat;
}

TEST_F(MidiFileTest, ValuesOutsideMidiRangeNeverReachTheFile)
{
    // Every rejected call returns false and leaves the track untouched. The rejections are: note
    // 128, velocity 200, note -1, channel 16, system status 0xF0, a status with channel bits
    // already set (0x95), and a byte without the status bit (0x70). Only the program change
    // reaches the file.
    Bytes track = TrackOf([](MidiFile& f) {
        EXPECT_FALSE(f.ChannelEvent(0, 0x90, 0, 128, 100));
        EXPECT_FALSE(f.ChannelEvent(0, 0x90, 0, 60, 200));
        EXPECT_FALSE(f.ChannelEvent(0, 0x90, 0, -1, 100));
        EXPECT_FALSE(f.ChannelEvent(0, 0x90, 16, 60, 100));
        EXPECT_FALSE(f.ChannelEvent(0, 0xF0, 0, 60, 100));
        EXPECT_FALSE(f.ChannelEvent(0, 0x95, 0, 60, 100));
        EXPECT_FALSE(f.ChannelEvent(0, 0x70, 0, 60, 100));
        EXPECT_TRUE(f.ChannelEvent(0, 0xC0, 0, 5, 300));   // the unused second byte is ignored
    }, 0);
    EXPECT_EQ(track, (Bytes{0x00, 0xC0, 0x05, 0x01, 0xFF, 0x2F, 0x00}));
}

// A delta of 2^28 would need a fifth variable-length byte, so the event is refused rather than
// truncated.
TEST_F(MidiFileTest, DeltaBeyondFourBytesFails)
{
    MidiFile file(PathFor("long.mid"));
    ASSERT_TRUE(file.Begin(0, 0));
    EXPECT_FALSE(file.ChannelEvent(1 << 28, 0x90, 0, 60, 100));
    EXPECT_TRUE(file.Discard());
}

TEST_F(MidiFileTest, EndNearTheLargestTimeDoesNotOverflow)
{
    // The end time handed to End is INT32_MAX, so the end-of-track tick, one later, no longer fits
    // in an int32_t.
    const int32_t last = INT32_MAX - 1000;
    auto path = PathFor("late.mid");
    {
        MidiFile file(path);
        ASSERT_TRUE(file.Begin(0, 0));
        // The clock walks there in the longest steps a delta can take.
        for (int64_t t = kMidiMaxDelta; t < last; t += kMidiMaxDelta)
            ASSERT_TRUE(file.ChannelEvent(static_cast<int32_t>(t), 0xB0, 0, 7, 100));
        // The last loop event lies at most kMidiMaxDelta before `last`, so this delta still fits
        // in four bytes.
        ASSERT_TRUE(file.ChannelEvent(last, 0x90, 0, 60, 0));
        ASSERT_TRUE(file.End(INT32_MAX));   // the end event lands at 2^31
        ASSERT_TRUE(file.Finish());
    }
    Bytes bytes = ReadAll(path);
    // 26 bytes is the 22-byte prelude plus the shortest possible track, so the five-byte slice
    // below cannot reach into the prelude.
    ASSERT_GE(bytes.size(), 26u);
    // 1001 ticks from the last note to 2^31: 87 69.
    EXPECT_EQ(Bytes(bytes.end() - 5, bytes.end()), (Bytes{0x87, 0x69, 0xFF, 0x2F, 0x00}));
}

// A second Begin throws away the note written after the first one, and the result equals the empty
// sequence byte for byte.
TEST_F(MidiFileTest, BeginAgainStartsTheFileOver)
{
    auto path = PathFor("again.mid");
    {
        MidiFile file(path);
        ASSERT_TRUE(file.Begin(0, 0));
        ASSERT_TRUE(file.ChannelEvent(10, 0x90, 0, 60, 100));
        ASSERT_TRUE(file.Begin(0, 0));
        ASSERT_TRUE(file.End(0));
        ASSERT_TRUE(file.Finish());
    }
    Bytes expected = Prelude(4);
    expected.insert(expected.end(), {0x01, 0xFF, 0x2F, 0x00});
    EXPECT_EQ(ReadAll(path), expected);
}

// The constructor opens the output at once, so a missing folder surfaces as an exception there.
// The exception carries the errno (ENOENT), the path as given, and a message naming the file.
TEST_F(MidiFileTest, FileThatCannotBeCreatedRaisesTheFileError)
{
    auto path = PathFor("no-such-folder") / "out.mid";
    try {
        MidiFile file(path);
        FAIL() << "no exception";
    } catch (const FileException& error) {
        EXPECT_EQ(error.GetCause(), FileException::kGeneric);
        EXPECT_EQ(error.OsError(), ENOENT);
        EXPECT_EQ(error.Path(), path);
        EXPECT_THAT(error.what(), ::testing::HasSubstr("out.mid"));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

// After Discard, the writer reports an empty Path. Later writes return false and create nothing.
TEST_F(MidiFileTest, DiscardRemovesTheFile)
{
    auto path = PathFor("discarded.mid");
    MidiFile file(path);
    // Nothing appears under the target's name before the file is finished.
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_TRUE(file.Begin(2, 3));
    ASSERT_TRUE(file.ChannelEvent(0, 0x90, 0, 60, 100));
    EXPECT_TRUE(file.Discard());
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(file.Path().empty());
    // Nothing more reaches the disk.
    EXPECT_FALSE(file.ChannelEvent(1, 0x90, 0, 60, 0));
    EXPECT_FALSE(file.End(1));
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A refused first event followed by Discard must not leave an empty or partial file behind.
TEST_F(MidiFileTest, FailedFirstOperationLeavesNoFile)
{
    auto path = PathFor("first.mid");
    MidiFile file(path);
    ASSERT_TRUE(file.Begin(0, 0));
    ASSERT_FALSE(file.ChannelEvent(0, 0x90, 0, 300, 0));
    ASSERT_TRUE(file.Discard());
    EXPECT_FALSE(std::filesystem::exists(path));
}

// With an empty path, every call that would write bytes fails. AdvanceTo, Finish and Discard still
// succeed, since there is nothing to commit or remove.
TEST_F(MidiFileTest, WriterWithoutFileFailsEveryWrite)
{
    MidiFile file{std::filesystem::path()};
    EXPECT_FALSE(file.Begin(0, 0));
    EXPECT_FALSE(file.ChannelEvent(0, 0x90, 0, 60, 100));
    EXPECT_FALSE(file.Tempo(500000, 0));
    EXPECT_FALSE(file.TimeSignature(4, 48, 0));
    EXPECT_FALSE(file.End(0));
    EXPECT_TRUE(file.AdvanceTo(10));
    EXPECT_TRUE(file.Finish());
    EXPECT_TRUE(file.Discard());
}

// Once finished, the writer accepts nothing more, and the 26-byte file on disk stays as it was.
TEST_F(MidiFileTest, ClosedWriterFailsEveryWrite)
{
    auto path = PathFor("closed.mid");
    MidiFile file(path);
    ASSERT_TRUE(file.Begin(0, 0));
    ASSERT_TRUE(file.End(0));
    ASSERT_TRUE(file.Finish());
    EXPECT_FALSE(file.ChannelEvent(0, 0x90, 0, 60, 100));
    EXPECT_FALSE(file.Begin(0, 0));
    EXPECT_EQ(ReadAll(path).size(), 26u);
}

// The 1000-byte file's content is gone entirely. The result is exactly the 26-byte empty sequence,
// not the old bytes with new ones written over them.
TEST_F(MidiFileTest, ExistingFileIsReplaced)
{
    auto path = PathFor("old.mid");
    {
        std::ofstream old(path, std::ios::binary);
        old << std::string(1000, 'x');
    }
    {
        MidiFile file(path);
        ASSERT_TRUE(file.Begin(0, 0));
        ASSERT_TRUE(file.End(0));
        ASSERT_TRUE(file.Finish());
    }
    EXPECT_EQ(ReadAll(path).size(), 26u);
}

// Same as ReadAll but returns a string, for comparing against text the test wrote.
std::string TextOf(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Writes text in binary mode, so the bytes on disk are exactly the string.
void WriteText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A failed or unfinished export leaves an existing file as it was, and the
// folder holds no temporary file afterwards.
TEST_F(MidiFileTest, FailedExportKeepsTheExistingFile)
{
    auto path = PathFor("kept.mid");
    // The first pass discards explicitly. The second lets the unfinished writer go out of scope,
    // so its destructor alone must leave the target and the folder clean.
    for (bool discard : {true, false}) {
        WriteText(path, "the user's file");
        {
            MidiFile file(path);
            ASSERT_TRUE(file.Begin(0, 0));
            ASSERT_FALSE(file.ChannelEvent(0, 0x90, 0, 300, 0));
            if (discard) {
                EXPECT_TRUE(file.Discard());
            }
        }
        EXPECT_EQ(TextOf(path), "the user's file") << discard;
        // Counts leftover entries ending in ".tmp" in the test root; any such entry means a
        // temporary survived the failed export.
        int entries = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(env_.Root()))
            entries += entry.path().extension() == ".tmp" ? 1 : 0;
        EXPECT_EQ(entries, 0) << discard;
    }
}

// A pipe or device under the target's name is refused, never replaced or removed.
TEST_F(MidiFileTest, TargetThatIsNoRegularFileIsRefused)
{
    auto fifo = PathFor("pipe.mid");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Holding the FIFO open for reading means an open for writing by the writer does not wait for
    // a reader. The non-blocking flag keeps this open itself from waiting for a writer.
    int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    // A FIFO, a character device and a directory are each expected to throw with the exact path.
    // The exception may come from the constructor, Begin or Discard, since all three run inside
    // the try.
    for (const std::filesystem::path& target : {fifo, std::filesystem::path("/dev/null"), env_.Root()}) {
        try {
            MidiFile file(target);
            file.Begin(0, 0);
            file.Discard();
            ADD_FAILURE() << target << " was accepted";
        } catch (const FileException& error) {
            EXPECT_EQ(error.Path(), target);
        }
    }
    ::close(reader);
    // The refused targets still exist with their original types afterwards.
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

// A link is followed: the file it names gets the export, the link stays.
TEST_F(MidiFileTest, LinkedTargetReplacesTheFileItNames)
{
    auto real = PathFor("real.mid"), link = PathFor("link.mid");
    WriteText(real, "old");
    // The writer is given the link's path, while the size check reads the real file.
    std::filesystem::create_symlink(real, link);
    {
        MidiFile file(link);
        ASSERT_TRUE(file.Begin(0, 0));
        ASSERT_TRUE(file.End(0));
        ASSERT_TRUE(file.Finish());
    }
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadAll(real).size(), 26u);
}

// An export killed half-way leaves its temporary beside the target; the
// next export to that folder removes it, and keeps the mode of the file it
// replaces.
TEST_F(MidiFileTest, ExportAfterAKilledOneRemovesItsTemporary)
{
    auto path = PathFor("song.mid");
    WriteText(path, "the user's file");
    // Mode 0600 is chosen so the final stat can tell whether the replacing file kept the old mode.
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    // The child is killed by SIGKILL mid-export, so no destructor or cleanup runs, and its
    // temporary stays on disk. _exit only runs if the signal somehow does not end the process.
    const pid_t killed = ::fork();
    if (killed == 0) {
        MidiFile file(path);
        file.Begin(0, 0);
        file.ChannelEvent(0, 0x90, 0, 60, 100);
        ::raise(SIGKILL);
        ::_exit(0);
    }
    ASSERT_GT(killed, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(killed, &status, 0), killed);
    ASSERT_TRUE(WIFSIGNALED(status));
    // TemporaryNameFor, given the target, the dead child's pid and 0, yields the temporary name
    // the test expects to find on disk.
    const auto leftover = platform::TemporaryNameFor(path, killed, 0);
    ASSERT_TRUE(std::filesystem::exists(leftover));
    EXPECT_EQ(TextOf(path), "the user's file");

    {
        // Merely constructing a writer for another file in the same folder is expected to remove
        // the dead process's temporary.
        MidiFile file(PathFor("other.mid"));
        EXPECT_FALSE(std::filesystem::exists(leftover)) << "gone when the next export starts";
        file.Discard();
    }
    {
        MidiFile file(path);
        ASSERT_TRUE(file.Begin(0, 0));
        ASSERT_TRUE(file.End(0));
        ASSERT_TRUE(file.Finish());
    }
    EXPECT_EQ(ReadAll(path).size(), 26u);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // Only the permission bits are compared, so the file-type bits in st_mode do not matter.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

// In a folder the user may not write, the export fails at once and the
// existing (writable) file keeps its content.
TEST_F(MidiFileTest, ReadOnlyFolderKeepsTheExistingFile)
{
    // The folder becomes read-only (0555) while the file inside stays writable (0666). A writer
    // that built its output beside the target cannot proceed, even though the target itself could
    // be written in place.
    auto folder = PathFor("locked");
    std::filesystem::create_directory(folder);
    auto path = folder / "song.mid";
    WriteText(path, "the user's file");
    ::chmod(path.c_str(), 0666);
    ::chmod(folder.c_str(), 0555);
    ::chmod(env_.Root().c_str(), 0711); // the unprivileged side reaches the folder
    // The lambda runs without privileges and returns an empty string on success, or a description
    // of what went wrong. The constructor must fail with EACCES, and the file must be unchanged.
    std::string failure = testing_support::RunUnprivileged(folder, [&]() -> std::string {
        try {
            MidiFile file(path);
            return "the writer was made";
        } catch (const FileException& error) {
            if (error.OsError() != EACCES)
                return std::string("unexpected error: ") + error.what();
        }
        return TextOf(path) == "the user's file" ? "" : "the file changed";
    });
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(TextOf(path), "the user's file");
}

// An independent reader agrees with what the writer means.
TEST_F(MidiFileTest, MidicsvReadsTheEvents)
{
    // The test is skipped, not failed, when the midicsv tool is absent from the PATH.
    if (std::system("command -v midicsv >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "midicsv is not installed";
    auto path = PathFor("check.mid");
    {
        MidiFile file(path);
        // The header line expected below shows format 0, one track and 48 ticks per quarter,
        // whatever values Begin is given.
        ASSERT_TRUE(file.Begin(1, 2));
        // A beat of 48 ticks gives denominator power 2, which appears as "4, 2, 24, 8" in the CSV.
        ASSERT_TRUE(file.TimeSignature(4, 48, 0));
        ASSERT_TRUE(file.Tempo(750000, 0));
        ASSERT_TRUE(file.ChannelEvent(0, 0xC0, 0, 24, 0));
        ASSERT_TRUE(file.ChannelEvent(0, 0x90, 0, 60, 100));
        ASSERT_TRUE(file.ChannelEvent(0, 0x90, 9, 37, 90));
        ASSERT_TRUE(file.ChannelEvent(45, 0x90, 0, 60, 0));
        ASSERT_TRUE(file.ChannelEvent(46, 0x90, 9, 37, 0));
        ASSERT_TRUE(file.Tempo(500000, 48));
        // A delta of 20000 - 48 = 19952 needs a multi-byte delta. midicsv still reports this
        // controller event at absolute time 20000.
        ASSERT_TRUE(file.ChannelEvent(20000, 0xB0, 1, 126, 1));
        ASSERT_TRUE(file.End(20000));
        ASSERT_TRUE(file.Finish());
    }
    auto csv = PathFor("check.csv");
    // The paths are wrapped in single quotes so spaces in the temporary root survive the shell.
    std::string command = "midicsv '" + path.string() + "' '" + csv.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(csv);
    std::stringstream text;
    text << in.rdbuf();
    // End_track appears at 20001 because End(20000) places end-of-track one tick after the given
    // time.
    EXPECT_EQ(text.str(),
              "0, 0, Header, 0, 1, 48\n"
              "1, 0, Start_track\n"
              "1, 0, Time_signature, 4, 2, 24, 8\n"
              "1, 0, Tempo, 750000\n"
              "1, 0, Program_c, 0, 24\n"
              "1, 0, Note_on_c, 0, 60, 100\n"
              "1, 0, Note_on_c, 9, 37, 90\n"
              "1, 45, Note_on_c, 0, 60, 0\n"
              "1, 46, Note_on_c, 9, 37, 0\n"
              "1, 48, Tempo, 500000\n"
              "1, 20000, Control_c, 1, 126, 1\n"
              "1, 20001, End_track\n"
              "0, 0, End_of_file\n");
}

} // namespace
