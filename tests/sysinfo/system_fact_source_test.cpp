// The system files below the report's root: read whole or in part, and only
// when they are files or block devices, so that nothing there can hold the
// report up.
#include "fixture_machine.h"
#include "support/bounded_child.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace sysinfo_test;
using testing_support::ChildResult;
using testing_support::RunBounded;

namespace {

class SystemFiles : public ::testing::Test {
protected:
    SystemFiles()
    {
        fs::create_directories(Root() / "dev");
        WriteFile(Root() / "proc/version", "Linux version 6.1\n");
        std::string disc(17 * 2048, '\0');
        disc.replace(16 * 2048 + 1, 5, "CD001");
        WriteFile(Root() / "dev/sr1", disc);
        // FIFOs with no writer: opened for reading the usual way, they would
        // wait for one for ever. The reads run in a child under a time limit.
        EXPECT_EQ(::mkfifo((Root() / "dev/sr0").c_str(), 0600), 0);
        EXPECT_EQ(::mkfifo((Root() / "proc/cpuinfo").c_str(), 0600), 0);
    }
    fs::path Root() const { return environment_.Root() / "system"; }

    testing_support::TempEnvironment environment_;
};

TEST_F(SystemFiles, ReadsFilesAndRefusesWhatIsNoFile)
{
    struct Case {
        const char* path;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {"proc/version", "Linux version 6.1\n"},
        {"proc/cpuinfo", std::nullopt},   // a FIFO
        {"dev/sr0", std::nullopt},        // a FIFO where a drive should be
        {"proc", std::nullopt},           // a folder
        {"proc/missing", std::nullopt},
        {"../system/proc/version", std::nullopt},
    };
    const auto run = RunBounded([&] {
        const sysinfo::SystemFactSource facts(Root());
        ChildResult result;
        for (const Case& c : cases)
            if (facts.ReadSystemFile(c.path) != c.text)
                result.out += std::string(c.path) + " read wrongly\n";
        return result;
    });
    ASSERT_TRUE(run.ended) << "a read waited on a FIFO";
    EXPECT_EQ(run.result.out, "");
}

TEST_F(SystemFiles, ReadsBytesAtAnOffsetOnlyWhenAllAreThere)
{
    const sysinfo::SystemFactSource facts(Root());
    const auto descriptor = facts.ReadSystemBytes("dev/sr1", 16 * 2048, 2048);
    ASSERT_TRUE(descriptor);
    EXPECT_EQ(descriptor->size(), 2048u);
    EXPECT_EQ(descriptor->substr(1, 5), "CD001");
    struct Case {
        const char* path;
        std::uint64_t offset;
        std::size_t size;
    };
    const Case refused[] = {
        {"dev/sr0", 16 * 2048, 2048},               // a FIFO
        {"dev/sr1", 16 * 2048 + 1, 2048},           // one byte short
        {"dev/sr1", std::uint64_t(1) << 62, 2048},  // far past the end
        {"dev/sr1", UINT64_MAX - 10, 2048},         // an offset that wraps
        {"dev/sr1", 0, sysinfo::kMaxSystemFileSize + 1},
        {"dev", 0, 1},
    };
    const auto run = RunBounded([&] {
        ChildResult result;
        for (const Case& c : refused)
            if (facts.ReadSystemBytes(c.path, c.offset, c.size))
                result.out += std::string(c.path) + " at " + std::to_string(c.offset) + " was read\n";
        return result;
    });
    ASSERT_TRUE(run.ended) << "a read waited on a FIFO";
    EXPECT_EQ(run.result.out, "");
}

} // namespace
