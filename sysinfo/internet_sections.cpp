// The report's blocks about the browser side of the product: internet
// settings (HTTP library, proxy from the environment, network links), the
// viewer control's and browser plug-ins' files, and the score file type's
// registration in the settings registry.
#include "sysinfo/sysinfo.h"
#include "sysinfo/sysinfo_names.h"

#include "platform/registry.h"

#include <algorithm>
#include <cstdlib>
#include <fnmatch.h>

namespace fs = std::filesystem;

namespace sysinfo {

namespace {

using platform::Hive;
using platform::RegAccess;
using platform::RegKey;

// Connection flags, with the numbers of the connection options they stand for.
constexpr unsigned kProxyTypeDirect = 1;
constexpr unsigned kProxyTypeProxy = 2;
// Connected-state flags.
constexpr unsigned kConnectionModem = 0x01;
constexpr unsigned kConnectionLan = 0x02;
constexpr unsigned kConnectionProxy = 0x04;
constexpr unsigned kConnectionOffline = 0x20;
constexpr unsigned kConnectionConfigured = 0x40;
// Link types of sys/class/net/*/type.
constexpr int kLinkTypePpp = 512;
constexpr int kLinkTypeLoopback = 772;

// A proxy address without the user name and password it may carry: the
// report is mailed and shown, and never holds a secret.
std::string WithoutCredentials(std::string_view address)
{
    std::size_t scheme = address.find("://");
    std::size_t hostStart = scheme == std::string_view::npos ? 0 : scheme + 3;
    std::size_t at = address.find('@', hostStart);
    std::size_t slash = address.find('/', hostStart);
    if (at == std::string_view::npos || (slash != std::string_view::npos && slash < at))
        return std::string(address);
    return std::string(address.substr(0, hostStart)) + std::string(address.substr(at + 1));
}

bool Matches(const char* pattern, const std::string& name)
{
    // FNM_CASEFOLD makes the pattern ignore letter case. FNM_PERIOD keeps a wildcard from matching
    // a leading dot, so hidden files never match.
    return fnmatch(pattern, name.c_str(), FNM_CASEFOLD | FNM_PERIOD) == 0;
}

std::vector<fs::path> MatchingFiles(const fs::path& folder, const char* pattern)
{
    // Only regular files directly in the folder are taken. A missing or unreadable folder, or an
    // error midway, ends the scan with what was found so far.
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && Matches(pattern, it->path().filename().string()))
            files.push_back(it->path());
    // Sorted so the plug-ins appear in the same order on every run, whatever order the directory
    // yields them in.
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

std::string CSysInfo::GetInternetSettings() const
{
    std::string block;
    // When the library's version can't be had, the line reads "not available" instead of a number.
    if (auto version = facts_.HttpLibraryVersion())
        block += Format("WinInet version: %d.%d\r\n", version->first, version->second);
    else
        block += Format("WinInet version: %s\r\n", kNotAvailable);

    std::string proxy;
    // The first non-empty variable wins: HTTPS before HTTP before the catch-all, and the
    // lower-case name before the upper-case one.
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) {
        proxy = GetEnvironmentValue(name);
        if (!proxy.empty())
            break;
    }
    std::string bypass = GetEnvironmentValue("no_proxy");
    if (bypass.empty())
        bypass = GetEnvironmentValue("NO_PROXY");
    // With no proxy only the direct flag is set, and the line reads "Proxy not enabled: (Proxy
    // type direct)". With a proxy only the proxy flag is set.
    unsigned flags = proxy.empty() ? kProxyTypeDirect : kProxyTypeProxy;
    block += flags & kProxyTypeProxy ? "Proxy IS enabled:" : "Proxy not enabled:";
    if (flags & kProxyTypeDirect)
        block += " (Proxy type direct)";
    if (!bypass.empty())
        block += " URL bypass: " + bypass;
    // The address passes through WithoutCredentials before it is written.
    if (!proxy.empty())
        block += " Proxy server: " + WithoutCredentials(proxy) + "\r\n";

