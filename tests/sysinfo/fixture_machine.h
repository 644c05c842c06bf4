// A made-up machine for report tests: the system files of one fixture folder
// (copied into the test's own world, so tests may add to it) and fixed
// library answers in place of the X server, print service, mixer and HTTP
// library.
#pragma once

#include "sysinfo/fact_source.h"
#include "support/temp_environment.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

namespace sysinfo_test {

inline std::filesystem::path FixtureFolder(const std::string& name)
{
    const char* source = std::getenv("VELMORA_TEST_SOURCE_DIR");
    return std::filesystem::path(source ? source : ".") / "tests" / "sysinfo" / "fixtures" / name;
}

inline void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class FixtureFacts : public sysinfo::SystemFactSource {
public:
    explicit FixtureFacts(std::filesystem::path root) : SystemFactSource(std::move(root)) {}

    std::optional<sysinfo::DiskSpace> GetDiskSpace(const std::filesystem::path&) const override { return disk; }
    sysinfo::XrandrAnswer QueryDisplays() const override { return displays; }
    std::optional<std::vector<sysinfo::PrinterEntry>> QueryPrinters() const override { return printers; }
    std::optional<sysinfo::MixerVolume> QueryMixerVolume(int card) const override
    {
        auto it = mixers.find(card);
        if (it == mixers.end())
            return std::nullopt;
        return it->second;
    }
    std::optional<std::pair<int, int>> HttpLibraryVersion() const override { return httpVersion; }
    bool IsFontUsable(const std::string& face) const override { return usableFonts.count(face) > 0; }
    std::filesystem::path ApplicationPath() const override { return application; }
    std::uint32_t SystemLibraryVersion(std::string_view, std::uint32_t*) const override { return 0; }
    std::vector<std::string> DiscImages() const override { return discImages; }

    std::optional<sysinfo::DiskSpace> disk;
    sysinfo::XrandrAnswer displays;
    std::optional<std::vector<sysinfo::PrinterEntry>> printers;
    std::map<int, sysinfo::MixerVolume> mixers;
    std::optional<std::pair<int, int>> httpVersion;
    std::set<std::string> usableFonts;
    std::vector<std::string> discImages;
    std::filesystem::path application;
};

// A test's world with a copy of one fixture machine as its "system" folder.
class FixtureWorld {
public:
    explicit FixtureWorld(const std::string& fixture)
    {
        std::filesystem::copy(FixtureFolder(fixture), SystemRoot(), std::filesystem::copy_options::recursive);
    }
    std::filesystem::path SystemRoot() const { return environment_.Root() / "system"; }
    const std::filesystem::path& Root() const { return environment_.Root(); }

private:
    testing_support::TempEnvironment environment_;
};

} // namespace sysinfo_test
