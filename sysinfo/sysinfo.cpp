// The collector's facts: kernel and distribution, processor, memory, user.
#include "sysinfo/sysinfo.h"

#include "common/version_query.h"
#include "sysinfo/sysinfo_names.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace fs = std::filesystem;

namespace sysinfo {

// Measures the text with a first vsnprintf on a copy of the arguments, because a va_list cannot be
// walked twice. The second pass writes into a buffer one byte longer for the terminator, which is
// then cut off. A format error (negative length) or an empty result gives an empty string.
std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (length > 0) {
        text.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        text.resize(static_cast<std::size_t>(length));
    }
    va_end(args);
    return text;
}

// Splits on LF only, so a CR before it stays in the line. A final LF adds no empty line ("a\n"
// gives one line, "a\n\nb" gives three), and empty text gives none.
std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// For example, "\"/opt/app/run\" %1" gives /opt/app/run and "run --x" gives run.
std::string CommandProgram(std::string_view command)
{
    if (!command.empty() && command.front() == '"') {
        std::size_t close = command.find('"', 1);
        return close == std::string_view::npos ? std::string() : std::string(command.substr(1, close - 1));
    }
    return std::string(command.substr(0, command.find(' ')));
}

namespace {

// "key<sep>value" lines: the first value of `key` (keys compared trimmed).
std::optional<std::string> FieldValue(std::string_view text, std::string_view key, char separator)
{
    // Lines without the separator are skipped. The key must equal the whole trimmed left side, so
    // "model" does not match a "model name" line.
    for (std::string_view line : SplitLines(text)) {
        std::size_t at = line.find(separator);
        if (at == std::string_view::npos)
            continue;
        if (TrimBlanks(line.substr(0, at)) == key)
            return std::string(TrimBlanks(line.substr(at + 1)));
    }
    return std::nullopt;
}

template <typename Number>
std::optional<Number> ParseNumber(std::string_view text)
{
    // from_chars takes no leading blanks or '+', hence the trim. Text after the digits is ignored,
    // so "16314000 kB" gives 16314000. A value too large for Number fails.
    text = TrimBlanks(text);
    Number value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data())
        return std::nullopt;
    return value;
}

// A meminfo amount ("MemTotal:  16314000 kB") in bytes.
std::optional<std::uint64_t> MeminfoBytes(std::string_view meminfo, std::string_view key)
{
    auto value = FieldValue(meminfo, key, ':');
    if (!value)
        return std::nullopt;
    auto kilobytes = ParseNumber<std::uint64_t>(*value);
    if (!kilobytes)
        return std::nullopt;
    // For example, "MemTotal:  16314000 kB" gives 16314000 × 1024 = 16705536000 bytes.
    return *kilobytes * 1024;
}

// The fields of a colon-separated line of passwd or group whose field
// `keyIndex` equals `key`.
std::optional<std::vector<std::string>> ColonRecord(std::string_view file, std::size_t keyIndex,
                                                    std::string_view key)
{
    // Every colon starts a new field, empty ones included, so indices follow the file's layout: in
    // passwd field 2 is the user id, and in group field 0 is the name.
    for (std::string_view line : SplitLines(file)) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        while (true) {
            std::size_t at = line.find(':', start);
            fields.emplace_back(line.substr(start, at == std::string_view::npos ? at : at - start));
            if (at == std::string_view::npos)
                break;
            start = at + 1;
        }
        if (fields.size() > keyIndex && fields[keyIndex] == key)
            return fields;
    }
    return std::nullopt;
}

// The real user id of the process ("Uid:\t1000\t1000\t1000\t1000").
std::optional<std::string> ProcessUid(const FactSource& facts)
{
    auto status = facts.ReadSystemFile("proc/self/status");
    if (!status)
        return std::nullopt;
    auto uid = FieldValue(*status, "Uid", ':');
    if (!uid)
        return std::nullopt;
    std::string_view text = *uid;
    // The value lists real, effective, saved and file-system ids, and the first one, before the
    // first blank, is the real id: "1000\t1000\t1000\t1000" gives "1000".
    std::size_t end = text.find_first_of(" \t");
    return std::string(text.substr(0, end));
}

