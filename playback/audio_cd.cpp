/*
 * Drives one CD drive or disc image through the device object. Open opens the device once, and
 * CheckDisc recognises the disc by its identity, clearing the track list when the identity changes
 * so that ReadTracks fills it again with lengths and titles. Play, Seek and the positions work in
 * units of 40 ms inside the current track, which SelectTrack sets, and ToTmsf turns such a count
 * into the device's track, minutes, seconds and frames. The state passed to SetState gates the
 * calls: ReadTracks sets stopped only when some track has a length, and Play refuses below ready's
 * successor. Resets keep the identity, the identity-file number and the list in step.
 */
#include "playback/audio_cd.h"

#include "platform/profile.h"
#include "playback/cdaudio_drive_source.h"
#include "playback/preview_timer.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>

namespace playback {

namespace fs = std::filesystem;
using platform::cdaudio::Msf;
using platform::cdaudio::TrackPosition;

namespace {

// GetPosition reports this once the device has moved on to a later track; it is the largest int32
// value, so it compares above any position inside a track.
constexpr uint32_t kPastTrackEnd = 2147483647;
// Titles longer than this many bytes from the titles file are cut.
constexpr std::size_t kMaxTitle = 128;
// Only this many bytes at the start of an identity file are read.
constexpr std::size_t kIdentityFileBytes = 127;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Reads a decimal integer (blanks and a sign first, as the C library does)
// at `pos`; false, with `pos` unchanged, when there is none.
bool ReadDecimal(const std::string& text, std::size_t& pos, uint32_t& value)
{
    std::size_t at = pos;
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    const std::size_t digits = at;
    uint64_t number = 0;
    bool overflow = false;
    // An overflow past uint32 zeroes the running number and makes the result 0, but the digits are
    // still consumed: "99999999999x" leaves pos at the x and value 0.
    while (at < text.size() && IsDigit(text[at])) {
        number = number * 10 + uint64_t(text[at++] - '0');
        if (number > std::numeric_limits<uint32_t>::max()) {
            overflow = true;
            number = 0;
        }
    }
    if (at == digits)
        return false;
    pos = at;
    // A minus sign also gives 0: "-5" reads as 0, with pos after the 5.
    value = overflow || negative ? 0 : uint32_t(number);
    return true;
}

// A name from a score file joined to the disc's root: no folders, no way out.
bool IsPlainFileName(const std::string& name)
{
    // Any "..", even inside a longer name such as "a..b", is rejected along with both kinds of
    // slash, so the name cannot leave the root.
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find("..") == std::string::npos;
}

// The mount point of a device from /proc/mounts (octal escapes undone).
std::string MountPointOf(const std::string& device)
{
    std::error_code ec;
    // Both sides go through weakly_canonical, so a device named through a symbolic link matches
    // the node that /proc/mounts lists.
    const fs::path wanted = fs::weakly_canonical(device, ec);
    std::ifstream mounts("/proc/mounts");
    std::string source, target;
    while (mounts >> source >> target) {
        // Only the first two fields of each line are used; the rest of the line is dropped.
        mounts.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        if (fs::weakly_canonical(source, ec) != wanted)
            continue;
        std::string unescaped;
        for (std::size_t i = 0; i < target.size(); ++i) {
            // A backslash with three octal digits stands for one byte, as /proc/mounts writes a
            // space as \040: 0*64 + 4*8 + 0 = 32.
            if (target[i] == '\\' && i + 3 < target.size() + 0 && IsDigit(target[i + 1])) {
                unescaped += char((target[i + 1] - '0') * 64 + (target[i + 2] - '0') * 8 + (target[i + 3] - '0'));
                i += 3;
            } else {
                unescaped += target[i];
            }
        }
        return unescaped;
    }
    return {};
}

} // namespace

// The drive becomes the player's name, which Open later passes to the device.
AudioCD::AudioCD(const std::string& drive, platform::PcmSink* sink) : device_(sink), timer_(kCdWakeTimerId)
{
    SetName(drive);
    DeviceReset();
}

AudioCD::~AudioCD()
{
    // Close stops any play and closes the device before the timer is cancelled.
    Close();
    timer_.Cancel();
}

void AudioCD::DeviceReset()
{
    currentTrack_ = -1;
    tracks_.clear();
    discIdentity_ = 0;
    identityFileNumber_ = 0;
}

// Shows a nonzero device error and hands the code back unchanged.
int AudioCD::Report(int error)
{
    if (error != 0)
        ReportMciError(error, false);
    return error;
}

int AudioCD::Open(bool reportErrors)
{
    // The device is opened only once; a failed open leaves it closed, so the next Open tries
    // again.
    if (!deviceOpen_) {
        const int error = device_.Open(GetName());
        if (error != 0) {
            if (reportErrors)
                ReportMciError(error, false);
            DeviceReset();
            SetState(kPlayUnavailable);
        } else {
            deviceOpen_ = true;
            SetState(kPlayReady);
        }
    }
    // When the open failed and watching is off, 0 is returned without asking for a disc.
    if (watchCds_ || GetState() != kPlayUnavailable)
        return CheckDisc();
    return 0;
}

int AudioCD::CheckDisc()
{
    bool present = false;
    bool audio = false;
    // A failure to ask, an empty drive or a first track that is not audio all count as no audio
    // disc.
    if (device_.MediaPresent(present) != 0 || !present || device_.TrackIsAudio(1, audio) != 0)
        audio = false;
    if (audio) {
        uint32_t identity = 0;
        if (device_.MediaIdentity(identity) != 0) {
            SetState(kPlayUnavailable);
        } else if (identity != discIdentity_) {
            discIdentity_ = identity;
            identityFileNumber_ = 0;
            SetState(kPlayReady);
            tracks_.clear();
        }
    } else {
        SetState(kPlayUnavailable);
    }
    // Whatever made the disc unavailable, its identity is forgotten, so the same disc put back
    // counts as new.
    if (GetState() == kPlayUnavailable) {
        discIdentity_ = 0;
        identityFileNumber_ = 0;
    }
    return GetState();
}

int AudioCD::ReadTracks()
{
    // An unavailable player is reopened first, with errors reported; an Open result of 0 or less
    // ends here with no tracks.
    if (GetState() <= kPlayUnavailable && Open(true) <= 0)
        return 0;
    int count = 0;
    if (device_.TrackCount(count) != 0) {
        SetState(kPlayUnavailable);
        return 0;
    }
    int known = 0;
    // A list of the same size is kept as it is, since CheckDisc empties it whenever another disc
    // comes.
    if (tracks_.size() == std::size_t(count)) {
        known = count;
    } else {
        tracks_.assign(std::size_t(count), CDTrack{});
        char section[16];
        // The titles file's section is the disc identity in upper-case hex, and each key is the
        // zero-based track index in decimal.
        std::snprintf(section, sizeof section, "%X", discIdentity_);
        const fs::path titles = CdTitleFile();
        for (int i = 0; i < count; ++i) {
            CDTrack& track = tracks_[std::size_t(i)];
            track.second.clear();
            if (!titles.empty())
                track.title = platform::GetPrivateProfileString(section, std::to_string(i), "", titles);
            if (track.title.size() > kMaxTitle)
                track.title.resize(kMaxTitle);
            Msf length;
            // The device numbers tracks from 1.
            if (device_.TrackLength(i + 1, length) != 0) {
                SetState(kPlayUnavailable);
                continue;
            }
            // A CD has 75 frames a second, 3 to each 40 ms unit: 3 minutes, 20 seconds and 45
            // frames give 4500 + 500 + 15 = 5015.
            track.length = length.minutes * 1500 + length.seconds * 25 + length.frames / 3;
            if (track.length != 0)
                ++known;
        }
    }
    SetState(known > 0 ? kPlayStopped : kPlayUnavailable);
    return known;
}

bool AudioCD::SelectTrack(int track)
{
    // The list is read on first need; `track` is zero-based, while currentTrack_ holds the
    // device's 1-based number.
    const int count = tracks_.empty() ? ReadTracks() : int(tracks_.size());
    if (count <= 0 || track < 0 || track >= count)
        return false;
    currentTrack_ = track + 1;
    // Selecting also seeks to the track's start, and it counts only when that seek succeeds.
    return Seek(0, true) == 0;
}

std::string AudioCD::DiscRoot() const
{
    const std::string& drive = GetName();
    // An image lies among the disc's files, so its folder is the root; a drive is looked up among
    // the mounts.
    if (platform::cdaudio::IsImageName(drive))
        return fs::path(drive).parent_path().string();
    return MountPointOf(drive);
}

uint32_t AudioCD::ReadIdentityFile(const std::string& fileName)
{
    // The number is read once per disc: a cached nonzero number is returned as it is, and an empty
    // name returns whatever is cached; a number of 0 is read again on the next call.
    if (fileName.empty() || identityFileNumber_ != 0)
        return identityFileNumber_;
    if (!IsPlainFileName(fileName))
        return 0;
    const std::string root = DiscRoot();
    if (root.empty())
        return 0;
    std::ifstream file(fs::path(root) / fileName, std::ios::binary);
    if (!file)
        return 0;
    std::string text(kIdentityFileBytes, '\0');
    file.read(text.data(), std::streamsize(text.size()));
    text.resize(std::size_t(file.gcount()));
    // Text after a NUL byte is ignored.
    if (const std::size_t zero = text.find('\0'); zero != std::string::npos)
        text.resize(zero);

    std::size_t pos = 0;
    uint32_t skipped = 0;
    // Up to two leading numbers are skipped; then an "id=" after them gives the number, or else
    // the number right after them is taken. Both "3 7 id=42" and "3 7 42" give 42.
    for (int i = 0; i < 2 && ReadDecimal(text, pos, skipped); ++i) {
    }
    uint32_t number = 0;
    const std::size_t id = text.find("id=", pos);
    std::size_t at = id != std::string::npos ? id + 3 : pos;
    if (!ReadDecimal(text, at, number))
        number = 0;
    identityFileNumber_ = number;
    return identityFileNumber_;
}

TrackPosition AudioCD::ToTmsf(uint32_t position) const
{
    TrackPosition place;
    place.track = currentTrack_;
    // This is the inverse of the length formula in ReadTracks: 5015 gives 3 minutes, (5015 / 25) %
    // 60 = 20 seconds and (5015 % 25) * 3 = 45 frames.
    place.offset.minutes = int(position / 1500);
    place.offset.seconds = int((position / 25) % 60);
    place.offset.frames = int((position % 25) * 3);
    return place;
}

uint32_t AudioCD::PackTmsf(const TrackPosition& position)
{
    // Track 2 at 3:20:45 packs to 0x2D140302; each field keeps only its low byte.
    return uint32_t(position.track & 0xFF) | uint32_t(position.offset.minutes & 0xFF) << 8 |
           uint32_t(position.offset.seconds & 0xFF) << 16 | uint32_t(position.offset.frames & 0xFF) << 24;
}

std::string AudioCD::GetLabel()
{
    return device_.Label();
}

uint32_t AudioCD::GetPosition()
{
    TrackPosition place;
    if (device_.Position(place) != 0) {
        SetState(kPlayUnavailable);
        return 0;
    }
    // Frames round to the nearest unit: 3:20:44 gives 200 * 25 + 45 / 3 = 5015.
    if (place.track == currentTrack_)
        return uint32_t((place.offset.minutes * 60 + place.offset.seconds) * 25 + (place.offset.frames + 1) / 3);
    // Outside the current track the answer is 0 before it and kPastTrackEnd after it.
    return place.track > currentTrack_ ? kPastTrackEnd : 0;
}

int AudioCD::Play(uint32_t from, uint32_t to, int track)
{
    // A negative track plays the track already selected.
    if (track >= 0 && !SelectTrack(track))
        return 1;
    // A zero end means the track's end; if the length is unknown too, no end place is passed to
    // the device.
    if (to == 0)
        to = GetLength();
    // Play is allowed only in a state above ready, such as the stopped state that ReadTracks sets
    // once lengths are known.
    if (GetState() <= kPlayReady)
        return 1;
    std::function<void()> onEnd;
    // The end is posted as a successful notification only when there is an owner window to receive
    // it.
    if (GetOwnerWindow())
        onEnd = [] { MusicPlayer::PostToOwner(kMciNotifyMessage, kMciNotifySuccessful, 0); };
    std::optional<TrackPosition> end;
    if (to != 0)
        end = ToTmsf(to);
    const int error = Report(device_.Play(ToTmsf(from), end, std::move(onEnd)));
    if (error == 0)
        SetState(kPlayPlaying);
    return error;
}

int AudioCD::StartTimer(uint32_t from, uint32_t to)
{
    const int64_t span = int64_t(to) - int64_t(from);
    // Spans are in 40 ms units: from 100 to 350 arms 250 * 40 = 10000 ms, while a span of 1 or
    // less, or an end before the start, arms 1 ms.
    return int(timer_.Start(span > 1 ? uint32_t(span * 40) : 1));
}

int AudioCD::Stop()
{
    int error = 0;
    // The device is told to stop only when the state is beyond stopped; the timer is cancelled in
    // any case.
    if (GetState() > kPlayStopped) {
        SetState(kPlayStopped);
        error = device_.Stop();
    }
    timer_.Cancel();
    return error;
}

uint32_t AudioCD::Pause()
{
    // On failure 0 is returned and the state is left as it was.
    if (device_.Pause() != 0)
        return 0;
    SetState(kPlayPaused);
    return GetPosition();
}

int AudioCD::Resume()
{
    const int error = Report(device_.Resume());
    if (error == 0)
        SetState(kPlayPlaying);
    return error;
}

// `wait` is not used here.
int AudioCD::Seek(uint32_t position, bool)
{
    if (GetState() <= kPlayUnavailable)
        return 1;
    return Report(device_.Seek(ToTmsf(position)));
}

void AudioCD::Reset()
{
    SetState(kPlayUnavailable);
    DeviceReset();
}

void AudioCD::Close()
{
    if (GetState() > kPlayPaused)
        Stop();
    if (deviceOpen_) {
        device_.Close();
        deviceOpen_ = false;
        DeviceReset();
    }
}

uint32_t AudioCD::GetLength()
{
    // currentTrack_ is 1-based and -1 before any selection, so both ends are checked.
    if (currentTrack_ < 1 || currentTrack_ > int(tracks_.size()))
        return 0;
    return uint32_t(tracks_[std::size_t(currentTrack_ - 1)].length);
}

} // namespace playback
