/*
 * Passes the benchmark one report line over an inherited socket. TakeFirstPaintReport reads the
 * descriptor number from the environment at start and stores it in a process-wide atomic.
 * SendFirstPaintReport later exchanges it for -1, so only the first call writes and closes it.
 * FirstPaintReportCpuMs is the reading side: it turns the same line back into milliseconds.
 */
#include "app/first_paint/first_paint_report.h"

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace app {

namespace {

std::atomic<int> reportSocket{-1};

} // namespace

void TakeFirstPaintReport()
{
    const char* text = std::getenv(kFirstPaintReportVariable);
    if (!text)
        return;
    int socket = -1;
    const char* end = text + std::strlen(text);
    const auto [last, error] = std::from_chars(text, end, socket);
    const bool number = error == std::errc() && last == end;
    // Removed even when the value is then rejected, so no child process sees it.
    unsetenv(kFirstPaintReportVariable);
    struct stat status;
    if (!number || socket <= STDERR_FILENO || fstat(socket, &status) != 0 || !S_ISSOCK(status.st_mode))
        return;
    // Close-on-exec keeps programs the player starts from inheriting the socket.
    fcntl(socket, F_SETFD, FD_CLOEXEC);
    reportSocket = socket;
}

void SendFirstPaintReport()
{
    const int socket = reportSocket.exchange(-1);
    if (socket < 0)
        return;
    timespec spent{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &spent);
    const long long microseconds = static_cast<long long>(spent.tv_sec) * 1000000 + spent.tv_nsec / 1000;
    char line[48];
    const size_t word = std::strlen(kFirstPaintReportWord);
    std::memcpy(line, kFirstPaintReportWord, word);
    line[word] = ' ';
    // 48 bytes fit "painted", a space, the 19 digits of any long long and the newline. The limit
    // one short of the end keeps room for that newline.
    char* end = std::to_chars(line + word + 1, line + sizeof line - 1, microseconds).ptr;
    *end++ = '\n';
    // No SIGPIPE when the reader has gone, no wait when it does not read.
    send(socket, line, static_cast<size_t>(end - line), MSG_NOSIGNAL | MSG_DONTWAIT);
    close(socket);
}

double FirstPaintReportCpuMs(const char* line, std::size_t length)
{
    const size_t word = std::strlen(kFirstPaintReportWord);
    if (!line || length < word + 2 || std::memcmp(line, kFirstPaintReportWord, word) != 0 || line[word] != ' ')
        return -1;
    long long microseconds = 0;
    const auto [last, error] = std::from_chars(line + word + 1, line + length, microseconds);
    if (error != std::errc() || last == line + word + 1 || microseconds < 0)
        return -1;
    return static_cast<double>(microseconds) / 1000.0;
}

} // namespace app
