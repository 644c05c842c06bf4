// Library versions: from a shared library's file name, along the search
// folders, and from the toolkit's registrations.
#include "common/version_query.h"

#include "support/temp_environment.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using common::GetDllFileVersion;
using common::GetFileVersionNumbers;

void WriteFile(const std::filesystem::path& path, std::string_view bytes)
{
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // it is read.
    std::ofstream(path, std::ios::binary) << bytes;
}

class VersionQuery : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A "program" folder inside the temporary root becomes the current environment's program
        // directory, which puts it on the library search path.
        folder_ = environment_.Root() / "program";
        std::filesystem::create_directories(folder_);
        platform::Environment env = platform::Environment::Current();
        env.SetProgramDir(folder_);
        platform::Environment::SetCurrent(env);
    }

    testing_support::TempEnvironment environment_;
    std::filesystem::path folder_;
};

TEST_F(VersionQuery, SharedLibraryVersionComesFromItsRealFileName)
{
    struct Case {
        const char* fileName;
        const char* bytes;
        std::uint32_t high;
        std::uint32_t low;
    };
    const Case cases[] = {
        {"libvlcmp_test.so.6.0.1", "\x7f" "ELF....", 0x60000, 0x10000},
        {"libfour.so.5.82.2.7", "\x7f" "ELF....", 0x50052, 0x20007},
        {"libmajor.so.3", "\x7f" "ELF....", 0x30000, 0},
        {"libnone.so", "\x7f" "ELF....", 0, 0xDEAD},           // no version in the name
        {"libtext.so.2.0", "not a library", 0, 0xDEAD},
        {"libhuge.so.70000.1", "\x7f" "ELF....", 0, 0xDEAD},  // beyond 16 bits
        {"libodd.so.1x", "\x7f" "ELF....", 0, 0xDEAD},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName);
        WriteFile(folder_ / c.fileName, c.bytes);
        // 0xDEAD marks "not written": every failing case (no version, a file not starting with the
        // ELF signature, a part over 65535, a non-numeric part) returns 0 and leaves `low`
        // unchanged.
        std::uint32_t low = 0xDEAD;
        EXPECT_EQ(GetFileVersionNumbers(folder_ / c.fileName, &low), c.high);
        EXPECT_EQ(low, c.low);
        // The low-part pointer is optional.
        EXPECT_EQ(GetFileVersionNumbers(folder_ / c.fileName), c.high);
    }
    EXPECT_EQ(GetFileVersionNumbers(folder_ / "missing.so.1.0"), 0u);
    // A missing file and a folder both give 0.
    EXPECT_EQ(GetFileVersionNumbers(folder_), 0u);
}

TEST_F(VersionQuery, LinkIsFollowedToTheVersionedFile)
{
    WriteFile(folder_ / "libcodec.so.2.4.0", "\x7f" "ELF");
    // The unversioned name is a link, and the version is read from the name of the file it points
    // to: 2.4.0 gives high 0x20004 and low 0.
    std::filesystem::create_symlink("libcodec.so.2.4.0", folder_ / "libcodec.so");
    std::uint32_t low = 7;
    EXPECT_EQ(GetDllFileVersion("libcodec.so", &low), 0x20004u);
    EXPECT_EQ(low, 0u);
}

TEST_F(VersionQuery, NamesAreLookedUpAlongTheSearchFoldersOnly)
{
    WriteFile(folder_ / "libvelmoratest.so.1.2", "\x7f" "ELF");
    EXPECT_EQ(GetDllFileVersion("libvelmoratest.so.1.2"), 0x10002u);
    EXPECT_EQ(GetDllFileVersion("no-such-library-here.so.1"), 0u);
    EXPECT_EQ(GetDllFileVersion(""), 0u);
    // A name never carries folders, not even ones that would lead to a file.
    EXPECT_EQ(GetDllFileVersion((folder_ / "libvelmoratest.so.1.2").string()), 0u);
    EXPECT_EQ(GetDllFileVersion("../program/libvelmoratest.so.1.2"), 0u);
}

TEST_F(VersionQuery, RegisteredVersionsAnswerTheSystemLibraryNames)
{
    // A registered version answers for the system library's name, matched without regard to case.
    common::RegisterLibraryVersion(common::kCommonControlsLibrary, common::MakeVersionHigh(6, 0), 0x1DB10000);
    std::uint32_t low = 0;
    EXPECT_EQ(GetDllFileVersion("comctl32.dll", &low), 0x60000u);
    EXPECT_EQ(low, 0x1DB10000u);
    EXPECT_EQ(GetDllFileVersion("COMCTL32.DLL"), 0x60000u);
    // A name that only begins like a registered one does not match.
    EXPECT_EQ(GetDllFileVersion("shell32.dll.missing"), 0u);
}

} // namespace
