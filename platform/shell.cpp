// Starting the desktop's URL opener without a shell.
#include "platform/shell.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

// Maps the errno-style number that posix_spawnp returns to the shell result codes; any unlisted
// error becomes kShellOutOfResources (0), which ShellSucceeded also treats as failure.
int ResultForSpawnError(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return kShellFileNotFound;
    case EACCES:
    case EPERM:
        return kShellAccessDenied;
    case ENOMEM:
        return kShellOutOfMemory;
    default:
        return kShellOutOfResources;
    }
}

bool IsAcceptableAddress(const std::string& address)
{
    if (address.empty() || address.front() == '-')
        return false;
    // Scanning as unsigned char lets bytes 0x80 and above pass, so UTF-8 addresses are accepted;
    // only 0x00–0x1F and DEL are refused.
    for (unsigned char c : address) {
        if (c < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

int WaitFor(pid_t child)
{
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        // Reaped elsewhere (children ignored): its end is unknown, not a failure.
        if (errno != EINTR)
            return 0;
    }
    // A child killed by a signal yields -1; exit(3) yields 3.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

XdgUrlOpener::XdgUrlOpener(std::string program, bool waitForExit)
    : program_(std::move(program)), waitForExit_(waitForExit)
{
}

int SpawnProgram(const std::vector<std::string>& arguments, bool waitForExit, int* exitStatus, bool quiet,
                 OpenerEnded ended)
{
    if (arguments.empty())
        return EINVAL;
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0)
        return ENOMEM;
    // The child starts with default signal handling and nothing blocked,
    // whatever the toolkit set up in this process.
    sigset_t none;
    sigset_t defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // posix_spawnp takes non-const char pointers, so argv points into these owned copies, which
    // must outlive the spawn call.
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only stdout and stderr are redirected; stdin stays inherited from this process.
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    pid_t child = 0;
    const int error = posix_spawnp(&child, copies[0].c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // On failure no child exists, so nothing is reaped and `ended` is never called.
    if (error != 0)
        return error;
    if (waitForExit) {
        const int status = WaitFor(child);
        if (exitStatus)
            *exitStatus = status;
        if (ended)
            ended(status);
    } else {
        // The detached thread owns `ended` and the pid, so the caller returns at once while the
        // thread still reaps the child and avoids a zombie.
        std::thread([child, ended = std::move(ended)] {
            const int status = WaitFor(child);
            if (ended)
                ended(status);
        }).detach();
    }
    return 0;
}

int XdgUrlOpener::OpenUrl(const std::string& address)
{
    return OpenUrlWatched(address, {});
}

int XdgUrlOpener::OpenUrlWatched(const std::string& address, OpenerEnded ended)
{
    if (!IsAcceptableAddress(address))
        return kShellNoAssociation;
    const int error = SpawnProgram({program_, address}, waitForExit_, nullptr, false, std::move(ended));
    // For example, xdg-open missing from PATH gives ENOENT and then kShellFileNotFound (2); a
    // started opener gives kShellOpened (42).
    return error == 0 ? kShellOpened : ResultForSpawnError(error);
}

UrlOpener& SystemUrlOpener()
{
    // Built on first use with the defaults: xdg-open, without waiting for it to exit.
    static XdgUrlOpener opener;
    return opener;
}

} // namespace platform
