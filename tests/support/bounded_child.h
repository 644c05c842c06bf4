#pragma once
// Runs a piece of a test in a forked child under a time limit, so that a
// fault that would wait for ever (a FIFO opened for reading, a loop waiting
// for a position that never comes) fails the test instead of hanging it.
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <functional>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

// What the child hands back: an exit status and two texts, as a command's.
struct ChildResult {
    int status = 0;
    std::string out;
    std::string err;
};

struct BoundedOutcome {
    bool ended = false;   // false: killed at the time limit, or died
    ChildResult result;
};

namespace bounded_detail {

inline void WriteAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

inline std::string Sized(const std::string& text)
{
    const std::uint64_t size = text.size();
    return std::string(reinterpret_cast<const char*>(&size), sizeof size) + text;
}

inline bool TakeSized(std::string_view& bytes, std::string& text)
{
    std::uint64_t size = 0;
    if (bytes.size() < sizeof size)
        return false;
    std::memcpy(&size, bytes.data(), sizeof size);
    bytes.remove_prefix(sizeof size);
    if (bytes.size() < size)
        return false;
    text.assign(bytes.substr(0, size));
    bytes.remove_prefix(size);
    return true;
}

} // namespace bounded_detail

// Runs `work` in a child process and hands back what it returned, or
// `ended == false` when it had not finished within `limit` (it is killed).
// The child leaves with _exit, so the parent's fixtures are not torn down twice.
inline BoundedOutcome RunBounded(const std::function<ChildResult()>& work,
                                 std::chrono::milliseconds limit = std::chrono::seconds(60))
{
    BoundedOutcome outcome;
    int ends[2];
    if (::pipe(ends) != 0)
        return outcome;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        return outcome;
    }
    if (child == 0) {
        ::close(ends[0]);
        const ChildResult result = work();
        bounded_detail::WriteAll(ends[1], bounded_detail::Sized(std::to_string(result.status)) +
                                              bounded_detail::Sized(result.out) + bounded_detail::Sized(result.err));
        ::_exit(0);
    }
    ::close(ends[1]);
    std::string bytes;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool closed = false;
    while (!closed) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd wait{ends[0], POLLIN, 0};
        const int ready = ::poll(&wait, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;
        char buffer[65536];
        const ssize_t n = ::read(ends[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            closed = true;
        else
            bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(ends[0]);
    if (!closed)
        ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    std::string_view rest(bytes);
    std::string statusText;
    if (closed && WIFEXITED(status) && WEXITSTATUS(status) == 0 && bounded_detail::TakeSized(rest, statusText) &&
        bounded_detail::TakeSized(rest, outcome.result.out) && bounded_detail::TakeSized(rest, outcome.result.err)) {
        outcome.ended = std::from_chars(statusText.data(), statusText.data() + statusText.size(),
                                        outcome.result.status).ec == std::errc();
    }
    return outcome;
}

} // namespace testing_support
