// `mtdtool sysinfo --root`: the report of a made-up machine's folder tree,
// which never waits on a FIFO where a system file or drive should be.
#include "support/bounded_child.h"
#include "support/run_mtdtool.h"
#include "sysinfo/fixture_machine.h"
#include "tools/mtdtool/commands.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using testing_support::RunBounded;
using testing_support::RunMtdtool;

TEST(MtdtoolSysinfo, FifosInTheTreeAreSkippedAndTheReportComesOut)
{
    sysinfo_test::FixtureWorld world("desktop");
    const std::filesystem::path root = world.SystemRoot();
    std::filesystem::create_directories(root / "dev");
    // A drive node and a system file that are FIFOs with no writer.
    for (const char* fifo : {"dev/sr0", "proc/meminfo"}) {
        std::filesystem::remove(root / fifo);
        ASSERT_EQ(::mkfifo((root / fifo).c_str(), 0600), 0) << fifo;
    }
    const testing_support::BoundedOutcome run = RunBounded([&] {
        const testing_support::MtdtoolOutcome outcome = RunMtdtool({"sysinfo", "--root", root.string()});
        return testing_support::ChildResult{outcome.status, outcome.out, outcome.err};
    });
    ASSERT_TRUE(run.ended) << "mtdtool sysinfo waited on a FIFO";
    EXPECT_EQ(run.result.status, mtdtool::kExitOk) << run.result.err;
    EXPECT_NE(run.result.out.find("Drive #1 /dev/sr0 (NO CD)\r\n"), std::string::npos) << run.result.out;
    // The facts around the FIFOs are still there.
    EXPECT_NE(run.result.out.find("CD-ROM Drive Information:"), std::string::npos);
    EXPECT_NE(run.result.out.find("Physical CD-ROM Drive Information:"), std::string::npos);
}

} // namespace