std::string OsReleaseValue(std::string_view text, std::string_view key)
{
    auto value = FieldValue(text, key, '=');
    if (!value)
        return {};
    std::string_view v = *value;
    // Strips one pair of matching quotes, single or double, so NAME="Example Linux" gives Example
    // Linux. A lone or mismatched quote is kept.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

} // namespace

// Keeps only a reference, so the FactSource must outlive this object. Nothing is read until a Read
// method runs.
CSysInfo::CSysInfo(const FactSource& facts) : facts_(facts) {}

CSysInfo::~CSysInfo() = default;

void CSysInfo::Collect()
{
    ReadOsVersion();
    ReadProcessorCount();
    ReadCpuInfo();
    ReadMemoryStatus();
    ReadAdminRights();
    ReadUserName();
}

void CSysInfo::ReadOsVersion()
{
    // The kernel's numbers, as the delivery client's user agent reports them.
    if (auto release = File("proc/sys/kernel/osrelease")) {
        // from_chars stops at the first non-digit, so "6.5.0-14-generic" yields 6, 5, 0 and "5.15"
        // yields 5, 15, 0. Numbers not reached stay 0, and an unparsable release gives all zeros.
        std::string_view text = TrimBlanks(*release);
        std::uint32_t numbers[3] = {0, 0, 0};
        for (std::uint32_t& number : numbers) {
            auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
            if (error != std::errc())
                break;
            text.remove_prefix(static_cast<std::size_t>(end - text.data()));
            if (text.empty() || text.front() != '.')
                break;
            text.remove_prefix(1);
        }
        majorVersion_ = numbers[0];
        minorVersion_ = numbers[1];
        buildNumber_ = numbers[2];
    }
    // The os-release file under etc first, then the one under usr/lib.
    auto osRelease = File("etc/os-release");
    if (!osRelease)
        osRelease = File("usr/lib/os-release");
    if (osRelease) {
        osName_ = OsReleaseValue(*osRelease, "PRETTY_NAME");
        if (osName_.empty())
            osName_ = OsReleaseValue(*osRelease, "NAME");
    }
    // The kernel's own type name is used when no distribution file names the system.
    if (osName_.empty())
        if (auto type = File("proc/sys/kernel/ostype"))
            osName_ = std::string(TrimBlanks(*type));
}

void CSysInfo::ReadProcessorCount()
{
    // Each "processor : n" line of cpuinfo is one logical processor.
    processorCount_ = 0;
    if (auto cpuinfo = File("proc/cpuinfo"))
        for (std::string_view line : SplitLines(*cpuinfo)) {
            std::size_t at = line.find(':');
            if (at != std::string_view::npos && TrimBlanks(line.substr(0, at)) == "processor")
                ++processorCount_;
        }
    if (processorCount_ > 0)
        return;
    // "0-7" or "0,2-3": count the listed processors.
    if (auto online = File("sys/devices/system/cpu/online")) {
        std::string_view text = TrimBlanks(*online);
        while (!text.empty()) {
            std::size_t comma = text.find(',');
            std::string_view range = text.substr(0, comma);
            std::size_t dash = range.find('-');
            auto first = ParseNumber<std::uint32_t>(range.substr(0, dash));
            auto last = dash == std::string_view::npos ? first : ParseNumber<std::uint32_t>(range.substr(dash + 1));
            // "0,2-3" counts 1 + 2 = 3 and "0-7" counts 8. A range whose end is below its start,
            // or that does not parse, adds nothing, so the count may stay 0.
            if (first && last && *last >= *first)
                processorCount_ += *last - *first + 1;
            if (comma == std::string_view::npos)
                break;
            text.remove_prefix(comma + 1);
        }
    }
}

