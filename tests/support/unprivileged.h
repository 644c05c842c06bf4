// Runs a piece of a test as an ordinary user. CI runs as root, for whom file
// modes mean nothing: a check that a read-only folder or file is respected
// runs in a forked child that has given up root (as "nobody") over a tree it
// was handed. Without root the child simply runs as the test's own user.
#pragma once

#include <filesystem>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

inline constexpr uid_t kNobody = 65534;

// Runs `body` in a child process, as nobody when the test runs as root, after
// handing `tree` (and everything in it) to that user. Returns what `body`
// returned: an empty text for success, else what went wrong.
inline std::string RunUnprivileged(const std::filesystem::path& tree, const std::function<std::string()>& body)
{
    bool root = ::geteuid() == 0;
    if (root && !tree.empty()) {
        std::error_code ec;
        if (::lchown(tree.c_str(), kNobody, kNobody) != 0)
            return "cannot hand " + tree.string() + " over";
        for (auto it = std::filesystem::recursive_directory_iterator(tree, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (::lchown(it->path().c_str(), kNobody, kNobody) != 0)
                return "cannot hand " + it->path().string() + " over";
    }
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return "no pipe";
    pid_t child = ::fork();
    if (child < 0)
        return "no fork";
    if (child == 0) {
        ::close(pipeEnds[0]);
        std::string failure;
        if (root && (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0
                     || ::setresuid(kNobody, kNobody, kNobody) != 0))
            failure = "cannot drop root";
        else
            failure = body();
        if (::write(pipeEnds[1], failure.data(), failure.size()) < 0)
            ::_exit(2);
        ::_exit(failure.empty() ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    std::string failure;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        failure.append(buffer, static_cast<size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status))
        return "the unprivileged part died: " + failure;
    if (WEXITSTATUS(status) != 0 && failure.empty())
        return "the unprivileged part failed";
    return failure;
}

} // namespace testing_support
