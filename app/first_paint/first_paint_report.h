// The start-up benchmark's signal that the first page is on screen. When the
// environment names an inherited socket, one line goes to it after the first
// paint of a page; nothing else reads the variable.
#pragma once

#include <cstddef>

namespace app {

// Environment variable holding the number of an inherited Unix socket.
inline constexpr const char* kFirstPaintReportVariable = "BREVILON_FIRST_PAINT_FD";
// The line written once the first page has been painted begins with this
// word; a space and the CPU time the process has spent so far, in
// microseconds, follow it: read by the benchmark when the line arrives, the
// figure would also count what a busy machine let the program do meanwhile.
inline constexpr const char* kFirstPaintReportWord = "painted";

// The CPU time in milliseconds that a report line carries; negative when it
// carries none.
double FirstPaintReportCpuMs(const char* line, std::size_t length);

// Takes the socket the environment names (kept from later children) and
// removes the variable. Called first thing in main, while the process has
// opened nothing and runs no other thread, so the number cannot name a socket
// of the program's own; ignored when it is not a number or not a socket.
void TakeFirstPaintReport();

// Writes the line without waiting and closes the socket; later calls, and
// calls without a socket, do nothing.
void SendFirstPaintReport();

} // namespace app
