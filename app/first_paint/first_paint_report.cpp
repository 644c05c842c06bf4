#include "app/first_paint/first_paint_report.h"

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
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
    unsetenv(kFirstPaintReportVariable);
    struct stat status;
    if (!number || socket <= STDERR_FILENO || fstat(socket, &status) != 0 || !S_ISSOCK(status.st_mode))
        return;
    fcntl(socket, F_SETFD, FD_CLOEXEC);
    reportSocket = socket;
}

void SendFirstPaintReport()
{
    const int socket = reportSocket.exchange(-1);
    if (socket < 0)
        return;
    // No SIGPIPE when the reader has gone, no wait when it does not read.
    send(socket, kFirstPaintReportLine, std::strlen(kFirstPaintReportLine), MSG_NOSIGNAL | MSG_DONTWAIT);
    close(socket);
}

} // namespace app
