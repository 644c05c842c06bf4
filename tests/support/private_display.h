// A display server of the calling program's own (Xvfb, 1280x1024, 24 bits),
// so that programs run in parallel never see each other's windows, pointer or
// focus. The server ends by itself when the program's connection closes
// (-terminate), also when the program crashes.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <string>

extern char** environ;

namespace testing_support {

inline constexpr const char* kPrivateDisplayGeometry = "1280x1024x24";

// Starts the server; returns its display name, or "" when none started.
inline std::string StartPrivateDisplay()
{
    int ready[2];
    if (pipe(ready) != 0)
        return "";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, ready[0]);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string readyFd = std::to_string(ready[1]);
    const char* args[] = {"Xvfb", "-displayfd", readyFd.c_str(), "-screen", "0", kPrivateDisplayGeometry,
                          "-nolisten", "tcp", "-terminate", nullptr};
    pid_t server = 0;
    int spawned = posix_spawnp(&server, "Xvfb", &actions, nullptr, const_cast<char* const*>(args), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ready[1]);
    std::string number;
    if (spawned == 0) {
        // The server writes its display number once it accepts connections;
        // the pipe closes without one when it fails to start.
        char c;
        while (read(ready[0], &c, 1) == 1 && c != '\n')
            number += c;
    }
    close(ready[0]);
    return number.empty() ? "" : ":" + number;
}

} // namespace testing_support
