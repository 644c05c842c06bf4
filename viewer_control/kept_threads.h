// Threads that outlive the downloads they ran: a download's transfer and its
// reader start on threads an earlier download left waiting instead of
// starting threads of their own, which costs a busy machine more than a
// small score's whole transfer.
#pragma once

#include <cstddef>
#include <functional>

namespace viewer {

// Waiting threads beyond this many end instead of waiting.
inline constexpr std::size_t kMaxWaitingThreads = 2;

// Runs `task` at once on a thread of its own: one an earlier task left
// waiting, or a new one. False when no thread could be started.
bool RunOnKeptThread(std::function<void()> task);

// Threads waiting for a task now, and threads started since the process began.
std::size_t WaitingThreads();
std::size_t ThreadsStarted();

} // namespace viewer
