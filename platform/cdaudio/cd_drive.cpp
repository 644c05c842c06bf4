#include "platform/cdaudio/cd_drive.h"

#include "platform/ascii_text.h"
#include "platform/cdaudio/cue_sheet.h"
#include "platform/environment.h"
#include "platform/file_access.h"

#include <cdio/cdio.h>
#include <cdio/cdtext.h>
#include <cdio/logging.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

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

// What a file was when an image was refused. A refusal stands, and the
// image is not read again, until its cue sheet or its data file changes.
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modified = 0;   // nanoseconds since the epoch

    bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const std::filesystem::path& path)
{
    struct stat info;
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return {};
    return {true, info.st_dev, info.st_ino, info.st_size,
            int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

// File times come from a clock that ticks in milliseconds: a file changed
// within the tick of our look may change again without a new time, so a
// refusal is only remembered for files that were settled before we looked.
constexpr int64_t kSettledNanoseconds = 1000000000;

bool Settled(const FileStamp& stamp, int64_t lookedAt)
{
    return !stamp.exists || stamp.modified + kSettledNanoseconds <= lookedAt;
}

struct Refusal {
    FileStamp cue;
    std::filesystem::path data;   // the data file the sheet names, once known
    FileStamp dataStamp;
};

// Refused images by the name they were opened by; guarded by LibraryMutex.
constexpr std::size_t kMaxRememberedRefusals = 64;

std::map<std::string, Refusal>& Refusals()
{
    static std::map<std::string, Refusal> refusals;
    return refusals;
}

// The names libcdio is given: it finds the data file by the cue sheet's own
// name, whatever the FILE line says.
constexpr const char* kStagedCue = "disc.cue";
constexpr const char* kStagedData = "disc.bin";

// Opens an image through a cue sheet of our own writing in a private folder,
// beside a link to the data file we checked. libcdio keeps the data file
// open from here on, so the folder goes at once. `staged` is false when the
// folder could not be made (no fault of the image).
CdIo_t* OpenStagedImage(const CueSheet& sheet, int dataFd, bool& staged)
{
    std::error_code ec;
    const std::filesystem::path temp = Environment::Current().Temp();
    std::filesystem::create_directories(temp, ec);
    std::string pattern = (temp / "velmora-cd-XXXXXX").string();
    staged = ::mkdtemp(pattern.data()) != nullptr;
    if (!staged)
        return nullptr;
    const std::filesystem::path folder = pattern;
    CdIo_t* cdio = nullptr;
    const std::string link = "/proc/self/fd/" + std::to_string(dataFd);
    {
        std::ofstream cue(folder / kStagedCue, std::ios::binary);
        cue << sheet.Render(kStagedData);
        cue.close();
        staged = cue && ::symlink(link.c_str(), (folder / kStagedData).c_str()) == 0;
        if (staged)
            cdio = cdio_open_cue((folder / kStagedCue).c_str());
    }
    std::filesystem::remove_all(folder, ec);
    return cdio;
}

// Checks the cue sheet `name` and its data file before libcdio sees either;
// nullptr when the image is refused, now or by an earlier look.
CdIo_t* OpenImage(const std::string& name)
{
    auto& refusals = Refusals();
    const FileStamp cueStamp = StampOf(name);
    if (auto known = refusals.find(name); known != refusals.end()) {
        if (known->second.cue == cueStamp && StampOf(known->second.data) == known->second.dataStamp)
            return nullptr;
        refusals.erase(known);
    }
    const int64_t lookedAt = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    Refusal refusal{cueStamp, {}, {}};
    auto refuse = [&]() -> CdIo_t* {
        if (Settled(refusal.cue, lookedAt) && Settled(refusal.dataStamp, lookedAt)) {
            if (refusals.size() >= kMaxRememberedRefusals)
                refusals.clear();
            refusals[name] = refusal;
        }
        return nullptr;
    };

    std::string text, problem;
    if (!ReadWholeFile(name, text, kMaxCueSheetBytes))
        return refuse();
    const std::optional<CueSheet> sheet = CueSheet::Parse(text, problem);
    if (!sheet)
        return refuse();
    const auto dataPath = CueDataFilePath(name, sheet->DataFile());
    if (!dataPath)
        return refuse();
    refusal.data = *dataPath;
    refusal.dataStamp = StampOf(*dataPath);

    const int dataFd = OpenForReading(*dataPath);
    if (dataFd < 0)
        return refuse();
    // Every track starts inside the data file.
    struct stat data;
    CdIo_t* cdio = nullptr;
    bool staged = true;
    if (::fstat(dataFd, &data) == 0 && data.st_size / kSectorBytes > sheet->Tracks().back().start)
        cdio = OpenStagedImage(*sheet, dataFd, staged);
    ::close(dataFd);
    if (cdio || !staged)
        return cdio;
    return refuse();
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
    for (std::string& image : ListDiscImages())
        if (std::find(drives.begin(), drives.end(), image) == drives.end())
            drives.push_back(std::move(image));
    return drives;
}

std::vector<std::string> ListDiscImages()
{
    std::vector<std::string> images;
    const char* variable = std::getenv(kImagesVariable);
    if (!variable)
        return images;
    const std::string list(variable);
    std::size_t from = 0;
    while (from <= list.size()) {
        std::size_t to = list.find(':', from);
        if (to == std::string::npos)
            to = list.size();
        std::string image = list.substr(from, to - from);
        if (!image.empty() && std::find(images.begin(), images.end(), image) == images.end())
            images.push_back(std::move(image));
        from = to + 1;
    }
    return images;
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
        cdio = OpenImage(name);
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
