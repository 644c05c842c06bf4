// The benchmark's first-paint report: only an inherited socket named by the
// environment gets the line, once; a number naming anything else is left
// alone, and the variable is gone afterwards so that children never see it.
#include "app/first_paint/first_paint_report.h"
#include "support/temp_environment.h"

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

std::string ReadAvailable(int fd)
{
    char buffer[64];
    const ssize_t count = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    return count > 0 ? std::string(buffer, static_cast<size_t>(count)) : std::string();
}

TEST(FirstPaintReportTest, OnlyANamedSocketGetsTheLineAndOnlyOnce)
{
    testing_support::TempEnvironment env;
    const std::string file = (env.Root() / "own-file").string();
    const int own = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(own, 0);
    const std::string ownNumber = std::to_string(own);
    for (const char* value : {"", "abc", "2", "-1", "99999", "12x", ownNumber.c_str()}) {
        SCOPED_TRACE(std::string("variable \"") + value + "\"");
        setenv(app::kFirstPaintReportVariable, value, 1);
        app::TakeFirstPaintReport();
        EXPECT_EQ(std::getenv(app::kFirstPaintReportVariable), nullptr);
        app::SendFirstPaintReport();
    }
    struct stat status;
    ASSERT_EQ(fstat(own, &status), 0) << "a file of the program's own stays open";
    EXPECT_EQ(status.st_size, 0) << "and nothing is written into it";
    close(own);

    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    setenv(app::kFirstPaintReportVariable, std::to_string(pair[1]).c_str(), 1);
    app::TakeFirstPaintReport();
    EXPECT_EQ(std::getenv(app::kFirstPaintReportVariable), nullptr);
    app::SendFirstPaintReport();
    app::SendFirstPaintReport();
    const std::string line = ReadAvailable(pair[0]);
    timespec spent{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &spent);
    EXPECT_EQ(line.rfind(std::string(app::kFirstPaintReportWord) + " ", 0), 0u) << line;
    EXPECT_EQ(line.back(), '\n');
    const double cpuMs = app::FirstPaintReportCpuMs(line.data(), line.size());
    EXPECT_GT(cpuMs, 0) << "the CPU time spent until the line was sent";
    EXPECT_LE(cpuMs, spent.tv_sec * 1e3 + spent.tv_nsec / 1e6);
    EXPECT_EQ(fcntl(pair[1], F_GETFD), -1) << "the socket is closed after the line";
    EXPECT_EQ(ReadAvailable(pair[0]), "") << "one line only";
    close(pair[0]);
}

// The benchmark takes the CPU time from the line; a line without one, or
// with anything but a count, gives none.
TEST(FirstPaintReportTest, TheLineCarriesTheCpuTimeSpent)
{
    const struct {
        std::string line;
        double cpuMs;
    } cases[] = {
        {"painted 1500\n", 1.5},
        {"painted 0\n", 0},
        {"painted\n", -1},
        {"painted \n", -1},
        {"painted x12\n", -1},
        {"painted -3\n", -1},
        {"paint 12\n", -1},
    };
    for (const auto& test : cases)
        EXPECT_DOUBLE_EQ(app::FirstPaintReportCpuMs(test.line.data(), test.line.size()), test.cpuMs) << test.line;
}

} // namespace
