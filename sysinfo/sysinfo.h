// CSysInfo: the facts of the computer that the support report prints, read
// from a FactSource on each use (nothing is cached), and the report's blocks
// that describe devices, printers, the internet settings, the viewer control
// and the file-type registration. Every block is CR LF lines.
#pragma once

#include "sysinfo/display_array.h"
#include "sysinfo/fact_source.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace sysinfo {

// What the main window tells the report about itself; all absent when the
// report is made without one (mtdtool).
struct ReportContext {
    bool hasMainFrame = false;
    bool gdiPlusUsable = false;
    bool enhancedMode = false;
    // The current document's path, or empty when it has no first page.
    std::string currentDocument;
    // The main window's centre on the desktop, for the monitor it is on.
    std::optional<DisplayPoint> windowCentre;
    // Dots per inch of the main window's screen; 96 when unknown.
    std::optional<int> dotsPerInch;
    // The MIDI output device chosen for playback (-1 the mapper).
    std::optional<int> selectedMidiDevice;
};

class CSysInfo {
public:
    explicit CSysInfo(const FactSource& facts);
    virtual ~CSysInfo();
    CSysInfo(const CSysInfo&) = delete;
    CSysInfo& operator=(const CSysInfo&) = delete;

    // Every fact but the display list, in the order of the single reads.
    void Collect();
    // Kernel numbers and the distribution's name; may run alone (user agent).
    void ReadOsVersion();
    void ReadProcessorCount();
    void ReadCpuInfo();
    void ReadMemoryStatus();
    void ReadAdminRights();
    void ReadUserName();

    // A 32-bit build on a 64-bit kernel.
    int IsWow64() const;
    // No desktop appearance scheme exists here: always 0.
    int HasEmptyAppearanceScheme() const { return 0; }

    int IsNt() const { return nt_; }
    std::uint32_t GetOsMajorVersion() const { return majorVersion_; }
    std::uint32_t GetOsMinorVersion() const { return minorVersion_; }
    std::uint32_t GetBuildNumber() const { return buildNumber_; }
    std::uint32_t GetServicePackNumber() const { return servicePack_; }
    const std::string& GetOsName() const { return osName_; }
    int IsAdmin() const { return admin_; }
    const std::string& GetUserName() const { return userName_; }
    const std::string& GetProcessorName() const { return processorName_; }
    const std::string& GetProcessorIdentifier() const { return processorIdentifier_; }
    const std::string& GetProcessorVendor() const { return processorVendor_; }
    std::uint32_t GetProcessorSpeed() const { return processorSpeed_; }
    std::uint32_t GetProcessorCount() const { return processorCount_; }
    // Memory amounts in bytes; nullopt where the system has no such figure.
    std::optional<std::uint64_t> GetAvailablePhysical() const { return availablePhysical_; }
    std::optional<std::uint64_t> GetTotalPhysical() const { return totalPhysical_; }
    std::optional<std::uint64_t> GetAvailablePaging() const { return availablePaging_; }
    std::optional<std::uint64_t> GetTotalPaging() const { return totalPaging_; }
    std::optional<std::uint64_t> GetAvailableVirtual() const { return availableVirtual_; }
    std::optional<std::uint64_t> GetTotalVirtual() const { return totalVirtual_; }

    // A value of the process's environment (as it started); empty when unset.
    std::string GetEnvironmentValue(std::string_view name) const;
    // The session is shown on another machine (remote desktop or ssh).
    bool IsRemoteSession() const;

    // A file's version and size. Files have no version resource here: a
    // shared library's version is the one its name carries, the program's
    // own files carry `ownVersion` when given. 1 when both were found.
    int GetFileVersion(const std::filesystem::path& path, std::uint32_t& v1, std::uint32_t& v2,
                       std::uint32_t& v3, std::uint32_t& v4, std::uint32_t& size, int* is64Bit = nullptr,
                       const std::uint32_t* ownVersion = nullptr) const;
    int GetSystemFileVersion(const char* name, std::uint32_t& v1, std::uint32_t& v2, std::uint32_t& v3,
                             std::uint32_t& v4) const;

    std::string GetFontInfo() const;

    // Device and printer blocks.
    int EnumDisplays(CDisplayArray& list) const;
    std::string GetVideoInfo(const ReportContext& context);
    std::string GetMidiDeviceInfo(const ReportContext& context) const;
    std::string GetSoundDeviceInfo() const;
    std::string GetCdromMciInfo() const;
    std::string GetCdromInfo() const;
    std::string GetPrinterInfo() const;
    static const char* GetManufacturerName(std::uint16_t id);

    // Internet, plug-in and registry blocks.
    std::string GetInternetSettings() const;
    int GetPluginInfo(std::string& text) const;
    int GetViewerControlInfo(std::string& text, int viewFlag) const;
    int GetBrowserPluginFiles(std::string& text, int viewFlag) const;
    int GetAssociationInfo(std::string& text, int option) const;

    const CDisplayArray& Displays() const { return displays_; }
    const FactSource& Facts() const { return facts_; }

private:
    std::optional<std::string> File(std::string_view path) const { return facts_.ReadSystemFile(path); }

    const FactSource& facts_;
    std::string userName_;
    int admin_ = 0;
    std::string processorName_;
    std::string processorIdentifier_;
    std::string processorVendor_;
    std::string osName_;
    int nt_ = 1;
    std::uint32_t processorSpeed_ = 0;
    std::uint32_t processorCount_ = 0;
    std::uint32_t servicePack_ = 0;
    std::uint32_t buildNumber_ = 0;
    std::uint32_t minorVersion_ = 0;
    std::uint32_t majorVersion_ = 0;
    std::optional<std::uint64_t> availableVirtual_, totalVirtual_;
    std::optional<std::uint64_t> availablePaging_, totalPaging_;
    std::optional<std::uint64_t> availablePhysical_, totalPhysical_;
    CDisplayArray displays_;
};

} // namespace sysinfo
