// The support report, section by section, and the small routines it uses
// for sizes, free space and score-file counts.
#include "sysinfo/report_builder.h"

#include "common/data_folders.h"
#include "common/download_log_format.h"
#include "common/file_names.h"
#include "common/file_routines.h"
#include "common/settings.h"
#include "platform/environment.h"
#include "platform/registry.h"
#include "sysinfo/sysinfo_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <fnmatch.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace sysinfo {

namespace {

// The dealer's customer id in one store; empty when none.
std::string StoredCustomerId(common::DealerStore store, const char* dealer)
{
    // Empty when the store can't be opened for this dealer or holds no customer id.
    common::DealerSettings settings;
    if (!settings.Open(store, dealer))
        return {};
    return settings.Text(common::DealerValue::kCustomerId).value_or("");
}

std::string MemoryLine(const char* label, const std::optional<std::uint64_t>& available,
                       const std::optional<std::uint64_t>& total)
{
    // If either figure is missing, the whole line reads "not available". Bytes are shifted right
    // by 20, so the MB figures are whole mebibytes rounded down: 3221225472 bytes gives 3072 MB.
    if (!available || !total)
        return Format("%s\t%s\r\n", label, kNotAvailable);
    return Format("%s\t%llu MB free of %llu MB\r\n", label, static_cast<unsigned long long>(*available >> 20),
                  static_cast<unsigned long long>(*total >> 20));
}

// A "key=value" of a desktop-entry style file's group.
std::optional<std::string> IniValue(std::string_view text, std::string_view group, std::string_view key)
{
    // Returns the first match in the group. A group starts at a line beginning with '[' and lasts
    // until the next such line, and its header must match exactly.
    bool inGroup = false;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        // Strips the carriage return of CRLF files, so headers and values compare as they do in LF
        // files.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line.front() == '[') {
            inGroup = line == "[" + std::string(group) + "]";
            continue;
        }
        // The key must start the line with '=' right after it, so "Exec =x" or " Exec=x" is
        // missed. The size test keeps line[key.size()] in range, and "Exec=" yields an empty
        // value.
        if (inGroup && line.size() > key.size() && line.compare(0, key.size(), key) == 0 && line[key.size()] == '=')
            return line.substr(key.size() + 1);
    }
    return std::nullopt;
}

std::optional<std::string> ReadWholeFile(const fs::path& path)
{
    // Opened in binary mode so the bytes come back unchanged. The result is nullopt only when the
    // file can't be opened.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The command of the desktop's default web browser: the handler of http
// links in the user's, then the system's, association lists.
std::optional<std::string> DefaultBrowserCommand(const FactSource& facts)
{
    const platform::Environment& env = platform::Environment::Current();
    std::optional<std::string> desktopFile;
    // Once a desktop file is found, later lists are ignored, so the user's list overrides the
    // system lists in the order of the calls below.
    auto lookIn = [&](const std::optional<std::string>& list) {
        if (desktopFile || !list)
            return;
        for (const char* group : {"Default Applications", "Added Associations"}) {
            if (auto value = IniValue(*list, group, "x-scheme-handler/http")) {
                // Only the first handler of the ';'-separated list is taken:
                // "b.desktop;c.desktop;" gives "b.desktop". An empty first entry lets the next
                // group be tried.
                std::string first = value->substr(0, value->find(';'));
                if (!first.empty()) {
                    desktopFile = first;
                    return;
                }
            }
        }
    };
    lookIn(ReadWholeFile(env.ConfigHome() / "mimeapps.list"));
    lookIn(facts.ReadSystemFile("etc/xdg/mimeapps.list"));
    lookIn(facts.ReadSystemFile("usr/share/applications/mimeapps.list"));
    // A name holding '/' is rejected, so the name can only refer to a file inside the applications
    // folders searched below.
    if (!desktopFile || desktopFile->find('/') != std::string::npos)
        return std::nullopt;
    // The entry is looked up in the user's data folder first, then in the local system folder,
    // then in the shared one.
    std::optional<std::string> entry = ReadWholeFile(env.DataHome() / "applications" / *desktopFile);
    if (!entry)
        entry = facts.ReadSystemFile("usr/local/share/applications/" + *desktopFile);
    if (!entry)
        entry = facts.ReadSystemFile("usr/share/applications/" + *desktopFile);
    if (!entry)
        return std::nullopt;
    // Returns the Exec value as written, which may still carry arguments; BuildReport passes it to
    // CommandProgram.
    return IniValue(*entry, "Desktop Entry", "Exec");
}

// A file of this name in `folder`, letter case ignored.
bool FolderHoldsFile(const fs::path& folder, std::string_view name)
{
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        // Sizes are compared first. Letters A to Z are folded to lower case by adding 32, so only
        // ASCII case is ignored.
        if (entry.size() == name.size()
            && std::equal(entry.begin(), entry.end(), name.begin(), [](char a, char b) {
                   auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
                   return lower(a) == lower(b);
               }))
            return true;
    }
    return false;
}

} // namespace

