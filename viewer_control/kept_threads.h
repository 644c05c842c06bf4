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
// waiting, or a new one. False when no thread could be started. `stop` (may
// be empty) asks the task to end soon; the threads' end calls it while the
// task runs, under the threads' lock (so it must neither block nor start a
// task), so that the end never waits on a transfer's time-outs.
bool RunOnKeptThread(std::function<void()> task, std::function<void()> stop = {});

// Threads waiting for a task now, and threads started since the process began.
std::size_t WaitingThreads();
std::size_t ThreadsStarted();

// Ends every kept thread and waits for it, one running a task once the task,
// told to stop, is done: for when no download runs any more (the module is
// let go). A later task starts a thread anew.
void EndKeptThreads();
// Ends the kept threads as the process ends, ahead of the exit clean-up of
// every library set up before this call: OpenSSL frees a thread's own state
// as the thread ends, but only until its clean-up has run. Once per process.
void EndKeptThreadsAtExit();

} // namespace viewer
