// Hands work from any thread to the window thread's loop.
#pragma once

#include <functional>

namespace app {

// Queues `task` to run on the window thread; dropped when the application
// is already gone.
void RunOnWindowThread(std::function<void()> task);

} // namespace app
