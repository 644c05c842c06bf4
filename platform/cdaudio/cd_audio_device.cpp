/*
 * Plays CD audio from a CdDrive into a PcmSink and answers status questions from the disc's cached
 * table of contents. Play, Seek, Pause, Resume and Stop all come down to Start or Halt, which
 * first end any running play thread. Run is that thread: it reads sectors under driveMutex_ and
 * writes them to the sink under writeMutex_, adding each write to written_. HeardSector reads
 * written_ and the sink's delay under the same mutex to turn them into a disc position. position_
 * holds where the device stands whenever playing_ is false.
 */
#include "platform/cdaudio/cd_audio_device.h"

#include "platform/audio/pcm_sink.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace platform::cdaudio {

namespace {

constexpr int32_t kReadSectors = 6;    // one read from the disc
// Each sink write holds writeMutex_ for only this many sectors, so a position question waits at
// most one small write.
constexpr int32_t kWriteSectors = 2;   // one write to the sink: positions move in steps this small

} // namespace

CdAudioDevice::CdAudioDevice(PcmSink* sink) : sink_(sink) {}

CdAudioDevice::~CdAudioDevice()
{
    Close();
}

void CdAudioDevice::SetSink(PcmSink* sink)
{
    // Stopping first keeps the play thread from writing to a sink that is being replaced.
    Stop();
    sink_ = sink;
}

int CdAudioDevice::Open(const std::string& drive)
{
    Close();
    std::string error;
    auto opened = CdDrive::Open(drive, error);
    if (!opened)
        return kCdErrorNoSuchDrive;
    std::lock_guard lock(driveMutex_);
    name_ = drive;
    drive_ = std::move(opened);
    toc_ = drive_->ReadToc();
    // Without a readable table the device stands at sector 0.
    position_ = toc_ && !toc_->tracks.empty() ? toc_->tracks.front().start : 0;
    return 0;
}

void CdAudioDevice::Close()
{
    // The thread has to be joined before drive_ is reset, since Run reads through drive_.
    StopThread(true);
    playing_ = false;
    paused_ = false;
    std::lock_guard lock(driveMutex_);
    drive_.reset();
    toc_.reset();
}

void CdAudioDevice::StopThread(bool dropSound)
{
    if (!thread_.joinable())
        return;
    stopRequested_ = true;
    thread_.join();
    // Cleared only after the join, so the next thread starts with no stop pending.
    stopRequested_ = false;
    if (dropSound && sink_)
        sink_->Drop();
}

bool CdAudioDevice::RefreshIfChanged()
{
    // Returns true only when the medium changed; drive_ may then be null if the reopen fails.
    if (!drive_)
        return false;
    int changed;
    {
        std::lock_guard lock(driveMutex_);
        changed = drive_->MediaChanged();
    }
    // MediaChanged answers -1 for images and undecidable drives, which counts as no change.
    if (changed == 1) {
        StopThread(true);
        playing_ = false;
        paused_ = false;
        std::lock_guard lock(driveMutex_);
        std::string error;
        // A fresh handle: libcdio keeps the old disc's table otherwise.
        drive_ = CdDrive::Open(name_, error);
        toc_ = drive_ ? drive_->ReadToc() : std::nullopt;
        return true;
    }
    // A disc that had no readable table is looked at again, but never while a play is reading the
    // drive.
    if (!toc_ && !IsPlaying()) {
        std::lock_guard lock(driveMutex_);
        toc_ = drive_->ReadToc();
    }
    return false;
}

int CdAudioDevice::MediaPresent(bool& present)
{
    present = false;
    if (!drive_)
        return kCdErrorNotOpen;
    RefreshIfChanged();
    present = toc_.has_value();
    return 0;
}

int CdAudioDevice::DiscError() const
{
    if (!drive_)
        return kCdErrorNotOpen;
    return toc_ ? 0 : kCdErrorNotReady;
}

int CdAudioDevice::FindTrack(int track, const DiscTrack*& found) const
{
    found = nullptr;
    if (const int error = DiscError())
        return error;
    found = toc_->Track(track);
    return found ? 0 : kCdErrorNoSuchTrack;
}

int CdAudioDevice::TrackCount(int& count)
{
    const int error = DiscError();
    count = error ? 0 : int(toc_->tracks.size());
    return error;
}

int CdAudioDevice::TrackIsAudio(int track, bool& audio)
{
    const DiscTrack* found;
    const int error = FindTrack(track, found);
    audio = found && found->audio;
    return error;
}

int CdAudioDevice::TrackLength(int track, Msf& length)
{
    const DiscTrack* found;
    const int error = FindTrack(track, found);
    length = found ? FramesToMsf(found->length) : Msf{};
    return error;
}

int CdAudioDevice::MediaIdentity(uint32_t& identity)
{
    const int error = DiscError();
    identity = error ? 0 : ClassicDiscIdentity(*toc_);
    return error;
}

std::string CdAudioDevice::Label()
{
    std::string title;
    if (drive_) {
        std::lock_guard lock(driveMutex_);
        title = drive_->AlbumTitle();
    }
    return title.empty() ? kDefaultDiscLabel : title;
}

int32_t CdAudioDevice::HeardSector()
{
    if (!playing_)
        return position_;
    // What was written and is no longer waiting in the sink has been heard;
    // the two counts are taken between writes, so that they agree.
    std::lock_guard lock(writeMutex_);
    const int64_t written = written_.load();
    // The clamp keeps a delay larger than this play's count from putting the position before
    // playStart_.
    const int64_t heard = std::clamp<int64_t>(written - sink_->Delay(), 0, written);
    return std::min(playEnd_, playStart_ + int32_t(heard / kSamplesPerSector));
}

