// The account's worker threads: the block handed to a worker, the process-
// wide table that keeps at most seven of them, and the sign-in and
// new-music workers. A worker shares nothing with its manager but its own
// block; its news reaches the manager through the poster, which looks the
// manager up by id on the user-interface thread.
#pragma once

#include "common/sync_event.h"
#include "library/account_manager.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace library {

// The text of the new-music news.
inline constexpr const char* kNewSongsText = "New songs available for syncing";

struct SyncWorkerRequest {
    SyncWorkerRequest() = default;
    SyncWorkerRequest(const SyncWorkerRequest&) = delete;
    SyncWorkerRequest& operator=(const SyncWorkerRequest&) = delete;
    ~SyncWorkerRequest();

    std::string dealer;
    std::string customerId;
    std::string lastCheckTime;
    std::string user;
    std::string password;       // wiped by the worker after use
    std::string resultText;
    std::string htmlText;
    std::int32_t resultCode = 0;
    bool signedIn = false;
    AccountTransport transport;
    // The manager that started it and whether its news goes to that
    // manager's window (else to the main window).
    std::uint64_t managerId = 0;
    bool newsToManager = false;
    // This worker's own cancel: the wait dialog and a stop set it, nothing resets it.
    common::SyncEvent cancel{true, false};
    // Set when the worker's body has returned.
    common::SyncEvent done{true, false};
    std::atomic<std::int32_t> exitCode{0};
};

class WorkerThreadTable {
public:
    static WorkerThreadTable& Process();

    // Reserves the first free slot (1 to 7) for `owner`; 0 when none is free.
    int Reserve(std::uint64_t owner);
    // Starts `body` with the block in a reserved slot. False when the thread
    // cannot start; the slot is then free again.
    bool Start(int slot, std::shared_ptr<SyncWorkerRequest> request,
               std::function<std::int32_t(SyncWorkerRequest&)> body);
    // Frees a slot that was reserved and not started.
    void Release(int slot);
    // Joins the slot's ended worker and frees the slot.
    void Collect(int slot);
    // Leaves a worker that did not end in time: it runs on alone and its
    // slot frees itself when it ends. Never kills the thread.
    void Abandon(int slot);
    std::shared_ptr<SyncWorkerRequest> RequestAt(int slot) const;
    // The slots held for `owner` (started or reserved), in slot order.
    std::vector<int> SlotsOf(std::uint64_t owner) const;
    // Slots in use (reserved, running or abandoned and still running).
    int Used() const;

private:
    struct Slot {
        enum State { kFree, kReserved, kStarted, kAbandoned } state = kFree;
        std::uint64_t owner = 0;
        std::thread thread;
        std::shared_ptr<SyncWorkerRequest> request;
    };
    bool IsFree(const Slot& slot) const;

    mutable std::mutex mutex_;
    Slot slots_[kWorkerSlots];
};

// The sign-in worker: reqID with the block's user and password.
std::int32_t LoginThread(SyncWorkerRequest& request);
// The new-music worker: reqAvailable with the customer id and `tsf`.
std::int32_t AvailabilityCheckThread(SyncWorkerRequest& request);

} // namespace library
