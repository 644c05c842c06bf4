// Handing a document to the desktop program: finding it by its registered
// open command, the desktop's association or beside the running program; the
// execute string over a running instance's socket; else a start with an
// argument vector.
#include "viewer_control/player_launcher.h"

#include "app/desktop/execute_command.h"
#include "app/desktop/instance_channel.h"
#include "platform/registry.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace viewer;

namespace {

// Records each argument vector passed to Spawn and answers the preset result, so a test can see
// what would have been started and can make a start fail, such as with ENOENT, without running
// anything.
class RecordingSpawner : public IProgramSpawner {
public:
    int Spawn(const std::vector<std::string>& arguments) override
    {
        calls.push_back(arguments);
        return result;
    }
    std::vector<std::vector<std::string>> calls;
    int result = 0;
};

// Records each service name and execute string, and answers `running`. With `running` false no
// instance is listening, which sends the launcher down the start-with-arguments path.
class FakeSender : public IInstanceSender {
public:
    bool Send(const char* service, const std::string& text) override
    {
        services.push_back(service);
        texts.push_back(text);
        return running;
    }
    std::vector<std::string> services;
    std::vector<std::string> texts;
    bool running = false;
};

// Creates a small shell script at the path, making its parent folders first, and answers the path.
// The lookup tests need a file that exists and may be run.
fs::path MakeProgram(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\nexit 0\n";
    ::chmod(path.c_str(), 0755);
    return path;
}

// Writes the default value of a key under the classes root, which is where an open command is
// kept. ASSERT_EQ in a void helper ends only this helper on failure, not the calling test.
void SetOpenCommand(const char* key, const std::string& command)
{
    platform::RegKey k;
    ASSERT_EQ(platform::RegKey::Create(platform::Hive::ClassesRoot, key, k), platform::kRegSuccess);
    ASSERT_EQ(k.SetString("", command), platform::kRegSuccess);
}

class PlayerLauncherTest : public ::testing::Test {
protected:
    // Registry stores are released before and after each test, so no test starts with a store
    // still held from an earlier one.
    void SetUp() override { platform::ReleaseRegistryStores(); }
    void TearDown() override { platform::ReleaseRegistryStores(); }