void CSysInfo::ReadCpuInfo()
{
    auto cpuinfo = File("proc/cpuinfo");
    if (cpuinfo) {
        // FieldValue returns the first match, so these fields describe the first processor listed.
        // Where cpuinfo lacks a key, the string is empty.
        processorName_ = FieldValue(*cpuinfo, "model name", ':').value_or("");
        processorVendor_ = FieldValue(*cpuinfo, "vendor_id", ':').value_or("");
        auto family = FieldValue(*cpuinfo, "cpu family", ':');
        auto model = FieldValue(*cpuinfo, "model", ':');
        auto stepping = FieldValue(*cpuinfo, "stepping", ':');
        // The identifier is set only when all three parts are present.
        if (family && model && stepping)
            processorIdentifier_ = "Family " + *family + " Model " + *model + " Stepping " + *stepping;
    }
    // The nominal speed: the frequency driver's maximum, else what the
    // processor reports now. Never measured.
    processorSpeed_ = 0;
    // The driver reports kHz: 3600000 becomes 3600 MHz.
    if (auto khz = File("sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"))
        if (auto value = ParseNumber<std::uint64_t>(*khz); value && *value > 0)
            processorSpeed_ = static_cast<std::uint32_t>(*value / 1000);
    if (processorSpeed_ == 0 && cpuinfo)
        if (auto mhz = FieldValue(*cpuinfo, "cpu MHz", ':'))
            if (auto whole = ParseNumber<std::uint32_t>(std::string_view(*mhz).substr(0, mhz->find('.'))))
                processorSpeed_ = *whole;
}

void CSysInfo::ReadMemoryStatus()
{
    if (auto meminfo = File("proc/meminfo")) {
        totalPhysical_ = MeminfoBytes(*meminfo, "MemTotal");
        availablePhysical_ = MeminfoBytes(*meminfo, "MemAvailable");
        // The commit limit plays the page file's part.
        totalPaging_ = MeminfoBytes(*meminfo, "CommitLimit");
        auto committed = MeminfoBytes(*meminfo, "Committed_AS");
        if (totalPaging_ && committed)
            availablePaging_ = *committed < *totalPaging_ ? *totalPaging_ - *committed : 0;
    }
    // The process's address space: only a set limit gives a total.
    auto limits = File("proc/self/limits");
    if (!limits)
        return;
    for (std::string_view line : SplitLines(*limits)) {
        // 17 is the length of "Max address space"; the soft limit follows after blanks.
        if (line.substr(0, 17) != "Max address space")
            continue;
        std::string_view rest = TrimBlanks(line.substr(17));
        // An "unlimited" limit does not parse, so this returns without setting either virtual
        // figure.
        auto limit = ParseNumber<std::uint64_t>(rest.substr(0, rest.find(' ')));
        if (!limit)
            return;
        totalVirtual_ = *limit;
        std::uint64_t used = 0;
        if (auto status = File("proc/self/status"))
            if (auto size = FieldValue(*status, "VmSize", ':'))
                used = ParseNumber<std::uint64_t>(std::string_view(*size).substr(0, size->find(' '))).value_or(0)
                       * 1024;
        availableVirtual_ = used < *limit ? *limit - used : 0;
        return;
    }
}

void CSysInfo::ReadAdminRights()
{
    admin_ = 0;
    auto uid = ProcessUid(facts_);
    if (!uid)
        return;
    // User id 0 is root, which is treated as an administrator without looking at groups.
    if (*uid == "0") {
        admin_ = 1;
        return;
    }
    auto passwd = File("etc/passwd");
    auto group = File("etc/group");
    if (!passwd || !group)
        return;
    auto user = ColonRecord(*passwd, 2, *uid);
    // The user's record needs at least four fields: the name (field 0) and the primary group id
    // (field 3) are used below.
    if (!user || user->size() < 4)
        return;
    // Members of the groups that may administer the machine.
    for (const char* name : {"sudo", "wheel", "admin"}) {
        auto record = ColonRecord(*group, 0, name);
        if (!record || record->size() < 4)
            continue;
        // The user belongs to the group either through the primary group id (group field 2) or by
        // name in the comma list of members (field 3).
        if ((*record)[2] == (*user)[3]) {
            admin_ = 1;
            return;
        }
        std::string_view members = (*record)[3];
        while (!members.empty()) {
            std::size_t comma = members.find(',');
            if (members.substr(0, comma) == (*user)[0]) {
                admin_ = 1;
                return;
            }
            if (comma == std::string_view::npos)
                break;
            members.remove_prefix(comma + 1);
        }
    }
}

