// The per-user secret box: round trips, the key file's making and modes, and
// every way a value stops being readable.
#include "platform/protect.h"

#include "support/mapped_library.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_support::Mapped;

// Each test gets its own TempEnvironment, so the key under its data home starts out absent.
class ProtectTest : public ::testing::Test {
protected:
    testing_support::TempEnvironment env;
};

// Uses lstat so that a link reports its own mode, and keeps the setuid, setgid and sticky bits so
// that any extra bit makes a comparison with 0600 or 0700 fail.
mode_t ModeOf(const fs::path& path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Run in a process of its own, so that no earlier test has loaded libsodium.
void ProtectFromAFreshProcess()
{
    // Each step exits with its own code from 2 to 5 on failure, so the non-zero exit code shows
    // which check failed.
    if (Mapped("libsodium"))
        std::_Exit(2);
    // A value that holds no secret is turned away without the library.
    std::string plain;
    // A text without the protected mark must fail without mapping libsodium.
    if (platform::UnprotectData("not a sealed value", plain) || Mapped("libsodium"))
        std::_Exit(3);
    std::string blob;
    // The first protect must both succeed and have mapped libsodium.
    if (!platform::ProtectData("pat@example.com", blob) || !Mapped("libsodium"))
        std::_Exit(4);
    std::_Exit(platform::UnprotectData(blob, plain) && plain == "pat@example.com" ? 0 : 5);
}

// libsodium is opened at the first secret, not at start.
TEST_F(ProtectTest, TheLibraryLoadsAtTheFirstSecret)
{
    ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
    // The threadsafe style re-executes the test binary for the child, so the child starts without
    // libsodium mapped even if earlier tests in this process loaded it.
    EXPECT_EXIT(ProtectFromAFreshProcess(), ::testing::ExitedWithCode(0), "");
}

TEST_F(ProtectTest, RoundTripsAndMakesAPrivateKey)
{
    // The key lives under the environment's data home and is not created until the first value is
    // protected.
    const fs::path key = platform::ProtectKeyPath();
    EXPECT_TRUE(key.string().starts_with(env.Env().DataHome().string()));
    EXPECT_FALSE(fs::exists(key));

    // Covers an empty value, plain text, bytes with a zero and 0xff inside, and a 5000-byte value.
    for (const std::string& plain : {std::string(""), std::string("pat@example.com"), std::string("\0\xff\x01", 3),
                                     std::string(5000, 'x')}) {
        std::string blob;
        ASSERT_TRUE(platform::ProtectData(plain, blob));
        EXPECT_TRUE(blob.starts_with(platform::kProtectedBlobMark));
        if (!plain.empty()) {
            // Skipped for the empty value because find of an empty string always returns 0.
            EXPECT_EQ(blob.find(plain), std::string::npos);
        }
        // The prefilled "stale" shows that a successful unprotect replaces the output rather than
        // appending to it.
        std::string back = "stale";
        ASSERT_TRUE(platform::UnprotectData(blob, back));
        EXPECT_EQ(back, plain);
    }
    // The key file holds exactly kProtectKeyBytes, mode 0600, in a folder of mode 0700.
    EXPECT_EQ(fs::file_size(key), platform::kProtectKeyBytes);
    EXPECT_EQ(ModeOf(key), 0600u);
    EXPECT_EQ(ModeOf(key.parent_path()), 0700u);
}

TEST_F(ProtectTest, EachValueHasItsOwnNonce)
{
    std::string first, second;
    ASSERT_TRUE(platform::ProtectData("same", first));
    ASSERT_TRUE(platform::ProtectData("same", second));
    // The same text protected twice gives different blobs.
    EXPECT_NE(first, second);
}

TEST_F(ProtectTest, ChangedBlobsReadAsNothing)
{
    std::string blob;
    ASSERT_TRUE(platform::ProtectData("customer 42", blob));
    std::vector<std::string> damaged;
    // Flips the lowest bit of each byte in turn; every such copy must be rejected.
    for (std::size_t i = 0; i < blob.size(); ++i) {
        std::string copy = blob;
        copy[i] = static_cast<char>(copy[i] ^ 0x01);
        damaged.push_back(copy);
    }
    // Adds a blob one byte short, one with an extra byte, an empty text, and a three-letter text.
    damaged.push_back(blob.substr(0, blob.size() - 1));
    damaged.push_back(blob + "x");
    damaged.push_back("");
    damaged.push_back("VPB");
    for (const std::string& bad : damaged) {
        std::string plain = "stale";
        EXPECT_FALSE(platform::UnprotectData(bad, plain));
        // Every failure also empties the output.
        EXPECT_TRUE(plain.empty());
    }
}

TEST_F(ProtectTest, AnotherOrMissingKeyReadsAsNothingAndNeverMakesOne)
{
    std::string blob;
    ASSERT_TRUE(platform::ProtectData("secret", blob));
    const fs::path key = platform::ProtectKeyPath();

    // Lost key: nothing is made by a read.
    fs::remove(key);
    std::string plain;
    // With the key file removed, the read fails and must not create a replacement key.
    EXPECT_FALSE(platform::UnprotectData(blob, plain));
    EXPECT_FALSE(fs::exists(key));

    // A new key does not open the old value; new values work again.
    std::string fresh;
    ASSERT_TRUE(platform::ProtectData("again", fresh));
    // The new key made by the protect above cannot open the blob sealed under the old one.
    EXPECT_FALSE(platform::UnprotectData(blob, plain));
    ASSERT_TRUE(platform::UnprotectData(fresh, plain));
    EXPECT_EQ(plain, "again");
}

TEST_F(ProtectTest, UnusableKeyFilesAreNotTrusted)
{
    std::string blob;
    ASSERT_TRUE(platform::ProtectData("secret", blob));
    const fs::path key = platform::ProtectKeyPath();
    std::string plain;

    // A short key file: unreadable values; the next protect makes a new key.
    fs::resize_file(key, 16);
    EXPECT_FALSE(platform::UnprotectData(blob, plain));
    std::string fresh;
    ASSERT_TRUE(platform::ProtectData("again", fresh));
    // The next protect replaced the short file with a full-size key.
    EXPECT_EQ(fs::file_size(key), platform::kProtectKeyBytes);
    ASSERT_TRUE(platform::UnprotectData(fresh, plain));

    // A link in the key's place is never followed.
    const fs::path elsewhere = env.Root() / "elsewhere.key";
    // The link points at a byte-for-byte copy of the valid key, so the unprotect can only fail
    // because the key path is a link.
    fs::copy_file(key, elsewhere);
    fs::remove(key);
    fs::create_symlink(elsewhere, key);
    EXPECT_FALSE(platform::UnprotectData(fresh, plain));
}

TEST_F(ProtectTest, AKeyFolderThatIsALinkIsRefused)
{
    // Creates the key folder's parent, then puts a link to "other" where the key folder belongs.
    const fs::path folder = platform::ProtectKeyPath().parent_path();
    fs::create_directories(folder.parent_path());
    fs::create_directories(env.Root() / "other");
    fs::create_symlink(env.Root() / "other", folder);
    std::string blob;
    EXPECT_FALSE(platform::ProtectData("secret", blob));
    // The refused protect wrote nothing through the link.
    EXPECT_TRUE(fs::is_empty(env.Root() / "other"));
}

TEST_F(ProtectTest, ThreadsMakingTheFirstKeyAgreeOnOne)
{
    // Six threads protect at once while no key exists; every blob must open afterwards, so all six
    // used the same key.
    std::vector<std::string> blobs(6);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < blobs.size(); ++i)
        threads.emplace_back([&blobs, i] { platform::ProtectData("value " + std::to_string(i), blobs[i]); });
    for (auto& thread : threads)
        thread.join();
    for (std::size_t i = 0; i < blobs.size(); ++i) {
        std::string plain;
        ASSERT_TRUE(platform::UnprotectData(blobs[i], plain)) << i;
        EXPECT_EQ(plain, "value " + std::to_string(i));
    }
}

TEST_F(ProtectTest, Base64IsStrict)
{
    // Includes a zero byte and 0x01, 0xfe and 0xff, so the round trip covers both ends of the byte
    // range.
    const std::string bytes("\0\x01\xfe\xff text", 9);
    const std::string text = platform::EncodeBase64(bytes);
    std::string back;
    ASSERT_TRUE(platform::DecodeBase64(text, back));
    EXPECT_EQ(back, bytes);
    // Rejects a length that is not a multiple of four, a character outside the alphabet, a
    // trailing newline, and data after padding.
    for (const char* bad : {"abc", "ab!=", "YWJj\n", "YQ==YQ=="})
        EXPECT_FALSE(platform::DecodeBase64(bad, back)) << bad;
}

} // namespace
