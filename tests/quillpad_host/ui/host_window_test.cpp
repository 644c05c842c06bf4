// quillpad-host as its user meets it on a web page whose server is slow: the
// window shows at once, with the page's address, while the server stalls or
// drips, and its Close ends the program, with no drawing complaint on the
// terminal; a page that cannot be read is told.
// The program is the one built beside the tests; every wait is bounded.
#include "support/brevilon_program.h"
#include "support/gui_test.h"
#include "support/loopback_http_server.h"
#include "support/silent_server.h"
#include "support/temp_environment.h"
#include "support/x_screen.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string FileText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

class HostWindowTest : public testing_support::GuiTest {
protected:
    void TearDown() override
    {
        if (child_ > 0) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
        GuiTest::TearDown();
    }

    void Start(const std::string& address)
    {
        const char* build = std::getenv("VELMORA_TEST_BINARY_DIR");
        const std::string program = (fs::path(build ? build : ".") / "quillpad-host").string();
        const std::vector<std::string> words{address};
        std::vector<char*> argv = testing_support::SpawnArguments(program, words);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, errors_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_EQ(posix_spawn(&child_, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
    }

    // The program's mapped window titled `title`; 0 when none came.
    Window WaitForWindow(const std::string& title)
    {
        const auto end = Clock::now() + std::chrono::seconds(60);
        while (Clock::now() < end) {
            for (Window window : screen_.Matching(title))
                if (screen_.Pid(window) == child_)
                    return window;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return 0;
    }

    bool WaitForErrors(const std::string& part)
    {
        const auto end = Clock::now() + std::chrono::seconds(60);
        while (Clock::now() < end) {
            if (FileText(errors_).find(part) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // The exit status once the program ended; -1 when it did not.
    int WaitForExit()
    {
        const auto end = Clock::now() + std::chrono::seconds(30);
        while (Clock::now() < end) {
            int status = 0;
            if (waitpid(child_, &status, WNOHANG) == child_) {
                child_ = 0;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1;
    }

    testing_support::TempEnvironment environment_;
    testing_support::XScreen screen_;
    fs::path errors_ = environment_.Root() / "host-errors.txt";
    pid_t child_ = 0;
};

TEST_F(HostWindowTest, AStallingOrDrippingPageServerLeavesTheWindowToTheUser)
{
    ASSERT_TRUE(screen_.Ok());
    testing_support::SilentServer silent;
    testing_support::LoopbackHttpServer server;
    testing_support::LoopbackReply drip;
    drip.contentType = "text/html";
    drip.body = "<html><title>Never Whole</title>" + std::string(4000, ' ') + "</html>";
    drip.piece = 2;
    drip.pause = std::chrono::milliseconds(500);
    server.Serve("/drip.html", drip);
    for (const std::string& address : {silent.Address("/page.html"), server.Address("/drip.html")}) {
        SCOPED_TRACE(address);
        Start(address);
        const Window window = WaitForWindow(address);
        ASSERT_NE(window, 0u) << "no window while the page is read; windows: " << screen_.Titles()
                              << "; errors: " << FileText(errors_);
        screen_.RequestClose(window);
        EXPECT_EQ(WaitForExit(), 0) << "Close did not end the program; errors: " << FileText(errors_);
        // Status texts of a page still coming hand the drawing library no empty rectangle.
        EXPECT_EQ(FileText(errors_).find("Invalid rectangle"), std::string::npos) << FileText(errors_);
    }
}

TEST_F(HostWindowTest, APageThatCannotBeReadIsToldAndTheWindowStays)
{
    ASSERT_TRUE(screen_.Ok());
    testing_support::LoopbackHttpServer server;
    testing_support::LoopbackReply broken;
    broken.status = 500;
    broken.contentType = "text/html";
    broken.body = "<html>down</html>";
    server.Serve("/broken.html", broken);
    const std::string address = server.Address("/broken.html");
    Start(address);
    ASSERT_TRUE(WaitForErrors("could not be read: the server answered 500")) << FileText(errors_);
    const Window window = WaitForWindow(address);
    ASSERT_NE(window, 0u) << "the window went with the failure; windows: " << screen_.Titles();
    screen_.RequestClose(window);
    EXPECT_EQ(WaitForExit(), 0);
}

} // namespace
