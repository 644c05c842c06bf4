#include "platform/cdaudio/cd_drive.h"

#include "platform/ascii_text.h"

#include <cdio/cdio.h>
#include <cdio/cdtext.h>
#include <cdio/logging.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform::cdaudio {

namespace {

// libcdio writes its warnings to stderr; callers report failures themselves.
void QuietLog(cdio_log_level_t, const char*) {}

// libcdio's cue-sheet and table-of-contents code is not safe to run on two
// threads at once (the disc watcher polls while the window thread reads the
// same image): opening and the disc's facts are taken one at a time.
std::mutex& LibraryMutex()
{
    static std::mutex mutex;
    return mutex;
}

void InitLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        cdio_log_set_handler(QuietLog);
        cdio_init();
    });
}

} // namespace

struct CdDrive::Paranoia {
    cdrom_drive_t* drive = nullptr;
    cdrom_paranoia_t* state = nullptr;
    int32_t next = -1;   // the sector the next sequential read returns
};

bool IsImageName(const std::string& name)
{
    return ascii::EndsWithNoCase(name, ".cue");
}

std::vector<std::string> ListDrives()
{
    InitLibrary();
    std::vector<std::string> drives;
    if (char** devices = cdio_get_devices(DRIVER_DEVICE)) {
        for (char** device = devices; *device; ++device)
            drives.emplace_back(*device);
        cdio_free_device_list(devices);
    }
    if (const char* images = std::getenv(kImagesVariable)) {
        std::string list(images);
        std::size_t from = 0;
        while (from <= list.size()) {
            std::size_t to = list.find(':', from);
            if (to == std::string::npos)
                to = list.size();
            std::string image = list.substr(from, to - from);
            if (!image.empty() && std::find(drives.begin(), drives.end(), image) == drives.end())
                drives.push_back(std::move(image));
            from = to + 1;
        }
    }
    return drives;
}

CdDrive::CdDrive(std::string name, CdIo_t* cdio, bool image) : name_(std::move(name)), cdio_(cdio), image_(image) {}

CdDrive::~CdDrive()
{
    CloseParanoia();
    if (cdio_) {
        std::lock_guard lock(LibraryMutex());
        cdio_destroy(cdio_);
    }
}

std::unique_ptr<CdDrive> CdDrive::Open(const std::string& name, std::string& error)
{
    InitLibrary();
    std::lock_guard lock(LibraryMutex());
    const bool image = IsImageName(name);
    CdIo_t* cdio = nullptr;
    if (image) {
        // libcdio's cue reader takes any path; a missing or foreign file must
        // fail here rather than as an empty disc.
        if (char* bin = cdio_is_cuefile(name.c_str())) {
            std::free(bin);
            cdio = cdio_open_cue(name.c_str());
        }
    } else {
        cdio = cdio_open(name.c_str(), DRIVER_DEVICE);
    }
    if (!cdio) {
        error = image ? "The disc image cannot be read." : "The CD drive cannot be opened.";
        return nullptr;
    }
    return std::unique_ptr<CdDrive>(new CdDrive(name, cdio, image));
}

std::optional<DiscToc> CdDrive::ReadToc()
{
    std::lock_guard lock(LibraryMutex());
    const track_t first = cdio_get_first_track_num(cdio_);
    const track_t count = cdio_get_num_tracks(cdio_);
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0 || first == 0)
        return std::nullopt;
    if (int(first) + int(count) - 1 > kMaxTracks)
        return std::nullopt;
    DiscToc toc;
    toc.leadOut = cdio_get_track_lsn(cdio_, CDIO_CDROM_LEADOUT_TRACK);
    if (toc.leadOut == CDIO_INVALID_LSN)
        return std::nullopt;
    for (int number = first; number < first + count; ++number) {
        DiscTrack track;
        track.number = number;
        track.start = cdio_get_track_lsn(cdio_, track_t(number));
        if (track.start == CDIO_INVALID_LSN || track.start > toc.leadOut)
            return std::nullopt;
        track.audio = cdio_get_track_format(cdio_, track_t(number)) == TRACK_FORMAT_AUDIO;
        toc.tracks.push_back(track);
    }
    for (std::size_t i = 0; i < toc.tracks.size(); ++i) {
        const int32_t end = i + 1 < toc.tracks.size() ? toc.tracks[i + 1].start : toc.leadOut;
        if (end < toc.tracks[i].start)
            return std::nullopt;
        toc.tracks[i].length = end - toc.tracks[i].start;
    }
    return toc;
}

std::string CdDrive::AlbumTitle()
{
    std::lock_guard lock(LibraryMutex());
    cdtext_t* text = cdio_get_cdtext(cdio_);
    if (!text)
        return {};
    const char* title = cdtext_get_const(text, CDTEXT_FIELD_TITLE, 0);
    return title ? std::string(title) : std::string();
}

int CdDrive::MediaChanged()
{
    if (image_)
        return -1;
    const int changed = cdio_get_media_changed(cdio_);
    if (changed < 0)
        return -1;
    if (changed > 0)
        CloseParanoia();
    return changed > 0 ? 1 : 0;
}

bool CdDrive::OpenParanoia()
{
    if (paranoia_)
        return true;
    auto paranoia = std::make_unique<Paranoia>();
    paranoia->drive = cdio_cddap_identify_cdio(cdio_, CDDA_MESSAGE_FORGETIT, nullptr);
    if (!paranoia->drive)
        return false;
    if (cdio_cddap_open(paranoia->drive) != 0) {
        cdio_cddap_close_no_free_cdio(paranoia->drive);
        return false;
    }
    paranoia->state = cdio_paranoia_init(paranoia->drive);
    if (!paranoia->state) {
        cdio_cddap_close_no_free_cdio(paranoia->drive);
        return false;
    }
    cdio_paranoia_modeset(paranoia->state, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
    paranoia_ = std::move(paranoia);
    return true;
}

void CdDrive::CloseParanoia()
{
    if (!paranoia_)
        return;
    cdio_paranoia_free(paranoia_->state);
    cdio_cddap_close_no_free_cdio(paranoia_->drive);
    paranoia_.reset();
}

bool CdDrive::ReadAudio(int32_t start, int32_t count, int16_t* samples)
{
    if (start < 0 || count <= 0)
        return count == 0;
    if (image_)
        return cdio_read_audio_sectors(cdio_, samples, lsn_t(start), uint32_t(count)) == DRIVER_OP_SUCCESS;
    if (!OpenParanoia())
        return cdio_read_audio_sectors(cdio_, samples, lsn_t(start), uint32_t(count)) == DRIVER_OP_SUCCESS;
    if (paranoia_->next != start) {
        cdio_paranoia_seek(paranoia_->state, start, SEEK_SET);
        paranoia_->next = start;
    }
    for (int32_t i = 0; i < count; ++i) {
        const int16_t* sector = cdio_paranoia_read(paranoia_->state, nullptr);
        if (!sector) {
            paranoia_->next = -1;
            return false;
        }
        std::memcpy(samples + std::size_t(i) * kSamplesPerSector * 2, sector, kSectorBytes);
        ++paranoia_->next;
    }
    return true;
}

} // namespace platform::cdaudio