std::string CSysInfo::GetFontInfo() const
{
    std::string block;
    const fs::path& fonts = platform::Environment::Current().Fonts();
    // With no Fonts folder known, the block is empty.
    if (fonts.empty())
        return block;
    // Each program font gets one of three lines: not usable; usable and present in the Fonts
    // folder; or usable but loaded from elsewhere.
    for (const ProgramFont& font : kProgramFonts) {
        if (!facts_.IsFontUsable(font.face))
            block += Format("%s not found!\r\n", font.face);
        else if (FolderHoldsFile(fonts, font.fileName))
            block += Format("%s found in Fonts folder\r\n", font.face);
        else
            block += Format("%s loaded but not in Fonts folder\r\n", font.face);
    }
    return block;
}

namespace {

void AppendDownloadedFiles(std::string& report)
{
    fs::path log;
    if (!GetDownloadLogPath(log))
        return;
    // Opened read-only. The fstat check below ends the section on anything but a regular file, so
    // a FIFO or a device at the log's path is never read.
    int fd = ::open(log.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return;
    }
    char line[kDownloadLogLineLength + 1];
    int count = 0;
    // The first pass counts the lines, so that after rewinding the second pass can skip all but
    // the last ones.
    while (common::ReadLineFromFile(fd, line, sizeof line))
        ++count;
    // A failed rewind ends the section quietly, before its header is written.
    if (::lseek(fd, 0, SEEK_SET) != 0) {
        ::close(fd);
        return;
    }
    report += "\r\nDownloaded Files:\r\n";
    std::size_t length = 0;
    while (common::ReadLineFromFile(fd, line, sizeof line, &length)) {
        // `count` falls by one per line, so lines are skipped until the number of lines after this
        // one is at most kDownloadLogLinesShown.
        if (--count > kDownloadLogLinesShown)
            continue;
        std::string text(line, length);
        // Only lines naming a score file are reported, and the log's separator in them is turned
        // into commas.
        if (text.find(".mtd") == std::string::npos)
            continue;
        for (char& c : text)
            if (c == common::kDownloadLogSeparator)
                c = ',';
        report += text + "\r\n";
    }
    ::close(fd);
}

} // namespace

bool GetDownloadLogPath(fs::path& path)
{
    fs::path folder;
    // Returns false when the data folder can't be found; the downloaded-files section is then left
    // out.
    if (!common::GetDataFolderPath(false, folder, "", false))
        return false;
    path = folder / common::file_names::kDownloadLog;
    return true;
}

void FormatByteSize(std::uint64_t count, std::string& text)
{
    auto high = static_cast<std::uint32_t>(count >> 32);
    auto low = static_cast<std::uint32_t>(count);
    // `high` counts 4 GiB units, so high >= 2 means 8 GiB or more, shown in GB. From just above
    // 160 MiB (167772160 bytes) up to that size the figure is in MB, above 1024 bytes in KB, and
    // otherwise in bytes. Example: 200 MiB gives "200 MB", 2048 gives "2 KB" and 1024 gives "1024
    // Bytes". Figures are truncated, and the text is appended to `text`.
    if (high >= 2)
        text += Format("%llu GB", static_cast<unsigned long long>(count >> 30));
    else if (high != 0 || low > 167772160u)
        text += Format("%llu MB", static_cast<unsigned long long>(count >> 20));
    else if (low > 1024)
        text += Format("%llu KB", static_cast<unsigned long long>(count >> 10));
    else
        text += Format("%llu Bytes", static_cast<unsigned long long>(count));
}