    // The network links' state; nothing when the system does not list them.
    std::vector<std::string> links = facts_.ListSystemFolder("sys/class/net");
    // Without a link listing, the block ends after the proxy line, with no bracketed state.
    if (links.empty())
        return block;
    unsigned state = 0;
    bool anyUp = false;
    for (const std::string& link : links) {
        std::string folder = "sys/class/net/" + link;
        auto typeText = facts_.ReadSystemFile(folder + "/type");
        int type = 0;
        if (typeText)
            type = std::atoi(typeText->c_str());
        // The loopback link is skipped by its name or by its link type, so a machine with only
        // "lo" reports "[ Offline ]". A missing or unreadable type file leaves type 0, which
        // counts as a LAN link.
        if (link == "lo" || type == kLinkTypeLoopback)
            continue;
        // Any other link marks the machine configured, whether that link is up or not.
        state |= kConnectionConfigured;
        auto operstate = facts_.ReadSystemFile(folder + "/operstate");
        // Only an operstate beginning with "up" counts. "down", "unknown" or a missing file leave
        // the link out.
        if (!operstate || operstate->compare(0, 2, "up") != 0)
            continue;
        anyUp = true;
        // PPP links count as a modem and every other up link as LAN. Example: eth0 up and wlan0
        // down give "[ Internet configured Lan ]", plus " Proxy" when a proxy variable is set.
        state |= type == kLinkTypePpp ? kConnectionModem : kConnectionLan;
    }
    if (!anyUp)
        state |= kConnectionOffline;
    if (!proxy.empty())
        state |= kConnectionProxy;
    block += "[";
    if (state & kConnectionConfigured)
        block += " Internet configured";
    if (state & kConnectionLan)
        block += " Lan";
    if (state & kConnectionModem)
        block += " Modem";
    if (state & kConnectionOffline)
        block += " Offline";
    if (state & kConnectionProxy)
        block += " Proxy";
    block += " ]\r\n";
    return block;
}

int CSysInfo::GetPluginInfo(std::string& text) const
{
    // The result is the number of counted entries appended to `text`, and BuildReport prints the
    // plug-in section only when it is above 0. The 64-bit view calls run only under WOW64.
    int count = GetViewerControlInfo(text, kOwnRegistryView);
    if (IsWow64())
        count += GetViewerControlInfo(text, k64BitRegistryView);
    count += GetBrowserPluginFiles(text, kOwnRegistryView);
    if (IsWow64())
        count += GetBrowserPluginFiles(text, k64BitRegistryView);
    return count;
}

// One registry holds every view here, so the view flag selects nothing.
int CSysInfo::GetViewerControlInfo(std::string& text, int /*viewFlag*/) const
{
    RegKey key;
    std::string path = std::string("CLSID\\") + kViewerControlClsid + "\\InprocServer32";
    // Returns 0 and appends nothing when the control's class key can't be opened or its server key
    // has no default value.
    if (RegKey::Open(Hive::ClassesRoot, path, RegAccess::Read, key) != platform::kRegSuccess)
        return 0;
    std::string file;
    if (key.QueryString("", file) != platform::kRegSuccess)
        return 0;
    std::uint32_t v[4], size = 0;
    int is64 = 0;
    // The file is listed even when its version can't be read, and 1 is returned in both cases, so
    // a registered but missing file still counts.
    if (GetFileVersion(file, v[0], v[1], v[2], v[3], size, &is64, kOwnVersion))
        text += "\"" + file + "\""
                + Format(" %s \tVer: %u.%u.%u.%u  (%u bytes) \r\n", is64 ? "(64-bit)" : "", v[0], v[1], v[2], v[3],
                         size);
    else
        text += "\"" + file + "\" \tnot found! \r\n";
    return 1;
}

int CSysInfo::GetBrowserPluginFiles(std::string& text, int /*viewFlag*/) const
{
    int count = 0;
    // Appends one line for a file, with its version, size and `tail` when the version can be read,
    // and returns whether it could.
    auto listFile = [&](const fs::path& path, const char* tail) {
        std::uint32_t v[4], size = 0;
        int is64 = 0;
        bool found = GetFileVersion(path, v[0], v[1], v[2], v[3], size, &is64, kOwnVersion);
        text += "\"" + path.string() + "\"";
        if (found)
            text += Format(" %s  \tVer: %u.%u.%u.%u  (%u bytes)%s\r\n", is64 ? "(64-bit)" : "", v[0], v[1], v[2], v[3],
                           size, tail);
        else
            text += " \tVer:not found! \r\n";
        return found;
    };

    // Plug-in folders the browsers' installations name.
    RegKey browsers;
    // Each subkey under the browsers' key is one installation. Its Extensions\Plugins value names
    // a folder, and installations without that value, or with an empty one, are skipped.
    if (RegKey::Open(Hive::LocalMachine, "SOFTWARE\\Mozilla", RegAccess::Read, browsers) == platform::kRegSuccess) {
        for (const std::string& name : browsers.SubKeyNames()) {
            RegKey extensions;
            std::string folder;
            if (browsers.OpenSubKey(name + "\\Extensions", RegAccess::Read, extensions) != platform::kRegSuccess
                || extensions.QueryString("Plugins", folder) != platform::kRegSuccess || folder.empty())
                continue;
            // Every matching file counts, including those whose version can't be read, because
            // listFile's result is not used here.
            for (const fs::path& file : MatchingFiles(folder, kBrowserPluginPattern)) {
                listFile(file, " ");
                ++count;
            }
        }
    }

    // The shared plug-in list: listed, not counted.
    RegKey shared;
    if (RegKey::Open(Hive::LocalMachine, "SOFTWARE\\MozillaPlugins", RegAccess::Read, shared) == platform::kRegSuccess) {
        for (const std::string& name : shared.SubKeyNames()) {
            // Only entries whose names start with the plug-in id prefix are considered.
            if (name.compare(0, kPluginIdPrefixLength, kPluginIdPrefix) != 0)
                continue;
            RegKey entry;
            std::string file;
            if (shared.OpenSubKey(name, RegAccess::Read, entry) != platform::kRegSuccess
                || entry.QueryString("Path", file) != platform::kRegSuccess || file.empty())
                continue;
            // Shared entries are tagged "[Shared]" and do not add to the count.
            listFile(file, "[Shared]");
        }
    }
    return count;
}

int CSysInfo::GetAssociationInfo(std::string& text, int /*option*/) const
{
    RegKey extension;
    // The extension key's default value names the file type it maps to. A missing key and a key
    // without a default value produce different lines.
    if (RegKey::Open(Hive::ClassesRoot, kScoreExtension, RegAccess::Read, extension) != platform::kRegSuccess) {
        text += "No .mtd extension association!\r\n";
    } else {
        std::string value;
        if (extension.QueryString("", value) != platform::kRegSuccess)
            text += ".mtd has no default association!\r\n";
        else
            text += ".mtd association =\"" + value + "\"\r\n";
    }

    RegKey type;
    // Without the file type's key the shell command can't be checked, so the method stops after
    // this one line.
    if (RegKey::Open(Hive::ClassesRoot, kScoreProgId, RegAccess::Read, type) != platform::kRegSuccess) {
        text += std::string("Can't open \"") + kScoreProgId + "\" reg key\r\n";
        return 0;
    }
    std::string line;
    RegKey command;
    if (type.OpenSubKey(kShellOpenCommand, RegAccess::Read, command) != platform::kRegSuccess) {
        line = "No shell command\r\n";
    } else {
        std::string value;
        if (command.QueryString("", value) != platform::kRegSuccess) {
            line = "No shell command value\r\n";
        } else {
            line = "shell command =\"" + value + "\"\r\n";
            std::error_code ec;
            // CommandProgram takes the program out of the command line. An empty result, a path
            // that does not exist, or a failed existence check adds "(Target does not exist!)".
            std::string program = CommandProgram(value);
            if (program.empty() || !fs::exists(program, ec))
                line += "(Target does not exist!)\r\n";
        }
    }
    text += line;
    // Returns 0 on every path, so the outcome is found only in the text.
    return 0;
}

} // namespace sysinfo