void CSysInfo::ReadUserName()
{
    // The passwd name for the real uid comes first; the USER variable is used only when that
    // lookup gives nothing.
    userName_.clear();
    if (auto uid = ProcessUid(facts_))
        if (auto passwd = File("etc/passwd"))
            if (auto user = ColonRecord(*passwd, 2, *uid))
                userName_ = (*user)[0];
    if (userName_.empty())
        userName_ = GetEnvironmentValue("USER");
}

int CSysInfo::IsWow64() const
{
    // A 64-bit build is never the 32-bit-on-64-bit case, so this is decided at compile time.
    if constexpr (sizeof(void*) >= 8)
        return 0;
    auto arch = File("proc/sys/kernel/arch");
    // For example, an arch of "x86_64" contains "64" and gives 1.
    return arch && TrimBlanks(*arch).find("64") != std::string_view::npos ? 1 : 0;
}

std::string CSysInfo::GetEnvironmentValue(std::string_view name) const
{
    auto environ = File("proc/self/environ");
    if (!environ)
        return {};
    std::string_view text = *environ;
    while (!text.empty()) {
        std::size_t end = text.find('\0');
        std::string_view entry = text.substr(0, end);
        // The name must be followed by '=', so "USERNAME=x" does not answer "USER". An entry
        // "USER=" returns empty, the same as an unset variable.
        if (entry.size() > name.size() && entry.substr(0, name.size()) == name && entry[name.size()] == '=')
            return std::string(entry.substr(name.size() + 1));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return {};
}

bool CSysInfo::IsRemoteSession() const
{
    // Any one of these variables being nonempty is enough.
    for (const char* name : {"SSH_CONNECTION", "SSH_CLIENT", "XRDP_SESSION"})
        if (!GetEnvironmentValue(name).empty())
            return true;
    return false;
}

int CSysInfo::GetFileVersion(const fs::path& path, std::uint32_t& v1, std::uint32_t& v2, std::uint32_t& v3,
                             std::uint32_t& v4, std::uint32_t& size, int* is64Bit,
                             const std::uint32_t* ownVersion) const
{
    // The outputs are zeroed first, so each early return leaves zeros behind.
    v1 = v2 = v3 = v4 = size = 0;
    if (is64Bit)
        *is64Bit = 0;
    if (path.empty())
        return 0;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return 0;
    if (is64Bit) {
        // An ELF file's class byte: 2 is a 64-bit image.
        char header[5] = {};
        if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
            if (std::fread(header, 1, sizeof header, file) == sizeof header && header[0] == 0x7F
                && header[1] == 'E' && header[2] == 'L' && header[3] == 'F')
                *is64Bit = header[4] == 2 ? 1 : 0;
            std::fclose(file);
        }
    }
    std::uint32_t high = 0, low = 0;
    if (ownVersion) {
        high = ownVersion[0];
        low = ownVersion[1];
    } else {
        // ownVersion replaces the lookup for the program's own files.
        high = common::GetFileVersionNumbers(path, &low);
    }
    if (high == 0 && low == 0)
        return 0;
    // Each word packs two 16-bit parts: a high word of 0x00030002 gives v1 = 3 and v2 = 2.
    v1 = high >> 16;
    v2 = high & 0xFFFF;
    v3 = low >> 16;
    v4 = low & 0xFFFF;
    // A size that cannot be read makes the call return 0. The byte count is cut to 32 bits.
    auto bytes = fs::file_size(path, ec);
    if (ec)
        return 0;
    size = static_cast<std::uint32_t>(bytes);
    return 1;
}

int CSysInfo::GetSystemFileVersion(const char* name, std::uint32_t& v1, std::uint32_t& v2, std::uint32_t& v3,
                                   std::uint32_t& v4) const
{
    v1 = v2 = v3 = v4 = 0;
    std::uint32_t low = 0;
    std::uint32_t high = facts_.SystemLibraryVersion(name, &low);
    // Only the high word decides success, so a low word of 0 still counts as a version.
    if (high == 0)
        return 0;
    v1 = high >> 16;
    v2 = high & 0xFFFF;
    v3 = low >> 16;
    v4 = low & 0xFFFF;
    return 1;
}

} // namespace sysinfo
