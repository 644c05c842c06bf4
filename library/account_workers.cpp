// The sign-in and new-music workers and the table that holds them.
#include "library/account_workers.h"

#include "library/delivery_session.h"
#include "library/secret_text.h"

#include <system_error>

namespace library {

// Whatever password text the block still holds is wiped when the block is destroyed.
SyncWorkerRequest::~SyncWorkerRequest()
{
    WipeSecret(password);
}

WorkerThreadTable& WorkerThreadTable::Process()
{
    // Never destroyed: a worker still running at exit must not meet a
    // destroyed table, nor a joinable thread end the process.
    static WorkerThreadTable* table = new WorkerThreadTable;
    return *table;
}

// A slot is free when it was never used or was cleared. It is also free when it was abandoned and
// its worker has since set done. An abandoned slot whose worker still runs stays taken, so Reserve
// skips it and Used counts it.
bool WorkerThreadTable::IsFree(const Slot& slot) const
{
    if (slot.state == Slot::kFree)
        return true;
    return slot.state == Slot::kAbandoned && slot.request &&
           slot.request->done.IsSet();
}

// Scans from slot 1 upward under the lock and claims the first free slot. Slot 0 is never handed
// out, so 0 can mean that none is free.
int WorkerThreadTable::Reserve(std::uint64_t owner)
{
    std::lock_guard lock(mutex_);
    for (int index = 1; index < kWorkerSlots; ++index) {
        Slot& slot = slots_[index];
        if (!IsFree(slot))
            continue;
        // Resetting to a fresh Slot drops an abandoned worker's block reference and its detached,
        // no longer joinable thread object before the slot is reused.
        slot = Slot{};
        slot.state = Slot::kReserved;
        slot.owner = owner;
        return index;
    }
    return 0;
}

bool WorkerThreadTable::Start(int index, std::shared_ptr<SyncWorkerRequest> request,
                              std::function<std::int32_t(SyncWorkerRequest&)> body)
{
    // Only a slot in kReserved state can be started. A bad index, a null block or an empty body
    // fails without touching the slot.
    if (index < 1 || index >= kWorkerSlots || !request || !body)
        return false;
    std::lock_guard lock(mutex_);
    Slot& slot = slots_[index];
    if (slot.state != Slot::kReserved)
        return false;
    try {
        // The thread holds the block as long as it runs, whatever becomes
        // of the manager or of this slot.
        slot.thread = std::thread([request, body = std::move(body)] {
            // An exception from the body becomes exit code -1, so done is still set after the body
            // leaves.
            std::int32_t code = -1;
            try {
                code = body(*request);
            } catch (const std::exception&) {
                code = -1;
            }
            // exitCode is stored before done is set, so a waiter that sees done reads the final
            // code.
            request->exitCode = code;
            request->done.Set();
        });
    } catch (const std::system_error&) {
        // The thread could not be created, so the slot goes back to free, as the header promises.
        slot = Slot{};
        return false;
    }
    // The lambda already holds its own copy of the block, so the slot and the thread now share it.
    slot.request = std::move(request);
    slot.state = Slot::kStarted;
    return true;
}

void WorkerThreadTable::Release(int index)
{
    if (index < 1 || index >= kWorkerSlots)
        return;
    std::lock_guard lock(mutex_);
    // A started or abandoned slot is left alone, so Release after a successful Start does nothing.
    if (slots_[index].state == Slot::kReserved)
        slots_[index] = Slot{};
}

void WorkerThreadTable::Collect(int index)
{
    if (index < 1 || index >= kWorkerSlots)
        return;
    // The thread is taken out and the slot freed under the lock. The join runs outside it, so
    // other table calls are not held up while the worker finishes.
    std::thread thread;
    {
        std::lock_guard lock(mutex_);
        Slot& slot = slots_[index];
        if (slot.state != Slot::kStarted)
            return;
        thread = std::move(slot.thread);
        slot = Slot{};
    }
    if (thread.joinable())
        thread.join();
}

void WorkerThreadTable::Abandon(int index)
{
    if (index < 1 || index >= kWorkerSlots)
        return;
    std::lock_guard lock(mutex_);
    Slot& slot = slots_[index];
    if (slot.state != Slot::kStarted)
        return;
    // The slot keeps its request, which IsFree later checks for done. Owner 0 drops the slot from
    // its former owner's SlotsOf.
    if (slot.thread.joinable())
        slot.thread.detach();
    slot.state = Slot::kAbandoned;
    slot.owner = 0;
}

std::shared_ptr<SyncWorkerRequest> WorkerThreadTable::RequestAt(int index) const
{
    if (index < 1 || index >= kWorkerSlots)
        return nullptr;
    std::lock_guard lock(mutex_);
    // An abandoned slot still returns its block; an unused slot returns null.
    return slots_[index].request;
}

std::vector<int> WorkerThreadTable::SlotsOf(std::uint64_t owner) const
{
    std::vector<int> held;
    std::lock_guard lock(mutex_);
    for (int index = 1; index < kWorkerSlots; ++index) {
        const Slot& slot = slots_[index];
        // Abandoned slots are left out even while their worker runs, because only reserved and
        // started states count here.
        if ((slot.state == Slot::kReserved || slot.state == Slot::kStarted) && slot.owner == owner)
            held.push_back(index);
    }
    return held;
}

int WorkerThreadTable::Used() const
{
    std::lock_guard lock(mutex_);
    int used = 0;
    for (int index = 1; index < kWorkerSlots; ++index)
        used += IsFree(slots_[index]) ? 0 : 1;
    return used;
}

namespace {

void Configure(DeliverySession& session, const AccountTransport& transport)
{
    // Trust anchors are replaced only when the transport lists some. Timeouts are always applied.
    if (!transport.trustAnchors.empty())
        session.SetTrustAnchors(transport.trustAnchors);
    session.SetTimeouts(transport.connectTimeout, transport.receiveTimeout);
}

} // namespace

std::int32_t LoginThread(SyncWorkerRequest& request)
{
    DeliverySession session;
    Configure(session, request.transport);
    request.resultText.clear();
    request.signedIn = false;
    // An unknown dealer ends the attempt before any request is sent. The password is wiped and
    // resultCode becomes kDeliveryNoDealer.
    if (!session.SetDealerHost(request.dealer, true)) {
        WipeSecret(request.password);
        request.resultText = "\"" + request.dealer + "\" is neither a dealer nor the name of a delivery service.";
        return request.resultCode = kDeliveryNoDealer;
    }
    // reqID takes its own copy of the password and wipes it.
    session.reqID(request.user, request.password);
    std::string replyText;
    // The block's cancel event is passed in, so a stop can cut the send short.
    const std::int32_t code = session.SendRequest({}, &replyText, -1, &request.cancel);
    request.resultCode = code;
    session.CloseHandles();

    if (code == kDeliveryXmlReply) {
        WipeSecret(replyText);
        TransactionResult* first = nullptr;
        DeliveryResponseParser* parser = session.GetParser();
        // With no parser or no first result, the XML code is still returned, with signedIn false
        // and resultText empty.
        if (!parser || !parser->ResultAt(0, &first) || !first)
            return kDeliveryXmlReply;
        if (first->MessageType() == kMessageId) {
            request.customerId = first->customerId;
            request.signedIn = true;
            request.resultText = kLoginOk;
            return kDeliveryXmlReply;
        }
        if (first->MessageType() == kMessageFail) {
            request.resultText = DeliveryServerCodeText(first->code, first->reason);
            // An invalid login clears customerId and returns the XML code. Any other server
            // failure returns 0, with its text in resultText.
            if (first->code == kServerInvalidLogin) {
                request.customerId.clear();
                return kDeliveryXmlReply;
            }
            return 0;
        }
        return kDeliveryXmlReply;
    }
    // The attempt's password is not kept for another try.
    WipeSecret(request.password);
    request.resultText = session.GetErrorText();
    // Only an HTML reply keeps its text, in htmlText, and the local copy is wiped on every path.
    if (code == kDeliveryHtmlReply)
        request.htmlText = replyText;
    WipeSecret(replyText);
    return code;
}

std::int32_t AvailabilityCheckThread(SyncWorkerRequest& request)
{
    DeliverySession session;
    Configure(session, request.transport);
    session.SetDealerHost(request.dealer, true);
    session.reqAvailable(request.customerId, request.lastCheckTime);
    const std::int32_t code = session.SendRequest({}, nullptr, -1, &request.cancel);
    if (code != kDeliveryXmlReply)
        return code;

    // The loop stops at the first available message whose product list is not empty. A reply with
    // no such message returns 0 and posts nothing.
    bool available = false;
    if (DeliveryResponseParser* parser = session.GetParser()) {
        for (bool more = parser->FirstResult(kMessageAvailable); more && !available;
             more = parser->NextResult(kMessageAvailable)) {
            TransactionResult* result = nullptr;
            if (parser->CurrentResult(result) && result && result->Products() && result->Products()->size() > 0)
                available = true;
        }
    }
    if (!available)
        return 0;
    // A worker stopped after it found news posts nothing.
    if (request.cancel.IsSet())
        return kDeliveryCancelled;
    // The news travels by id: on arrival the manager may be gone.
    const std::uint64_t managerId = request.managerId;
    const bool toManager = request.newsToManager;
    CurrentAccountPoster().Post([managerId, toManager] {
        // A managerId of 0 looks nothing up. A live manager always gets its flag, but the balloon
        // goes to it only when newsToManager is set; otherwise the main window's notices get it,
        // if they exist.
        AccountManager* manager = managerId ? AccountManager::FindLive(managerId) : nullptr;
        if (manager)
            manager->flags.newMusicAvailable = true;
        if (manager && toManager) {
            manager->OnNewSongsAvailable(kNewSongsText, kNewSongsBalloonSeconds);
        } else if (AccountNotices* main = MainWindowAccountNotices()) {
            main->NewSongsAvailable(kNewSongsText, kNewSongsBalloonSeconds);
        }
    });
    return 1;
}

} // namespace library
