// Standard MIDI File writer: format 0, one track, running status, meta events
// for tempo, time signature and the end of the track.
#include "playback/midi_file_writer.h"

#include "playback/file_exception.h"

#include <cerrno>
#include <string>
#include <unistd.h>

namespace playback {

namespace {

constexpr uint8_t kMetaEvent = 0xFF;
constexpr uint8_t kMetaTempo = 0x51;
constexpr uint8_t kMetaTimeSignature = 0x58;
constexpr uint8_t kMetaEndOfTrack = 0x2F;
constexpr uint8_t kClocksPerClick = 24;
constexpr uint8_t kThirtySecondsPerQuarter = 8;

void PutBigEndian32(uint8_t* out, uint32_t value)
{
    out[0] = static_cast<uint8_t>(value >> 24);
    out[1] = static_cast<uint8_t>(value >> 16);
    out[2] = static_cast<uint8_t>(value >> 8);
    out[3] = static_cast<uint8_t>(value);
}

} // namespace

MidiFile::MidiFile(std::filesystem::path path) : path_(std::move(path))
{
    if (path_.empty())
        return;
    // The file is written beside its target and renamed over it only when
    // complete, so a failed export never costs the file that was there; the
    // temporaries an interrupted export left in that folder go first.
    std::string error;
    if (!output_.Open(path_, error))
        throw FileException(FileException::kGeneric, errno ? errno : EIO, path_);
}

MidiFile::~MidiFile() = default; // never finished: the target keeps what it held

std::optional<int> MidiFile::DenominatorPower(int32_t beatTicks)
{
    if (beatTicks == kMidiTicksPerQuarter)
        return 2;
    if (beatTicks <= 0)
        return std::nullopt;
    int power = 7;
    for (int32_t q = beatTicks / 3; q != 0; q /= 2) {
        if (q % 2 == 1 && q > 1)
            return std::nullopt;
        --power;
    }
    if (power < 0)
        return std::nullopt;
    return power;
}

bool MidiFile::WriteBytes(const void* bytes, size_t count)
{
    return Stream() && std::fwrite(bytes, 1, count, Stream()) == count;
}

bool MidiFile::WriteDelta(int64_t time)
{
    // The clock never runs backwards: an early event is written at the last time.
    int64_t delta = time > lastTime_ ? time - lastTime_ : 0;
    if (delta > kMidiMaxDelta)
        return false;
    lastTime_ += delta;
    uint8_t bytes[4];
    int count = 0;
    bytes[3] = static_cast<uint8_t>(delta & 0x7F);
    count = 1;
    while ((delta >>= 7) != 0) {
        bytes[3 - count] = static_cast<uint8_t>(0x80 | (delta & 0x7F));
        ++count;
    }
    return WriteBytes(bytes + 4 - count, static_cast<size_t>(count));
}

bool MidiFile::WriteMeta(int64_t time, uint8_t type, const uint8_t* data, uint8_t length)
{
    if (!Stream() || !WriteDelta(time))
        return false;
    uint8_t head[3] = {kMetaEvent, type, length};
    runningStatus_ = 0;   // the next channel event must name its status again
    return WriteBytes(head, sizeof head) && (length == 0 || WriteBytes(data, length));
}

bool MidiFile::ChannelEvent(int32_t time, int status, int channel, int data1, int data2)
{
    if (!Stream() || !IsValidChannelEvent(status, channel, data1, data2))
        return false;
    if (!WriteDelta(time))
        return false;
    uint8_t bytes[3];
    size_t count = 0;
    int statusByte = status | channel;
    if (statusByte != runningStatus_) {
        bytes[count++] = static_cast<uint8_t>(statusByte);
        runningStatus_ = statusByte;
    }
    bytes[count++] = static_cast<uint8_t>(data1);
    if (status != kMidiProgramChange && status != kMidiChannelPressure)
        bytes[count++] = static_cast<uint8_t>(data2);
    return WriteBytes(bytes, count);
}

bool MidiFile::Tempo(uint32_t microsecondsPerQuarter, int32_t time)
{
    // Three bytes hold the value; a tempo of zero would stop time altogether.
    uint32_t value = microsecondsPerQuarter == 0 ? 1
        : microsecondsPerQuarter > kMidiMaxTempo ? kMidiMaxTempo : microsecondsPerQuarter;
    uint8_t data[3] = {static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
                       static_cast<uint8_t>(value)};
    return WriteMeta(time, kMetaTempo, data, sizeof data);
}

bool MidiFile::TimeSignature(int numerator, int32_t beatTicks, int32_t time)
{
    if (!Stream())
        return false;
    auto power = DenominatorPower(beatTicks);
    if (!power || numerator < 1 || numerator > 255)
        return true;   // no form a time-signature event can carry: none is written
    uint8_t data[4] = {static_cast<uint8_t>(numerator), static_cast<uint8_t>(*power), kClocksPerClick,
                       kThirtySecondsPerQuarter};
    return WriteMeta(time, kMetaTimeSignature, data, sizeof data);
}

bool MidiFile::AdvanceTo(int32_t)
{
    return true;
}

bool MidiFile::Begin(int, int)
{
    if (!Stream())
        return false;
    // A new performance replaces whatever an earlier one wrote.
    if (std::fflush(Stream()) != 0 || std::fseek(Stream(), 0, SEEK_SET) != 0 ||
        ::ftruncate(::fileno(Stream()), 0) != 0)
        return false;
    runningStatus_ = 0;
    lastTime_ = 0;
    static const uint8_t prelude[kMidiFilePreludeSize] = {
        'M', 'T', 'h', 'd', 0, 0, 0, 6,
        0, 0,                       // format 0
        0, 1,                       // one track
        0, kMidiTicksPerQuarter,    // division
        'M', 'T', 'r', 'k', 0, 0, 0, 0,   // track length, filled in by End
    };
    return WriteBytes(prelude, sizeof prelude);
}

bool MidiFile::End(int32_t time)
{
    if (!Stream())
        return false;
    if (!WriteMeta(int64_t{time} + 1, kMetaEndOfTrack, nullptr, 0))
        return false;
    if (std::fflush(Stream()) != 0)
        return false;
    long end = std::ftell(Stream());
    if (end < kMidiFilePreludeSize || end - kMidiFilePreludeSize > long{INT32_MAX})
        return false;
    uint8_t length[4];
    PutBigEndian32(length, static_cast<uint32_t>(end - kMidiFilePreludeSize));
    if (std::fseek(Stream(), kMidiFileTrackLengthOffset, SEEK_SET) != 0 || !WriteBytes(length, sizeof length))
        return false;
    return std::fseek(Stream(), 0, SEEK_END) == 0 && std::fflush(Stream()) == 0;
}

bool MidiFile::Finish()
{
    if (!Stream())
        return true;
    std::string error;
    return output_.Commit(error);
}

bool MidiFile::Discard()
{
    // Only the writer's own temporary file goes; the target is never touched.
    output_.Abort();
    path_.clear();
    return true;
}

} // namespace playback
