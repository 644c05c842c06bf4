// Starting the desktop's URL opener without a shell.
#include "platform/shell.h"

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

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
    for (unsigned char c : address) {
        if (c < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

void WaitFor(pid_t child)
{
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

XdgUrlOpener::XdgUrlOpener(std::string program, bool waitForExit)
    : program_(std::move(program)), waitForExit_(waitForExit)
{
}

int XdgUrlOpener::OpenUrl(const std::string& address)
{
    if (!IsAcceptableAddress(address))
        return kShellNoAssociation;

    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0)
        return kShellOutOfResources;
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

    std::string program = program_;
    std::string argument = address;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    int error = posix_spawnp(&child, program.c_str(), nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        return ResultForSpawnError(error);

    if (waitForExit_)
        WaitFor(child);
    else
        std::thread(WaitFor, child).detach();
    return kShellOpened;
}

UrlOpener& SystemUrlOpener()
{
    static XdgUrlOpener opener;
    return opener;
}

} // namespace platform