    testing_support::TempEnvironment env_;
    RecordingSpawner spawner_;
    FakeSender sender_;
};

// The program is the text before the argument. A quoted program runs to the quote that sits before
// the blank, so an inner quote stays part of the path. A command with no "%" argument after a
// blank gives nothing, so a web-address command is never taken for a program.
TEST(OpenCommand, ProgramPathIsTakenFromTheRegisteredCommand)
{
    struct Case {
        const char* command;
        const char* program;
    };
    const Case cases[] = {
        {"\"/opt/velmora/Brevilon\" \"%1\"", "/opt/velmora/Brevilon"},
        {"\"/opt/My Player/Brevilon\" \"%1\"", "/opt/My Player/Brevilon"},
        {"/usr/bin/brevilon %1", "/usr/bin/brevilon"},
        {"/usr/bin/brevilon\t \"%1\"", "/usr/bin/brevilon"},
        {"/usr/bin/brevilon \t\"%1\"", ""},   // only a blank right before "%" counts
        {"/usr/bin/brevilon  %1", "/usr/bin/brevilon"},
        {"\"/odd\"name/Brevilon\" \"%1\"", "/odd\"name/Brevilon"},
        {"\"/opt/velmora/Brevilon\"", ""},                         // no "%" after a blank
        {"\"/opt/x/browser\" https://dealer.example/download/player/?vrv=1.20", ""},
        {"/opt/x/browser \"HTTP://dealer.example/%1\"", ""},
        {"", ""},
        {" %1", ""},
    };
    // Each failure is reported together with the command that caused it.
    for (const Case& c : cases)
        EXPECT_EQ(ProgramOfOpenCommand(c.command), c.program) << c.command;
}

// Exec is unquoted the desktop-entry way: inside quotes, an escaped backslash-quote pair becomes a
// literal quote and "%%" becomes "%". An unclosed quote gives nothing. A field code inside a web
// address, rather than standing as its own argument, also gives no program.
TEST(OpenCommand, DesktopExecFirstArgumentIsUnquoted)
{
    struct Case {
        const char* exec;
        const char* program;
    };
    const Case cases[] = {
        {"\"/opt/velmora/Brevilon\" %f", "/opt/velmora/Brevilon"},
        {"\"/opt/a \\\\\"b\\\\\" c/Brevilon\" /play %f", "/opt/a \"b\" c/Brevilon"},
        {"\"/opt/100%%/Brevilon\" %f", "/opt/100%/Brevilon"},
        {"brevilon %f", "brevilon"},
        {"\"/opt/unclosed %f", ""},
        {"xdg-open https://example.org/%f", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgramOfDesktopExec(c.exec), c.program) << c.exec;
}

// The vector is the program, then "/play", then "/cd" only when the flag is true, then "/hwnd"
// with the window in lower-case hex without leading zeros, then the path. For example, 0x1a2b3c
// gives "/hwnd1a2b3c" and 0 gives "/hwnd0". The path stays one element with its quotes untouched.
TEST(PlayArguments, WordsAndTheWindowInLowerCaseHex)
{
    EXPECT_EQ(PlayArguments("/p/Brevilon", "/tmp/a \"b\".mtd", false, 0x1a2b3c),
              (std::vector<std::string>{"/p/Brevilon", "/play", "/hwnd1a2b3c", "/tmp/a \"b\".mtd"}));
    EXPECT_EQ(PlayArguments("/p/Brevilon", "/tmp/x.mtd", true, 0),
              (std::vector<std::string>{"/p/Brevilon", "/play", "/cd", "/hwnd0", "/tmp/x.mtd"}));
}

// The default folders point at a folder that does not exist, so only the registered open command
// can supply the program.
TEST_F(PlayerLauncherTest, RegisteredProgramIsFoundAndTheAnswerIsKept)
{
    const fs::path program = MakeProgram(env_.Root() / "opt" / "Velmora Player" / "Brevilon");
    SetOpenCommand("Music.Transfer.Document\\shell\\open\\command", "\"" + program.string() + "\" \"%1\"");
    PlayerLauncher launcher(spawner_, sender_);
    launcher.SetDefaultFolders({env_.Root() / "nowhere"});
    EXPECT_TRUE(launcher.FindProgram(false));
    EXPECT_EQ(launcher.ProgramPath(), program.string());
    EXPECT_EQ(launcher.State(), PlayerLauncher::kFound);

    // Kept until Play resets it.
    fs::remove(program);
    // The answer is cached: after the program is deleted, FindProgram still succeeds. Once
    // ResetLookup clears the cache, the lookup runs again and ends in kNotFound.
    EXPECT_TRUE(launcher.FindProgram(false));
    launcher.ResetLookup();
    EXPECT_FALSE(launcher.FindProgram(false));
    EXPECT_EQ(launcher.State(), PlayerLauncher::kNotFound);
}

// The lookup tries the registered open command, then the desktop's default application for the
// score content type, then the default folders. Each case sets only the registry command and
// expects the source that should win.
TEST_F(PlayerLauncherTest, ProgramLookupFallsBackInOrder)
{
    const fs::path registered = MakeProgram(env_.Root() / "registered" / "Brevilon");
    const fs::path associated = MakeProgram(env_.Root() / "associated" / "Brevilon");
    const fs::path beside = MakeProgram(env_.Root() / "beside" / "Brevilon");
    // The desktop's default application for the score type.
    fs::create_directories(env_.Env().DataHome() / "applications");
    // The Exec line quotes the associated program so that ProgramOfDesktopExec can take it out.
    std::ofstream(env_.Env().DataHome() / "applications" / "velmora-test.desktop")
        << "[Desktop Entry]\nType=Application\nName=Player\nExec=\"" << associated.string() << "\" %f\n";
    // The first listed entry names a desktop file that does not exist. The association is found
    // only because the lookup moves on to the next name in the list.
    std::ofstream(env_.Env().ConfigHome() / "mimeapps.list")
        << "[Default Applications]\napplication/x-velmora=missing.desktop;velmora-test.desktop;\n";

    struct Case {
        const char* name;
        std::string command;   // empty: none registered
        fs::path expected;
    };
    // A command with no "%" argument, and one naming a missing program, both fall through to the
    // associated program instead of ending the lookup.
    const Case cases[] = {
        {"registered command", "\"" + registered.string() + "\" \"%1\"", registered},
        {"web address only", "\"/usr/bin/browser\" http://dealer.example/download/player/?vrv=1.20", associated},
        {"registered program missing", "\"/no/such/Brevilon\" \"%1\"", associated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetOpenCommand("Music.Transfer.Document\\shell\\open\\command", c.command);
        // Each case gets a new launcher, so no answer cached in an earlier case is reused.
        PlayerLauncher launcher(spawner_, sender_);
        launcher.SetDefaultFolders({beside.parent_path()});
        EXPECT_TRUE(launcher.FindProgram(false));
        EXPECT_EQ(launcher.ProgramPath(), c.expected.string());
    }

    // No association either: the program beside the running one.
    fs::remove(env_.Env().ConfigHome() / "mimeapps.list");
    // With the association file gone and the registered command still naming a missing program,
    // only the default folder is left.
    PlayerLauncher launcher(spawner_, sender_);
    launcher.SetDefaultFolders({beside.parent_path()});
    EXPECT_TRUE(launcher.FindProgram(false));
    EXPECT_EQ(launcher.ProgramPath(), beside.string());

    // A file that may not be run is no program.
    ::chmod(beside.c_str(), 0644);
    // ResetLookup drops the cached path, so the changed mode is checked. With every source
    // failing, FindProgram answers false.
    launcher.ResetLookup();
    EXPECT_FALSE(launcher.FindProgram(false));
}

// With an instance running, the document goes as one execute string and the spawner is never
// called. Inner quotes of the path are doubled, the flags follow in brackets, and the window is in
// upper-case hex, unlike the lower-case "/hwnd" argument.
TEST_F(PlayerLauncherTest, RunningProgramGetsTheExecuteStringAndNothingStarts)
{
    const fs::path program = MakeProgram(env_.Root() / "bin" / "Brevilon");
    SetOpenCommand("Music.Transfer.Document\\shell\\open\\command", "\"" + program.string() + "\" \"%1\"");
    sender_.running = true;
    PlayerLauncher launcher(spawner_, sender_);
    launcher.SetOwnWindow(0x1a2b3c);
    // The third argument asks for the cd flag, which shows up as "[cd]". An answer of 0 means the
    // hand-off succeeded.
    ASSERT_EQ(launcher.HandOff("/tmp/say \"hi\".mtd", false, true), 0);
    ASSERT_EQ(sender_.texts.size(), 1u);
    EXPECT_EQ(sender_.services[0], "Brevilon");
    EXPECT_EQ(sender_.texts[0], "[open(\"/tmp/say \"\"hi\"\".mtd\")][play][cd][window(1A2B3C)]");
    EXPECT_TRUE(spawner_.calls.empty());

    // Brevilon reads back the path as it was.
    app::ExecuteCommand command;
    // Parsing the string back gives the original path and window, so the quote doubling is undone
    // by the program's own parser.
    ASSERT_TRUE(app::ParseExecuteCommand(sender_.texts[0], &command));
    EXPECT_EQ(command.fileName, "/tmp/say \"hi\".mtd");
    EXPECT_EQ(command.senderWindow, 0x1a2b3cu);
}

// With no instance listening, the program is started with an argument vector. The path holds
// command substitution, backquotes and quotes, and it still arrives as one unchanged element.
TEST_F(PlayerLauncherTest, WithoutARunningProgramItIsStartedWithAnArgumentVector)
{
    const fs::path program = MakeProgram(env_.Root() / "bin" / "Brevilon");
    SetOpenCommand("Music.Transfer.Document\\shell\\open\\command", "\"" + program.string() + "\" \"%1\"");
    PlayerLauncher launcher(spawner_, sender_);
    launcher.SetOwnWindow(0xbeef);
    const std::string path = "/tmp/$(reboot) `x` \"q\".mtd";
    ASSERT_EQ(launcher.HandOff(path, false, false), 0);
    ASSERT_EQ(spawner_.calls.size(), 1u);
    EXPECT_EQ(spawner_.calls[0], (std::vector<std::string>{program.string(), "/play", "/hwndbeef", path}));

    // A path too long for an execute string is not sent; the start still carries it.
    spawner_.calls.clear();
    // Even with an instance running, a path of over 600 characters is not sent as an execute
    // string. The launcher starts the program instead, with the path as the last argument.
    sender_.running = true;
    sender_.texts.clear();
    const std::string longPath = "/tmp/" + std::string(600, 'a') + ".mtd";
    ASSERT_EQ(launcher.HandOff(longPath, false, false), 0);
    EXPECT_TRUE(sender_.texts.empty());
    ASSERT_EQ(spawner_.calls.size(), 1u);
    EXPECT_EQ(spawner_.calls[0].back(), longPath);

    // A start that fails answers its error.
    spawner_.result = ENOENT;
    sender_.running = false;
    EXPECT_EQ(launcher.HandOff("/tmp/x.mtd", false, false), ENOENT);
}

// HandOff answers kHandOffFailed when no program is found, and also for the bare path "x" once one
// is found. In neither case is anything sent or started.
TEST_F(PlayerLauncherTest, NoProgramOrNoPathFails)
{
    PlayerLauncher launcher(spawner_, sender_);
    launcher.SetDefaultFolders({env_.Root() / "nowhere"});
    EXPECT_EQ(launcher.HandOff("/tmp/x.mtd", false, false), kHandOffFailed);
    const fs::path program = MakeProgram(env_.Root() / "bin" / "Brevilon");
    launcher.SetDefaultFolders({program.parent_path()});
    // ResetLookup makes the newly set default folder be searched.
    launcher.ResetLookup();
    EXPECT_EQ(launcher.HandOff("x", false, false), kHandOffFailed);
    EXPECT_TRUE(spawner_.calls.empty());
    EXPECT_TRUE(sender_.texts.empty());
}

// The lesson flag makes the lookup read the guitar document class's open command and send to a
// lower-case service name of its own.
TEST_F(PlayerLauncherTest, GuitarLessonGoesToItsOwnProgramAndService)
{
    const fs::path score = MakeProgram(env_.Root() / "bin" / "Brevilon");
    const fs::path guitar = MakeProgram(env_.Root() / "bin" / "VLGuitar");
    SetOpenCommand("Music.Transfer.Document\\shell\\open\\command", "\"" + score.string() + "\" \"%1\"");
    SetOpenCommand("VelmoraGuitar.File\\shell\\open\\command", "\"" + guitar.string() + "\" \"%1\"");
    sender_.running = true;
    PlayerLauncher launcher(spawner_, sender_);
    ASSERT_EQ(launcher.HandOff("/tmp/lesson.fsx", true, false), 0);
    EXPECT_EQ(launcher.ProgramPath(), guitar.string());
    ASSERT_EQ(sender_.services.size(), 1u);
    EXPECT_EQ(sender_.services[0], "vlguitar");
    // The other kind of document asks again.
    EXPECT_TRUE(launcher.FindProgram(false));
    EXPECT_EQ(launcher.ProgramPath(), score.string());
}

// Send answers false while nothing listens on the instance socket, and true once an InstanceServer
// listens on it.
TEST_F(PlayerLauncherTest, SocketSenderReachesARunningInstance)
{
    const fs::path folder = app::InstanceFolder(env_.Env().RuntimeDir());
    ASSERT_FALSE(folder.empty());
    // The socket file the program listens on is the score player's service name plus ".socket", so
    // the sender can find it from the service name alone.
    EXPECT_EQ(std::string(kScorePlayer.service) + ".socket", app::kInstanceSocketFile);
    EXPECT_FALSE(SystemInstanceSender().Send("Brevilon", "[open(\"/tmp/x.mtd\")][play]"));

    std::vector<std::string> received;
    // The server's callback may run on another thread, so `received` is guarded by the mutex.
    std::mutex mutex;
    app::InstanceServer server;
    ASSERT_TRUE(server.Start(folder / app::kInstanceSocketFile, [&](std::string text) {
        std::lock_guard lock(mutex);
        received.push_back(std::move(text));
    }));
    EXPECT_TRUE(SystemInstanceSender().Send("Brevilon", "[open(\"/tmp/x.mtd\")][play]"));
    server.Stop();
    std::lock_guard lock(mutex);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], "[open(\"/tmp/x.mtd\")][play]");
}

// The script writes each argument on its own line to a ".part" file and then renames it, so the
// output file appears only once complete. The loop waits for it for at most 1000 × 10 ms = 10 s.
TEST(SystemSpawner, StartsAProgramWithItsArgumentsUntouched)
{
    testing_support::TempEnvironment env;
    const fs::path script = env.Root() / "record.sh";
    const fs::path out = env.Root() / "out.txt";
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << out.string()
                          << ".part\"\nmv \"" << out.string() << ".part\" \"" << out.string() << "\"\n";
    ::chmod(script.c_str(), 0755);
    // The second argument holds quotes, command substitution, backquotes and a semicolon. Reading
    // it back unchanged shows that no shell split or expanded it.
    ASSERT_EQ(SystemProgramSpawner().Spawn({script.string(), "/play", "a \"b\" $(c) `d`;e"}), 0);
    // Wait for what is checked: the script's output file, never a fixed time.
    for (int i = 0; i < 1000 && !fs::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(out);
    std::string first, second;
    std::getline(in, first);
    std::getline(in, second);
    EXPECT_EQ(first, "/play");
    EXPECT_EQ(second, "a \"b\" $(c) `d`;e");
    // A missing program makes Spawn itself answer ENOENT, rather than 0.
    EXPECT_EQ(SystemProgramSpawner().Spawn({(env.Root() / "missing").string()}), ENOENT);
}

} // namespace
