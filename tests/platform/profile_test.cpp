// Private-profile (INI) files.
#include "platform/profile.h"

#include "support/temp_environment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Names the environment variable that turns a copy of this program into a profile writer: when it
// holds "file|section", the static initialiser below writes that section and exits before any test
// runs.
constexpr const char* kChildVariable = "VELMORA_PROFILE_TEST_WRITER";
// Each writer adds exactly this many keys, and the concurrency test expects every section to end
// up with exactly this count, so any lost update shows as a shorter list.
constexpr int kEntriesPerWriter = 60;

// Writes keys "k0" to "k59", with values "0" to "59", into the section named after the writer, one
// WritePrivateProfileString call per key so that each call rewrites the file on its own; it stops
// at the first refused write.
bool WriteMany(const fs::path& file, const std::string& writer)
{
    for (int i = 0; i < kEntriesPerWriter; ++i)
        if (!WritePrivateProfileString(writer, "k" + std::to_string(i), std::to_string(i), file))
            return false;
    return true;
}

// A copy of this program started as a writer: "file|section".
const int childExit = [] {
    // Runs during static initialisation, before the test runner starts; in a normal run the
    // variable is unset or empty, the lambda returns 0, and the tests proceed.
    const char* job = std::getenv(kChildVariable);
    if (!job || !*job)
        return 0;
    std::string text(job);
    // Splits at the first bar, so the path part must not contain one; std::_Exit ends the child
    // with 0 or 1 without running tests or static destructors.
    auto bar = text.find('|');
    std::_Exit(WriteMany(text.substr(0, bar), text.substr(bar + 1)) ? 0 : 1);
}();