int CdAudioDevice::Position(TrackPosition& position)
{
    position = {};
    if (const int error = DiscError())
        return error;
    const int32_t sector = HeardSector();
    // Picks the last track starting at or before the sector; with tracks at 0 and 15000, sector
    // 16000 gives track 2 at 1000 frames in.
    const DiscTrack* within = &toc_->tracks.front();
    for (const auto& track : toc_->tracks)
        if (track.start <= sector)
            within = &track;
    position.track = within->number;
    position.offset = FramesToMsf(sector - within->start);
    return 0;
}

int32_t CdAudioDevice::SectorOf(const TrackPosition& position) const
{
    if (!toc_)
        return -1;
    const DiscTrack* track = toc_->Track(position.track);
    if (!track || position.offset.minutes < 0 || position.offset.seconds < 0 || position.offset.frames < 0 ||
        position.offset.seconds >= 60 || position.offset.frames >= kFramesPerSecond)
        return -1;
    const int32_t offset = MsfToFrames(position.offset);
    // An offset equal to the track's length is allowed; it names the track's end.
    if (offset > track->length)
        return -1;
    return track->start + offset;
}

int CdAudioDevice::Play(const TrackPosition& from, const std::optional<TrackPosition>& to, std::function<void()> onEnd)
{
    if (const int error = DiscError())
        return error;
    if (!sink_)
        return kCdErrorNotReady;
    if (!toc_->Track(from.track) || (to && !toc_->Track(to->track)))
        return kCdErrorNoSuchTrack;
    const int32_t first = SectorOf(from);
    const int32_t end = to ? SectorOf(*to) : toc_->leadOut;
    // end == first is accepted: Run writes nothing, waits for the sink to empty, then runs onEnd.
    if (first < 0 || end < first)
        return kCdErrorOutOfRange;
    // Stored on the device because Resume restarts with the same end and callback.
    playEnd_ = end;
    onEnd_ = std::move(onEnd);
    Start(first);
    return 0;
}

void CdAudioDevice::Start(int32_t from)
{
    StopThread(true);
    playStart_ = from;
    // Reset only after the old thread has been joined, so its writes never count toward the new
    // play.
    written_ = 0;
    paused_ = false;
    playing_ = true;
    // The thread gets its own copies of the end and the callback.
    thread_ = std::thread(&CdAudioDevice::Run, this, from, playEnd_, onEnd_);
}

void CdAudioDevice::Halt(int32_t position, bool paused)
{
    StopThread(true);
    playing_ = false;
    paused_ = paused;
    position_ = position;
}

void CdAudioDevice::Run(int32_t from, int32_t to, std::function<void()> onEnd)
{
    // Room for kReadSectors sectors of interleaved stereo samples.
    std::vector<int16_t> samples(std::size_t(kReadSectors) * kSamplesPerSector * 2);
    for (int32_t sector = from; sector < to && !stopRequested_;) {
        const int32_t count = std::min(kReadSectors, to - sector);
        bool read;
        {
            std::lock_guard lock(driveMutex_);
            read = drive_ && drive_->ReadAudio(sector, count, samples.data());
        }
        // A sector that cannot be read sounds as silence; the play keeps its time.
        if (!read)
            std::fill(samples.begin(), samples.end(), int16_t(0));
        for (int32_t done = 0; done < count && !stopRequested_; done += kWriteSectors) {
            const int32_t piece = std::min(kWriteSectors, count - done);
            std::lock_guard lock(writeMutex_);
            if (!sink_->Write(samples.data() + std::size_t(done) * kSamplesPerSector * 2, piece * kSamplesPerSector)) {
                // A failed write ends the play where it is: position_ is not updated and onEnd
                // does not run.
                playing_ = false;
                return;
            }
            written_ += piece * kSamplesPerSector;
        }
        sector += count;
    }
    // The end is heard when the sink has played what it holds.
    while (!stopRequested_ && sink_->Delay() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (stopRequested_)
        return;
    // position_ is set before playing_ is cleared, so HeardSector never falls back to a stale
    // position.
    position_ = to;
    playing_ = false;
    if (onEnd)
        onEnd();
}

int CdAudioDevice::Seek(const TrackPosition& to)
{
    const DiscTrack* track;
    if (const int error = FindTrack(to.track, track))
        return error;
    const int32_t sector = SectorOf(to);
    if (sector < 0)
        return kCdErrorOutOfRange;
    // Not paused, so a Resume after a seek does nothing until a new Play.
    Halt(sector, false);
    return 0;
}

int CdAudioDevice::Pause()
{
    if (!drive_)
        return kCdErrorNotOpen;
    // Resume restarts from this heard sector with the stored end and callback.
    if (playing_)
        Halt(HeardSector(), true);
    return 0;
}

int CdAudioDevice::Resume()
{
    if (!drive_)
        return kCdErrorNotOpen;
    if (!paused_)
        return 0;
    if (!toc_ || !sink_)
        return kCdErrorNotReady;
    Start(position_);
    return 0;
}

int CdAudioDevice::Stop()
{
    if (!drive_)
        return kCdErrorNotOpen;
    if (playing_) {
        Halt(HeardSector(), false);
    } else {
        // A thread that ended on its own (finished or failed) is joined here without dropping the
        // sink's sound.
        StopThread(false);
        paused_ = false;
    }
    return 0;
}

} // namespace platform::cdaudio
