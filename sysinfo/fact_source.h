// Where the support report's facts come from. Most are files of the system
// (its proc/, sys/, etc/ and dev/ folders), read below one root folder so that
// tests can hand the whole report a made-up machine; the rest are answers of
// libraries (the X server's display layout, the print service, the HTTP
// library, fontconfig, the sound mixer, file-system space).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sysinfo {

// One output of the X server's display layout, as XRandR describes it.
struct XrandrOutput {
    std::string name;          // "HDMI-1"
    std::string description;   // the monitor's or the provider's name; may be empty
    bool connected = false;
    bool enabled = false;      // driven by a CRTC: part of the desktop
    bool primary = false;
    int x = 0, y = 0;          // position on the desktop (enabled outputs)
    int width = 0, height = 0; // current mode, else the preferred one, else 0
    int refreshHz = 0;
};

struct XrandrAnswer {
    bool available = false;    // false without an X server or the RandR extension
    int screenWidth = 0;       // the whole desktop
    int screenHeight = 0;
    int depth = 0;             // bits per pixel of the root window
    int dotsPerInch = 0;       // from the screen's size in pixels and millimetres; 0 when unknown
    std::vector<XrandrOutput> outputs;
};

struct PrinterEntry {
    std::string name;
    std::string deviceUri;     // where the print service sends the job
    std::string info;          // its description, shown beside the port
    std::string driver;        // make and model
    bool isDefault = false;
    bool remote = false;       // a printer shared by another machine
};

// A sound card's playback volume, each side 0..65535.
struct MixerVolume {
    int left = 0;
    int right = 0;
    bool stereo = false;
};

struct DiskSpace {
    std::uint64_t total = 0;
    std::uint64_t available = 0;   // to the calling user
};

class FactSource {
public:
    virtual ~FactSource() = default;

    // The text of a system file, `path` relative to the system root
    // ("proc/cpuinfo"); nullopt when it is missing or unreadable, or is neither
    // a regular file nor a block device (a FIFO there is never waited on).
    virtual std::optional<std::string> ReadSystemFile(std::string_view path) const = 0;
    // `size` bytes at `offset` of a system file or block device; nullopt when
    // fewer could be read.
    virtual std::optional<std::string> ReadSystemBytes(std::string_view path, std::uint64_t offset,
                                                       std::size_t size) const = 0;
    // Names in a system folder, sorted; empty when it is missing.
    virtual std::vector<std::string> ListSystemFolder(std::string_view path) const = 0;
    // The system path a link resolves to, relative to the root ("devices/...").
    virtual std::string ResolveSystemPath(std::string_view path) const = 0;

    virtual std::optional<DiskSpace> GetDiskSpace(const std::filesystem::path& folder) const = 0;
    virtual XrandrAnswer QueryDisplays() const = 0;
    // nullopt when the print service cannot be asked.
    virtual std::optional<std::vector<PrinterEntry>> QueryPrinters() const = 0;
    virtual std::optional<MixerVolume> QueryMixerVolume(int card) const = 0;
    // Major and minor version of the HTTP library the program talks through.
    virtual std::optional<std::pair<int, int>> HttpLibraryVersion() const = 0;
    virtual bool IsFontUsable(const std::string& face) const = 0;
    // The running program's file.
    virtual std::filesystem::path ApplicationPath() const = 0;
    // The version of a system library the window layer answers for a name
    // the report asks by ("comctl32.dll"): 0 when none.
    virtual std::uint32_t SystemLibraryVersion(std::string_view name, std::uint32_t* low) const = 0;
    // The disc images the player uses as drives.
    virtual std::vector<std::string> DiscImages() const = 0;
};

// The running machine below `root` ("/" for the real one): files from there,
// library answers from the libraries.
class SystemFactSource : public FactSource {
public:
    explicit SystemFactSource(std::filesystem::path root = "/");

    std::optional<std::string> ReadSystemFile(std::string_view path) const override;
    std::optional<std::string> ReadSystemBytes(std::string_view path, std::uint64_t offset,
                                               std::size_t size) const override;
    std::vector<std::string> ListSystemFolder(std::string_view path) const override;
    std::string ResolveSystemPath(std::string_view path) const override;

    std::optional<DiskSpace> GetDiskSpace(const std::filesystem::path& folder) const override;
    XrandrAnswer QueryDisplays() const override;
    std::optional<std::vector<PrinterEntry>> QueryPrinters() const override;
    std::optional<MixerVolume> QueryMixerVolume(int card) const override;
    std::optional<std::pair<int, int>> HttpLibraryVersion() const override;
    bool IsFontUsable(const std::string& face) const override;
    std::filesystem::path ApplicationPath() const override;
    std::uint32_t SystemLibraryVersion(std::string_view name, std::uint32_t* low) const override;

    const std::filesystem::path& Root() const { return root_; }
    // True when the root is the machine itself, so device libraries describe it.
    bool IsRealRoot() const;

private:
    std::filesystem::path root_;
    std::vector<std::string> DiscImages() const override;
};

// The largest system file read whole; longer ones are cut here.
inline constexpr std::size_t kMaxSystemFileSize = 4u << 20;

} // namespace sysinfo
