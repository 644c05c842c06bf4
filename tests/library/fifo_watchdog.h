// FIFOs put where the library reads files, and a watchdog that turns a read
// that would wait on one for ever into a failed test.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace library_test {

inline void MakeFifo(const std::filesystem::path& path)
{
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
}

// Runs `work`; when it has not returned within the limit, writers open the
// `fifos` (which frees a reader waiting in open), the test fails and the
// work is still waited for.
inline void RunWithFifoWatchdog(const std::vector<std::filesystem::path>& fifos, const std::function<void()>& work,
                                std::chrono::seconds limit = std::chrono::seconds(20))
{
    std::packaged_task<void()> task(work);
    std::future<void> done = task.get_future();
    std::thread worker(std::move(task));
    if (done.wait_for(limit) != std::future_status::ready) {
        ADD_FAILURE() << "the work waited on a FIFO";
        while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
            for (const auto& fifo : fifos) {
                const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (writer >= 0)
                    ::close(writer);
            }
        }
    }
    worker.join();
    done.get();
}

} // namespace library_test
