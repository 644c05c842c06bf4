// Library versions from file names and the toolkit's registrations.
#include "common/version_query.h"

#include "platform/ascii_text.h"
#include "platform/environment.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace common {
namespace {

std::string AsciiLower(std::string_view text)
{
    std::string lower(text);
    // Only ASCII letters are lowered, so "COMCTL32.DLL" and "comctl32.dll" find the same
    // registration.
    for (char& c : lower)
        c = platform::ascii::ToLower(c);
    return lower;
}

struct Version {
    std::uint32_t high;
    std::uint32_t low;
};

std::map<std::string, Version>& Registered()
{
    static std::map<std::string, Version> versions;
    return versions;
}

bool IsSharedObject(const std::filesystem::path& path)
{
    // Reads the ELF magic number (0x7F 'E' 'L' 'F'). A file shorter than four bytes or one that
    // cannot be opened fails the read and counts as no shared object.
    std::ifstream file(path, std::ios::binary);
    char magic[4] = {};
    return file.read(magic, sizeof magic) && magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' &&
           magic[3] == 'F';
}

// "libfoo.so.6.0.1" -> 6, 0, 1, 0; nullopt without a number after ".so.".
std::optional<Version> VersionFromName(const std::string& name)
{
    // The last ".so." counts. For example, in "libfoo.so.6.0.1" the rest is "6.0.1".
    auto at = name.rfind(".so.");
    if (at == std::string::npos)
        return std::nullopt;
    std::string_view rest = std::string_view(name).substr(at + 4);
    unsigned parts[4] = {0, 0, 0, 0};
    // Up to four dot-separated numbers are read, and missing ones stay 0. In "6.0.1.2.3" the loop
    // stops after the fourth number and ignores ".3".
    for (int i = 0; i < 4 && !rest.empty(); ++i) {
        auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), parts[i]);
        // A number that is not a number, or one above 0xFFFF, would not fit its 16-bit half, so
        // the name yields no version.
        if (error != std::errc() || parts[i] > 0xFFFF)
            return std::nullopt;
        rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
        if (rest.empty())
            break;
        // Anything but a dot after a number, as in "6a", rejects the name.
        if (rest.front() != '.')
            return std::nullopt;
        rest.remove_prefix(1);
    }
    // For example, 6, 0, 1, 0 packs to high 0x60000 and low 0x10000.
    return Version{MakeVersionHigh(parts[0], parts[1]), MakeVersionHigh(parts[2], parts[3])};
}

std::vector<std::filesystem::path> SearchFolders()
{
    std::vector<std::filesystem::path> folders;
    // The order of the folders is their precedence, because GetDllFileVersion stops at the first
    // folder holding the name.
    const auto& program = platform::Environment::Current().ModuleDir();
    if (!program.empty())
        folders.push_back(program);
    if (const char* extra = std::getenv("LD_LIBRARY_PATH")) {
        std::string_view list = extra;
        while (!list.empty()) {
            auto colon = list.find(':');
            std::string_view folder = list.substr(0, colon);
            // Empty entries, as in "a::b" or a trailing colon, add no folder.
            if (!folder.empty())
                folders.emplace_back(folder);
            // Without another colon the whole remainder has been consumed, which ends the loop.
            list.remove_prefix(colon == std::string_view::npos ? list.size() : colon + 1);
        }
    }
    for (const char* system : {"/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu", "/lib64", "/usr/lib64", "/lib",
                               "/usr/lib", "/usr/local/lib"})
        folders.emplace_back(system);
    return folders;
}

} // namespace

std::uint32_t GetFileVersionNumbers(const std::filesystem::path& path, std::uint32_t* low)
{
    std::error_code error;
    // Symbolic links are resolved so that the version comes from the real file name; libfoo.so
    // pointing at libfoo.so.6.0.1 gives 6.0. A missing path sets `error` and yields 0.
    std::filesystem::path real = std::filesystem::canonical(path, error);
    if (error || !std::filesystem::is_regular_file(real, error) || !IsSharedObject(real))
        return 0;
    auto version = VersionFromName(real.filename().string());
    if (!version)
        return 0;
    if (low)
        *low = version->low;
    return version->high;
}

std::uint32_t GetDllFileVersion(std::string_view name, std::uint32_t* low)
{
    // A name with a slash, or "." or "..", could leave the search folder, so it is refused.
    if (name.empty() || name.find('/') != std::string_view::npos || name == "." || name == "..")
        return 0;
    // Registrations are checked first and case-insensitively. File names are then looked up with
    // their case as given.
    if (auto found = Registered().find(AsciiLower(name)); found != Registered().end()) {
        if (low)
            *low = found->second.low;
        return found->second.high;
    }
    for (const auto& folder : SearchFolders()) {
        std::error_code error;
        std::filesystem::path candidate = folder / std::string(name);
        // The first folder where the name exists decides, even when that file yields 0; later
        // folders are not tried. A failed existence check counts as absent.
        if (std::filesystem::exists(candidate, error))
            return GetFileVersionNumbers(candidate, low);
    }
    return 0;
}

void RegisterLibraryVersion(std::string_view name, std::uint32_t high, std::uint32_t low)
{
    // A later registration under the same lowered name replaces the earlier one.
    Registered()[AsciiLower(name)] = {high, low};
}

} // namespace common