int GetDiskSpaceText(const FactSource& facts, const fs::path* root, std::string* total, std::string* free)
{
    // A null root returns 0 and leaves both outputs untouched.
    if (!root)
        return 0;
    std::optional<DiskSpace> space = facts.GetDiskSpace(*root);
    if (!space) {
        if (total)
            *total = "???";
        if (free)
            *free = "???";
        return 0;
    }
    if (total)
        FormatByteSize(space->total, *total);
    if (free)
        FormatByteSize(space->available, *free);
    return 1;
}

int CountMtdFiles(fs::path folder)
{
    int count = 0;
    std::error_code ec;
    // Every entry whose name ends in .mtd, in any letter case, counts, folders included. A missing
    // or unreadable folder counts 0.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (fnmatch("*.mtd", it->path().filename().c_str(), FNM_CASEFOLD | FNM_PERIOD) == 0)
            ++count;
    return count;
}

int BuildReport(std::string& report, const FactSource& facts, const ReportContext& context)
{
    CSysInfo info(facts);
    info.Collect();
    // The report is rebuilt from empty on each call, and the function returns 1 on every path.
    report.clear();
    const platform::Environment& env = platform::Environment::Current();

    report += "Information about your system:\r\n\r\n";
    std::string line = Format("%s build=%u %s", info.GetOsName().c_str(), info.GetBuildNumber(),
                              info.IsWow64() ? "(64-bit)" : "");
    // A trailing "*" on the OS line marks an empty appearance scheme.
    if (info.HasEmptyAppearanceScheme())
        line += "*";
    report += line + "\r\n";
    report += Format("WinMajor=%u WinMinor=%u\r\n", info.GetOsMajorVersion(), info.GetOsMinorVersion());
    if (info.IsNt() && info.IsRemoteSession())
        report += "Termimal Services Client Detected\r\n";

    // The customer id is read both from the viewer's registry key and from its INI file, and each
    // missing one prints "None".
    std::string registryCid = StoredCustomerId(common::DealerStore::kViewerKey, kDefaultDealer);
    std::string iniCid = StoredCustomerId(common::DealerStore::kIniFile, kDefaultDealer);
    report += Format("User=%s (Admin rights=%s %s)\r\n\r\nCID--:%s\tMID:%s\r\n", info.GetUserName().c_str(),
                     info.IsAdmin() ? "yes" : "no", env.IsElevated() ? "Elevated" : "",
                     registryCid.empty() ? "None" : registryCid.c_str(), iniCid.empty() ? "None" : iniCid.c_str());

    platform::RegKey customers;
    if (platform::RegKey::Open(platform::Hive::CurrentUser, kCustomerIdsKey, platform::RegAccess::Read, customers)
        == platform::kRegSuccess) {
        std::string name;
        // Subkeys are enumerated from index 0 until the first failure, each printed with its
        // index.
        for (std::uint32_t index = 0; customers.EnumKey(index, name) == platform::kRegSuccess; ++index)
            report += Format("CID#%u:%s\r\n", index, name.c_str());
    }

    report += Format("\r\nCPUs: %u Speed=%u\r\n", info.GetProcessorCount(), info.GetProcessorSpeed());
    report += Format("%s %s\r\n", info.GetProcessorIdentifier().c_str(), info.GetProcessorVendor().c_str());
    if (!info.GetProcessorName().empty())
        report += info.GetProcessorName() + "\r\n";
    report += "\r\n";
    report += MemoryLine("Physical Memory:", info.GetAvailablePhysical(), info.GetTotalPhysical());
    report += MemoryLine("Paging Memory:", info.GetAvailablePaging(), info.GetTotalPaging());
    report += MemoryLine("Virtual Memory:", info.GetAvailableVirtual(), info.GetTotalVirtual());
    report += "\r\n";

    // The browser and media player of another system.
    report += Format("IE version: %s\r\n", kNotAvailable);
    report += Format("Media Player version: %s\r\n", kNotAvailable);

    std::uint32_t v[4], size = 0;
    fs::path application = facts.ApplicationPath();
    // The codec plug-in is looked for in the running program's folder.
    if (info.GetFileVersion(application.parent_path() / kCodecPluginFile, v[0], v[1], v[2], v[3], size, nullptr,
                            kOwnVersion))
        report += Format("Velmora %s version: %u.%u.%u.%u \r\n", kCodecPluginFile, v[0], v[1], v[2], v[3]);
    else
        report += Format("%s not found!\r\n", kCodecPluginFile);
    if (info.GetSystemFileVersion("comctl32.dll", v[0], v[1], v[2], v[3]))
        report += Format("comctl32.dll version: %u.%u.%u.%u \r\n", v[0], v[1], v[2], v[3]);
    // The graphics line appears only when the context has a main frame.
    if (context.hasMainFrame) {
        if (!context.gdiPlusUsable)
            report += "GDIplus not enabled\r\n";
        else
            report += Format("GDIplus available, state:%s\r\n", context.enhancedMode ? "On" : "Off");
    }

    report += "\r\nInternet Settings:\r\n" + info.GetInternetSettings();
    report += "\r\nFonts:\r\n" + info.GetFontInfo();
    report += "\r\nPath information:\r\n";

    // The browser line is left out when no default browser is found or its command yields no
    // program. Without a readable version, only the path is printed.
    if (auto command = DefaultBrowserCommand(facts)) {
        std::string program = CommandProgram(*command);
        if (!program.empty()) {
            if (info.GetFileVersion(program, v[0], v[1], v[2], v[3], size))
                report += "Default Browser located:\"" + program + "\""
                          + Format(" (Ver: %u.%u.%u.%u) \r\n", v[0], v[1], v[2], v[3]);
            else
                report += "Default Browser located: " + program + "\r\n";
        }
    }
    if (info.GetFileVersion(application, v[0], v[1], v[2], v[3], size, nullptr, kOwnVersion))
        report += "Application path:\"" + application.string() + "\""
                  + Format(" (Ver: %u.%u.%u.%u) \r\n", v[0], v[1], v[2], v[3]);
    report += "Current file: " + (context.currentDocument.empty() ? std::string("(None)") : context.currentDocument)
              + "\r\n";

    if (!env.Temp().empty()) {
        std::string free;
        GetDiskSpaceText(facts, &env.Temp(), nullptr, &free);
        report += "Temp path:\"" + env.Temp().string() + "\" (" + free + " Free)\r\n";
    }
    // The browser sandbox's own folder belongs to another system.
    report += "Low Security Temp Path: not available!\r\n";

    const common::ViewerSettings settings;
    std::optional<std::string> saveFolder = settings.Folder(common::MusicFolder::kOwn);
    std::optional<std::string> sampleFolder = settings.Folder(common::MusicFolder::kSamples);
    // The settings win. A Documents subfolder is used only for a folder the settings lack, and
    // only when it already holds a score file.
    if ((!saveFolder || !sampleFolder) && !env.Documents().empty()) {
        fs::path documents = env.Documents();
        if (!saveFolder && CountMtdFiles(documents / kProductFolderName) > 0)
            saveFolder = (documents / kProductFolderName).string();
        if (!sampleFolder && CountMtdFiles(documents / kSamplesSubfolder) > 0)
            sampleFolder = (documents / kSamplesSubfolder).string();
    }
    // Each folder line shows its count of score files, and a missing or unreadable folder shows 0.
    auto folderLine = [&](const char* label, const std::optional<std::string>& folder) {
        if (folder)
            report += Format("%s\"%s\" (%d)\r\n", label, folder->c_str(), CountMtdFiles(*folder));
        else
            report += std::string(label) + "(none)\r\n";
    };
    folderLine("Save path: ", saveFolder);
    folderLine("Sample path: ", sampleFolder);

    std::string plugins;
    // The plug-in section is added only when at least one entry was counted.
    if (info.GetPluginInfo(plugins) > 0)
        report += "\r\nVelmora Plugins:\r\n" + plugins;

    std::string association;
    info.GetAssociationInfo(association, 0);
    report += "\r\nRegistry Keys:\r\n" + association;

    report += info.GetVideoInfo(context) + "\r\n";
    report += info.GetMidiDeviceInfo(context);
    report += info.GetSoundDeviceInfo();
    report += info.GetCdromInfo() + "\r\n";
    report += "\r\n";
    report += info.GetPrinterInfo();

    // The downloaded-files section comes last and is left out entirely when the log is missing,
    // unreadable or not a regular file.
    AppendDownloadedFiles(report);
    return 1;
}

} // namespace sysinfo
