// The running machine's facts: system files below the root, and the
// libraries that describe displays, printers, the mixer and HTTP.
#include "sysinfo/fact_source.h"

#include "common/version_query.h"
#include "platform/cdaudio/cd_drive.h"
#include "platform/file_access.h"
#include "platform/http/curl_library.h"
#include "platform/print_service.h"
#include "score/fonts/fonttable.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <alsa/asoundlib.h>
#include <curl/curl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>

namespace fs = std::filesystem;

namespace sysinfo {

namespace {

// A root-relative path that may not climb out of the root.
bool IsSafeRelative(std::string_view path)
{
    // The check is purely lexical: absolute paths and any ".." part are refused. So
    // "proc/self/status" passes, while "/etc/passwd" and "a/../b" do not.
    fs::path p(path);
    if (p.is_absolute())
        return false;
    for (const auto& part : p)
        if (part == "..")
            return false;
    return true;
}

// Closes the descriptor it holds when it goes.
struct FileDescriptor {
    // Takes over a descriptor; a negative value means there is nothing to close. It cannot be
    // copied and its fd is const, so the descriptor is closed once.
    explicit FileDescriptor(int descriptor) : fd(descriptor) {}
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    const int fd;
};

} // namespace

// root_ is the tree every system-file path is joined to; for the running machine it is "/".
SystemFactSource::SystemFactSource(fs::path root) : root_(std::move(root)) {}

bool SystemFactSource::IsRealRoot() const
{
    std::error_code ec;
    // Compares the files themselves, so "/" reached through another spelling still counts. An
    // error sets ec and answers false. The display, printer and mixer queries answer empty unless
    // this holds.
    return fs::equivalent(root_, "/", ec);
}

std::optional<std::string> SystemFactSource::ReadSystemFile(std::string_view path) const
{
    if (!IsSafeRelative(path))
        return std::nullopt;
    // A FIFO or a terminal among the system files must not hold the report up.
    const FileDescriptor file(platform::OpenForReading(root_ / path, platform::ReadableKind::RegularFileOrBlockDevice));
    if (file.fd < 0)
        return std::nullopt;
    // proc files report size 0: read in pieces until the end.
    std::string text;
    char buffer[8192];
    // Reading stops at kMaxSystemFileSize, returning the start of a longer file. A read
    // interrupted by a signal is retried, and any other error discards what was read.
    while (text.size() < kMaxSystemFileSize) {
        const ssize_t got = ::read(file.fd, buffer, std::min(sizeof buffer, kMaxSystemFileSize - text.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

std::optional<std::string> SystemFactSource::ReadSystemBytes(std::string_view path, std::uint64_t offset,
                                                             std::size_t size) const
{
    // Refuses sizes over the cap, and offsets where offset + size would pass the largest off_t, so
    // the pread offsets below cannot overflow.
    if (!IsSafeRelative(path) || size > kMaxSystemFileSize ||
        offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) - size)
        return std::nullopt;
    const FileDescriptor file(platform::OpenForReading(root_ / path, platform::ReadableKind::RegularFileOrBlockDevice));
    if (file.fd < 0)
        return std::nullopt;
    std::string bytes(size, '\0');
    std::size_t done = 0;
    while (done < size) {
        // pread reads at an absolute offset, so the descriptor's position plays no part. Each
        // retry starts where the last piece ended.
        const ssize_t got = ::pread(file.fd, bytes.data() + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        // Reaching the end of the file before size bytes fails the whole read, so a result is
        // always exactly size bytes.
        if (got <= 0)
            return std::nullopt;
        done += static_cast<std::size_t>(got);
    }
    return bytes;
}

std::vector<std::string> SystemFactSource::ListSystemFolder(std::string_view path) const
{
    std::vector<std::string> names;
    if (!IsSafeRelative(path))
        return names;
    std::error_code ec;
    // An error while opening or advancing stops the listing, keeping the names found so far. Only
    // the last part of each path is kept.
    for (fs::directory_iterator it(root_ / path, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    // Sorting gives the report a fixed order whatever order the directory yields.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> SystemFactSource::DiscImages() const
{
    return platform::cdaudio::ListDiscImages();
}

std::string SystemFactSource::ResolveSystemPath(std::string_view path) const
{
    if (!IsSafeRelative(path))
        return {};
    std::error_code ec;
    // canonical follows every link and needs the target to exist; a missing file gives an empty
    // result.
    fs::path resolved = fs::canonical(root_ / path, ec);
    if (ec)
        return {};
    fs::path root = fs::canonical(root_, ec);
    // The answer is relative to the resolved root, in '/' form. With root "/", a link "dev/cdrom"
    // pointing to /dev/sr0 gives "dev/sr0".
    return resolved.lexically_relative(root).generic_string();
}

std::optional<DiskSpace> SystemFactSource::GetDiskSpace(const fs::path& folder) const
{
    struct statvfs st {};
    // An empty folder or a failing statvfs gives nullopt.
    if (folder.empty() || statvfs(folder.c_str(), &st) != 0)
        return std::nullopt;
    DiskSpace space;
    // Block counts are in f_frsize units: 1000000 blocks of 4096 bytes are 4096000000 bytes. The
    // available figure uses f_bavail, the blocks open to unprivileged users, not f_bfree.
    space.total = static_cast<std::uint64_t>(st.f_blocks) * st.f_frsize;
    space.available = static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
    return space;
}

XrandrAnswer SystemFactSource::QueryDisplays() const
{
    XrandrAnswer answer;
    if (!IsRealRoot())
        return answer;
    // Without a DISPLAY the answer stays unavailable, with no outputs.
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        return answer;
    // The unique_ptr deleters close or free each X resource on every return.
    std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(name), XCloseDisplay);
    if (!display)
        return answer;
    int eventBase = 0, errorBase = 0;
    if (!XRRQueryExtension(display.get(), &eventBase, &errorBase))
        return answer;
    int screen = DefaultScreen(display.get());
    Window root = RootWindow(display.get(), screen);
    // The "Current" variant returns the server's present configuration without making it probe the
    // outputs again.
    std::unique_ptr<XRRScreenResources, void (*)(XRRScreenResources*)> resources(
        XRRGetScreenResourcesCurrent(display.get(), root), XRRFreeScreenResources);
    if (!resources)
        return answer;
    // From here on the answer counts as available, even if no output follows.
    answer.available = true;
    answer.screenWidth = DisplayWidth(display.get(), screen);
    answer.screenHeight = DisplayHeight(display.get(), screen);
    answer.depth = DefaultDepth(display.get(), screen);
    if (const int millimetres = DisplayWidthMM(display.get(), screen); millimetres > 0)
        answer.dotsPerInch = (answer.screenWidth * 254 + millimetres * 5) / (millimetres * 10);
    // When no primary output is set this is None, which matches no listed output.
    RROutput primary = XRRGetOutputPrimary(display.get(), root);

    // A linear search of the screen's mode list; an id not listed gives nullptr.
    auto findMode = [&](RRMode id) -> const XRRModeInfo* {
        for (int i = 0; i < resources->nmode; ++i)
            if (resources->modes[i].id == id)
                return &resources->modes[i];
        return nullptr;
    };
    auto refreshOf = [](const XRRModeInfo* mode) {
        if (!mode || !mode->hTotal || !mode->vTotal)
            return 0;
        // The pixel clock over the pixels per frame, rounded: 148500000 / (2200 × 1125) = 60 Hz. A
        // zero total gives 0 instead of a division by zero.
        double rate = static_cast<double>(mode->dotClock) / (static_cast<double>(mode->hTotal) * mode->vTotal);
        return static_cast<int>(rate + 0.5);
    };

    for (int i = 0; i < resources->noutput; ++i) {
        std::unique_ptr<XRROutputInfo, void (*)(XRROutputInfo*)> info(
            XRRGetOutputInfo(display.get(), resources.get(), resources->outputs[i]), XRRFreeOutputInfo);
        if (!info)
            continue;
        XrandrOutput output;
        // Copies exactly nameLen bytes of the name.
        output.name.assign(info->name, static_cast<std::size_t>(info->nameLen));
        output.description = output.name;
        output.connected = info->connection == RR_Connected;
        output.primary = resources->outputs[i] == primary;
        if (info->crtc) {
            std::unique_ptr<XRRCrtcInfo, void (*)(XRRCrtcInfo*)> crtc(
                XRRGetCrtcInfo(display.get(), resources.get(), info->crtc), XRRFreeCrtcInfo);
            // An output counts as enabled only when its CRTC drives a mode; its position and size
            // then come from the CRTC.
            if (crtc && crtc->mode) {
                output.enabled = true;
                output.x = crtc->x;
                output.y = crtc->y;
                output.width = static_cast<int>(crtc->width);
                output.height = static_cast<int>(crtc->height);
                output.refreshHz = refreshOf(findMode(crtc->mode));
            }
        }
        if (!output.enabled && info->nmode > 0) {
            // An output that is off keeps the mode it would start in: the
            // server lists the preferred modes first.
            if (const XRRModeInfo* mode = findMode(info->modes[0])) {
                output.width = static_cast<int>(mode->width);
                output.height = static_cast<int>(mode->height);
                output.refreshHz = refreshOf(mode);
            }
        }
        // Disconnected and disabled outputs are listed too; connected and enabled tell them apart.
        answer.outputs.push_back(std::move(output));
    }
    return answer;
}

std::optional<std::vector<PrinterEntry>> SystemFactSource::QueryPrinters() const
{
    if (!IsRealRoot())
        return std::nullopt;
    // Opened only when the report asks for the printers.
    const platform::PrintService* cups = platform::LoadPrintService();
    if (!cups)
        return std::nullopt;
    platform::PrintServiceDestination* dests = nullptr;
    int count = cups->getDests2(nullptr, &dests);
    if (count < 0)
        return std::nullopt;
    // Zero destinations together with an error past success counts as a failure, not as an empty
    // list. The list is still handed back to freeDests.
    if (count == 0 && cups->lastError() > platform::kPrintServiceLastSuccess) {
        cups->freeDests(count, dests);
        return std::nullopt;
    }
    std::vector<PrinterEntry> printers;
    for (int i = 0; i < count; ++i) {
        const platform::PrintServiceDestination& dest = dests[i];
        // Instances are skipped, so each printer appears once, through its base destination.
        if (dest.instance)
            continue;
        auto option = [&](const char* name) {
            // A missing option reads as an empty string.
            const char* value = cups->getOption(name, dest.optionCount, dest.options);
            return std::string(value ? value : "");
        };
        PrinterEntry printer;
        printer.name = dest.name ? dest.name : "";
        printer.deviceUri = option("device-uri");
        printer.info = option("printer-info");
        printer.driver = option("printer-make-and-model");
        printer.isDefault = dest.isDefault != 0;
        std::string type = option("printer-type");
        // printer-type is a decimal bit mask; an empty or unparsable value gives 0, which is not
        // remote.
        long bits = type.empty() ? 0 : std::strtol(type.c_str(), nullptr, 10);
        printer.remote = (bits & platform::kPrinterTypeRemote) != 0;
        printers.push_back(std::move(printer));
    }
    // Every value was copied into a std::string above, so the list can be freed before returning.
    cups->freeDests(count, dests);
    return printers;
}

std::optional<MixerVolume> SystemFactSource::QueryMixerVolume(int card) const
{
    if (!IsRealRoot() || card < 0)
        return std::nullopt;
    snd_mixer_t* mixer = nullptr;
    if (snd_mixer_open(&mixer, 0) < 0)
        return std::nullopt;
    // From here on the mixer is closed on every return.
    std::unique_ptr<snd_mixer_t, int (*)(snd_mixer_t*)> owner(mixer, snd_mixer_close);
    // Opens the card's control device by number, so card 1 opens "hw:1".
    std::string device = "hw:" + std::to_string(card);
    if (snd_mixer_attach(mixer, device.c_str()) < 0 || snd_mixer_selem_register(mixer, nullptr, nullptr) < 0
        || snd_mixer_load(mixer) < 0)
        return std::nullopt;
    snd_mixer_selem_id_t* id = nullptr;
    snd_mixer_selem_id_alloca(&id);
    // The first of these elements that has a playback volume and a nonempty range wins. If none
    // qualifies the result is nullopt.
    for (const char* name : {"Master", "PCM", "Speaker"}) {
        snd_mixer_selem_id_set_index(id, 0);
        snd_mixer_selem_id_set_name(id, name);
        snd_mixer_elem_t* element = snd_mixer_find_selem(mixer, id);
        if (!element || !snd_mixer_selem_has_playback_volume(element))
            continue;
        long low = 0, high = 0;
        snd_mixer_selem_get_playback_volume_range(element, &low, &high);
        if (high <= low)
            continue;
        auto scaled = [&](snd_mixer_selem_channel_id_t channel) {
            long value = low;
            snd_mixer_selem_get_playback_volume(element, channel, &value);
            // Scales the raw value to 0–65535. With a range of 0–87, 87 gives 65535 and 43 gives
            // 43 × 65535 / 87 = 32390. value starts at low, so a failed read gives 0.
            return static_cast<int>((value - low) * 65535 / (high - low));
        };
        MixerVolume volume;
        volume.stereo = !snd_mixer_selem_is_playback_mono(element);
        volume.left = scaled(SND_MIXER_SCHN_FRONT_LEFT);
        // A mono element reports its one value for both sides.
        volume.right = volume.stereo ? scaled(SND_MIXER_SCHN_FRONT_RIGHT) : volume.left;
        return volume;
    }
    return std::nullopt;
}

std::optional<std::pair<int, int>> SystemFactSource::HttpLibraryVersion() const
{
    // Without the library the report says the version is not available.
    const platform::CurlLibrary* curl = platform::LoadCurlLibrary();
    if (!curl)
        return std::nullopt;
    const curl_version_info_data* info = curl->versionInfo(CURLVERSION_NOW);
    if (!info)
        return std::nullopt;
    // version_num packs major, minor and patch as bytes, so 0x075500 gives (7, 85).
    return std::pair<int, int>(static_cast<int>(info->version_num >> 16 & 0xFF),
                               static_cast<int>(info->version_num >> 8 & 0xFF));
}

bool SystemFactSource::IsFontUsable(const std::string& face) const
{
    return score::IsFontUsable(face.c_str());
}

fs::path SystemFactSource::ApplicationPath() const
{
    std::error_code ec;
    // Reads the kernel's link to the running executable from the real /proc, not from below root_.
    // An error gives an empty path.
    fs::path path = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : path;
}

std::uint32_t SystemFactSource::SystemLibraryVersion(std::string_view name, std::uint32_t* low) const
{
    return common::GetDllFileVersion(name, low);
}

} // namespace sysinfo