// Reads the whole file into one string so that tests can compare the exact bytes written,
// including blank lines and the order of keys.
std::string Slurp(const fs::path& file)
{
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each test gets a fresh TempEnvironment whose root holds Viewer.ini; the file does not exist
// until a test writes it.
class ProfileTest : public ::testing::Test {
protected:
    void Write(const std::string& content)
    {
        // The temporary stream truncates the file, and it closes at the end of the statement, so
        // the content is on disk before the next call reads it.
        std::ofstream(file) << content;
    }
    // Declared before file because file's initialiser calls env.Root(), and members are
    // initialised in declaration order.
    testing_support::TempEnvironment env;
    fs::path file = env.Root() / "Viewer.ini";
};

TEST_F(ProfileTest, ReadsWithWindowsRules)
{
    // Mixes LF and CRLF endings, padded keys and values, both quote styles, an unmatched quote, an
    // empty value, a bracketed name with spaces, and a second section that differs from the first
    // only in case.
    Write("; comment\n"
          "[velmora]\r\n"
          "  CID = 12345  \r\n"
          "URL=\"https://example.test/\"\n"
          "Quoted='x'\n"
          "Half=\"open\n"
          "Empty=\n"
          "[ Other ]\n"
          "CID=999\n"
          "[VELMORA]\n"
          "CID=second section is ignored\n");
    // A nullopt value means the entry is absent, which the table keeps apart from an empty string.
    struct Case {
        const char* section;
        const char* key;
        std::optional<std::string> value;
    } cases[] = {
        {"velmora", "CID", "12345"},
        {"VelMora", "cid", "12345"},
        {"velmora", "URL", "https://example.test/"},
        {"velmora", "Quoted", "x"},
        {"velmora", "Half", "\"open"},
        {"velmora", "Empty", ""},
        {"other", "CID", "999"},
        {"velmora", "Missing", std::nullopt},
        {"nowhere", "CID", std::nullopt},
    };
    for (const auto& c : cases) {
        // Labels any failure with the section and key of the case that produced it.
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(ReadProfileEntry(file, c.section, c.key), c.value);
    }
    EXPECT_EQ(GetPrivateProfileString("velmora", "Missing", "dflt", file), "dflt");
    // "12345" parses to 12345; a non-numeric value gives 0 rather than the default; only a missing
    // key falls back to 7.
    EXPECT_EQ(GetPrivateProfileInt("velmora", "CID", 7, file), 12345);
    EXPECT_EQ(GetPrivateProfileInt("velmora", "URL", 7, file), 0);
    EXPECT_EQ(GetPrivateProfileInt("velmora", "Missing", 7, file), 7);
    // Names are reported trimmed ("Other"), in file order, and duplicates differing only in case
    // are all listed.
    EXPECT_EQ(GetPrivateProfileSectionNames(file), (std::vector<std::string>{"velmora", "Other", "VELMORA"}));
    // Asked in upper case, it lists only the first matching section's keys, each spelled as in the
    // file; the second section's CID is not added.
    EXPECT_EQ(GetPrivateProfileKeys("VELMORA", file),
              (std::vector<std::string>{"CID", "URL", "Quoted", "Half", "Empty"}));
    EXPECT_EQ(ReadProfileEntry(env.Root() / "none.ini", "a", "b"), std::nullopt);

    // A UTF-8 byte order mark before the first section does not stop "[first]" from being
    // recognised.
    Write("\xEF\xBB\xBF[first]\nk=v\n");
    EXPECT_EQ(ReadProfileEntry(file, "first", "k"), "v");
}

TEST_F(ProfileTest, WritingCreatesReplacesAndDeletes)
{
    // The section takes the spelling of its first write; "NOTEHAVEN" then lands in it, and "cid"
    // replaces CID in place with the stored spelling kept, so the file holds one CID line with
    // value 2.
    ASSERT_TRUE(WritePrivateProfileString("notehaven", "CID", "1", file));
    ASSERT_TRUE(WritePrivateProfileString("velmora", "URL", "u", file));
    ASSERT_TRUE(WritePrivateProfileString("NOTEHAVEN", "url", "v", file));
    ASSERT_TRUE(WritePrivateProfileString("notehaven", "cid", "2", file));
    EXPECT_EQ(Slurp(file), "[notehaven]\nCID=2\nurl=v\n\n[velmora]\nURL=u\n");

    // A nullopt value deletes just that key.
    ASSERT_TRUE(WritePrivateProfileString("notehaven", "CID", std::nullopt, file));
    EXPECT_EQ(Slurp(file), "[notehaven]\nurl=v\n\n[velmora]\nURL=u\n");
    // A nullopt key deletes the whole section, matched regardless of case, together with the blank
    // line that separated it from the next one.
    ASSERT_TRUE(WritePrivateProfileString("Notehaven", std::nullopt, std::nullopt, file));
    EXPECT_EQ(Slurp(file), "[velmora]\nURL=u\n");
    // Deleting from a section that does not exist still counts as success.
    EXPECT_TRUE(WritePrivateProfileString("absent", "x", std::nullopt, file));

    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // A newly created profile must carry mode 0600.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ProfileTest, KeepsCommentsAndForeignLinesWhenRewriting)
{
    // The file has a comment before the first section and another between sections.
    Write("; written by hand\n[a]\nx=1\n\n; trailing note\n[b]\ny=2\n");
    ASSERT_TRUE(WritePrivateProfileString("a", "z", "3", file));
    // The new key goes right after the last key of [a], ahead of the blank line, and both comments
    // survive the rewrite.
    EXPECT_EQ(Slurp(file), "; written by hand\n[a]\nx=1\nz=3\n\n; trailing note\n[b]\ny=2\n");
}

TEST_F(ProfileTest, RefusesTextsThatWouldBreakTheFile)
{
    ASSERT_TRUE(WritePrivateProfileString("s", "k", "v", file));
    std::string before = Slurp(file);
    // A newline in the value would start a new section, a ']' would end the section name early,
    // and an '=' would split the key; empty names are refused too.
    EXPECT_FALSE(WritePrivateProfileString("s", "k", "line\n[evil]\nx=1", file));
    EXPECT_FALSE(WritePrivateProfileString("s]x", "k", "v", file));
    EXPECT_FALSE(WritePrivateProfileString("s", "a=b", "v", file));
    EXPECT_FALSE(WritePrivateProfileString("s", "", "v", file));
    EXPECT_FALSE(WritePrivateProfileString("", "k", "v", file));
    // None of the refused writes may have touched the file.
    EXPECT_EQ(Slurp(file), before);
}

TEST_F(ProfileTest, AnOversizedFileIsNeitherReadNorReplaced)
{
    {
        // The inner block closes the stream so the oversized file is complete before it is read.
        std::ofstream out(file);
        out << "[s]\nk=v\n";
        // Eight bytes of entries plus kMaxProfileFileSize bytes of comment put the file just over
        // the limit.
        out << std::string(kMaxProfileFileSize, ';');
    }
    EXPECT_EQ(ReadProfileEntry(file, "s", "k"), std::nullopt);
    EXPECT_FALSE(WritePrivateProfileString("s", "k", "w", file));
    // The refused write has left the oversized file as it was, rather than truncating or replacing
    // it.
    EXPECT_GT(fs::file_size(file), kMaxProfileFileSize);
}

// A pipe where the file belongs is neither read nor written (both would block
// for ever), and a link is not followed.
TEST_F(ProfileTest, APipeOrALinkIsNoProfile)
{
    // Creates a named pipe at the profile's path.
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    EXPECT_EQ(ReadProfileEntry(file, "s", "k"), std::nullopt);
    EXPECT_TRUE(GetPrivateProfileSectionNames(file).empty());
    EXPECT_FALSE(WritePrivateProfileString("s", "k", "v", file));
    EXPECT_FALSE(MakeProfilePrivate(file));
    // The pipe is still in place after every call refused it.
    EXPECT_TRUE(fs::is_fifo(file));
    fs::remove(file);

    fs::path real = env.Root() / "real.ini";
    std::ofstream(real) << "[s]\nk=v\n";
    ASSERT_EQ(chmod(real.c_str(), 0644), 0);
    fs::create_symlink(real, file);
    // The linked target holds the key, yet the read refuses it.
    EXPECT_EQ(ReadProfileEntry(file, "s", "k"), std::nullopt);
    EXPECT_FALSE(MakeProfilePrivate(file));
    struct stat st {};
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    // MakeProfilePrivate did not change the target's mode through the link.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// The lock file is not taken through a link either (it would create or lock
// whatever the link names).
TEST_F(ProfileTest, ALinkedLockFileRefusesTheWrite)
{
    // The lock file's name is the profile's name with a leading dot and a ".lock" suffix, beside
    // it; here it is a link to a path that does not exist.
    fs::path elsewhere = env.Root() / "elsewhere";
    fs::create_symlink(elsewhere, env.Root() / ".Viewer.ini.lock");
    EXPECT_FALSE(WritePrivateProfileString("s", "k", "v", file));
    // Neither the link's target nor the profile was created.
    EXPECT_FALSE(fs::exists(elsewhere));
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(ProfileTest, ConcurrentWritersLoseNothing)
{
    // One child process and three threads each write 60 keys into their own section at the same
    // time.
    pid_t child = fork();
    if (child == 0) {
        std::string job = file.string() + "|process";
        setenv(kChildVariable, job.c_str(), 1);
        // The child execs a fresh copy of the test binary with the variable set, so the static
        // initialiser does the writing; 127 reports a failed exec.
        char* args[] = {const_cast<char*>("/proc/self/exe"), nullptr};
        execv("/proc/self/exe", args);
        std::_Exit(127);
    }
    ASSERT_GT(child, 0);
    std::vector<std::thread> threads;
    // A vector of int rather than vector<bool>, so each thread writes its own element without
    // sharing bits with another.
    std::vector<int> ok(3, 0);
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&, t] { ok[t] = WriteMany(file, "thread" + std::to_string(t)); });
    for (auto& thread : threads)
        thread.join();
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int t = 0; t < 3; ++t)
        EXPECT_TRUE(ok[t]);
    // Each of the four sections must hold all 60 keys.
    for (std::string section : {"thread0", "thread1", "thread2", "process"})
        EXPECT_EQ(GetPrivateProfileKeys(section, file).size(), static_cast<std::size_t>(kEntriesPerWriter)) << section;
    // No temporary files are left behind.
    int files = 0;
    // Counts leftover names beginning ".Viewer.ini." apart from the lock file, which may remain.
    for (const auto& entry : fs::directory_iterator(env.Root()))
        files += entry.path().filename().string().find(".Viewer.ini.") == 0 &&
                 entry.path().extension() != ".lock";
    EXPECT_EQ(files, 0);
}

} // namespace
