// The account's sign-in loop, new-music check, list requests and logout.
#include "library/account_manager.h"

#include "common/data_folders.h"
#include "common/file_routines.h"
#include "common/prompt.h"
#include "common/settings.h"
#include "common/text_routines.h"
#include "library/account_workers.h"
#include "library/saved_sign_in.h"
#include "library/secret_text.h"
#include "platform/resources.h"

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace library {

namespace fs = std::filesystem;

namespace {

// Transport results are compared with this code to show the offline message, both in
// TransportFailureText and in Login.
constexpr std::int32_t kOfflineCode = 2;

// How often a pumped wait looks at what it waits for.
constexpr std::chrono::milliseconds kPumpInterval{20};

// Guards the registry of live managers below: the constructor adds to it, the destructor removes
// from it, and FindLive looks up under it.
std::mutex liveMutex;
// Allocated once and never freed, so a lookup made while the process ends still finds a map.
std::map<std::uint64_t, AccountManager*>& LiveManagers()
{
    static auto* live = new std::map<std::uint64_t, AccountManager*>;
    return *live;
}
// Ids start at 1 and each manager takes the next, so an id held for a destroyed manager never
// finds a newer one.
std::atomic<std::uint64_t> nextManagerId{1};

// "%d" and "%s" filled without printf: the reason is the service's text.
std::string FillCodeAndText(std::string_view format, long long code, std::string_view text)
{
    // With format "Error %d: %s", code 12 and text "50% off", the result is "Error 12: 50% off".
    // The text's own "%" is copied and never read as a directive, and a "%" followed by anything
    // else is copied too.
    std::string filled;
    for (std::size_t at = 0; at < format.size();) {
        if (format.compare(at, 2, "%d") == 0) {
            filled += std::to_string(code);
            at += 2;
        } else if (format.compare(at, 2, "%s") == 0) {
            filled.append(text);
            at += 2;
        } else {
            filled += format[at++];
        }
    }
    return filled;
}

std::string FillTwoNumbers(const char* format, int first, int second)
{
    // snprintf cuts a result longer than 127 bytes short.
    char text[128];
    std::snprintf(text, sizeof text, format, first, second);
    return text;
}

bool HasCurrentTab(int tab, int current)
{
    // A negative tab never counts as current, even when `current` equals it.
    return tab >= 0 && tab == current;
}

} // namespace

// A null prompts, notices or pump is replaced by the manager's own default, so these members are
// never null afterwards. The saved sign-in supplies user, customer id, password and dealer. The
// manager enters the live registry last, once it is fully set up.
AccountManager::AccountManager(AccountPrompts* prompts, AccountNotices* notices, AccountPump* pump)
    : id_(nextManagerId++),
      model_(notices),
      prompts_(prompts ? prompts : &defaultPrompts_),
      notices_(notices ? notices : &defaultNotices_),
      pump_(pump ? pump : &defaultPump_)
{
    // model_ was built with `notices` as given, which may be null; this call hands it the non-null
    // one.
    model_.SetHost(notices_);
    ReadOptions();
    SavedSignIn saved = ReadSavedSignIn();
    user_ = saved.user;
    SetCustomerId(saved.customerId);
    password_ = saved.password;
    dealer_ = saved.dealer;
    std::lock_guard lock(liveMutex);
    LiveManagers()[id_] = this;
}

// The manager leaves the registry first, so a worker looking up this id finds nothing while the
// steps below run. Then abort is signalled, every worker of this manager is cancelled and
// collected or abandoned, and the secrets are wiped.
AccountManager::~AccountManager()
{
    {
        std::lock_guard lock(liveMutex);
        LiveManagers().erase(id_);
    }
    SetAbort(true);
    StopWorkerThreads(true);
    WipePassword();
    WipeSecret(htmlReply_);
}

// Returns null once the manager's destructor has begun.
AccountManager* AccountManager::FindLive(std::uint64_t id)
{
    std::lock_guard lock(liveMutex);
    auto found = LiveManagers().find(id);
    return found == LiveManagers().end() ? nullptr : found->second;
}

void AccountManager::SetTransport(AccountTransport transport)
{
    // The session in use takes the new settings at once.
    transport_ = std::move(transport);
    ConfigureSession(session_);
}

void AccountManager::ConfigureSession(DeliverySession& session) const
{
    // Empty trust anchors leave the session's own in place, while the timeouts are always set.
    if (!transport_.trustAnchors.empty())
        session.SetTrustAnchors(transport_.trustAnchors);
    session.SetTimeouts(transport_.connectTimeout, transport_.receiveTimeout);
}

void AccountManager::SetPassword(std::string password)
{
    // The old password is wiped before the new one replaces it.
    WipeSecret(password_);
    password_ = std::move(password);
}

void AccountManager::WipePassword()
{
    WipeSecret(password_);
}

void AccountManager::ReadOptions()
{
    const common::OptionSettings options;
    SetSyncAll(options.SyncAll());
    closeOnLoad_ = options.CloseOnLoad();
}

void AccountManager::WriteOptions() const
{
    const common::OptionSettings options;
    options.SetSyncAll(SyncAll());
    options.SetCloseOnLoad(closeOnLoad_);
}

fs::path AccountManager::GetSaveFolder()
{
    // A folder found once is kept for the life of the manager. An empty result is not cached, so
    // the next call searches again.
    if (!saveFolder_.empty())
        return saveFolder_;
    if (std::optional<std::string> stored = common::ViewerSettings().Folder(common::MusicFolder::kOwn)) {
        std::string faves = *stored;
        // Trailing separators are removed, but one character always stays, so "/" is kept as is
        // and "/data/Music//" becomes "/data/Music".
        while (faves.size() > 1 && (faves.back() == '/' || faves.back() == '\\'))
            faves.pop_back();
        if (!faves.empty() && common::IsFolderWritable(faves)) {
            saveFolder_ = faves;
            return saveFolder_;
        }
    }
    // Without a usable stored folder, the documents folder's music subfolder is used. It is
    // created when missing and, when writable, stored as the own folder for later calls.
    fs::path documents;
    if (!common::QuerySpecialFolderPath(common::kCsidlPersonal, documents) || documents.empty())
        return saveFolder_;
    const fs::path folder = documents / kMusicSubfolder;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (common::DirectoryExists(folder) && common::IsFolderWritable(folder)) {
        common::ViewerSettings().SetFolder(common::MusicFolder::kOwn, folder.string());
        saveFolder_ = folder;
    }
    return saveFolder_;
}

bool AccountManager::LocateMusicListFolder()
{
    fs::path list;
    // Both members change only when the list's path is known.
    if (!GetLibraryListPath(list))
        return false;
    musicListFolder_ = list.parent_path();
    libraryList_ = list;
    return true;
}

void AccountManager::RequestAbort()
{
    // An abort while nothing is busy is dropped, so it cannot cancel the next request before that
    // request starts.
    if (!model_.IsBusy())
        return;
    AbortEvent().Set();
    flags.abortRequested = true;
}

void AccountManager::SetAbort(bool set)
{
    // Only the event changes here; unlike ResetAbort and RequestAbort, abortRequested is left as
    // it is.
    if (set)
        AbortEvent().Set();
    else
        AbortEvent().Reset();
}

void AccountManager::ResetAbort()
{
    AbortEvent().Reset();
    flags.abortRequested = false;
}

bool AccountManager::IsAbortSet()
{
    return AbortEvent().IsSet();
}

void AccountManager::ShowIdleStatus()
{
    notices_->ShowIdleStatus();
}

void AccountManager::SetStatus(const std::string& text)
{
    notices_->SetStatusText(text);
}

std::string AccountManager::TransportFailureText(std::int32_t code, const std::string& errorText)
{
    switch (code) {
    // A cancelled request gives empty text, which callers take as nothing to show.
    case kDeliveryCancelled: return {};
    // The transport's own account names the address tried and what failed.
    case kDeliveryCannotConnect:
        return errorText.empty() ? platform::ResourceText(platform::kIdsCannotConnectSyncServer)
                                 : platform::ResourceText(platform::kIdsCannotConnectSyncServer) + "\n\n" + errorText;
    case kOfflineCode: return platform::ResourceText(platform::kIdsCannotConnectOffline);
    case kDeliveryHtmlReply:
    case kDeliveryUnrecognised: return platform::ResourceText(platform::kIdsInvalidServerResponse);
    case kDeliveryTimedOut:
        return errorText.empty() ? platform::ResourceText(platform::kIdsSyncServerTimedOut)
                                 : platform::ResourceText(platform::kIdsSyncServerTimedOut) + "\n\n" + errorText;
    case kDeliveryParseFailed: return platform::ResourceText(platform::kIdsInvalidServerData);
    // Any other code returns the transport's text as is, empty text included.
    default: return errorText;
    }
}

// The request runs on its own thread while this thread pumps messages every kPumpInterval. The
// pumped messages therefore run while the session is in use on the other thread.
std::int32_t AccountManager::SendWhilePumping(DeliverySession& session, std::string* replyText, int fileDescriptor,
                                              common::SyncEvent* cancel)
{
    auto finished = std::make_shared<common::SyncEvent>(true, false);
    std::int32_t code = kDeliveryNoRequest;
    std::thread exchange;
    try {
        // The lambda captures by reference, `code` included. The join below makes the worker's
        // write to `code` visible before it is read.
        exchange = std::thread([&] {
            code = session.SendRequest({}, replyText, fileDescriptor, cancel);
            finished->Set();
        });
    } catch (const std::system_error&) {
        // No thread to spare: the exchange runs here, unpumped.
        return session.SendRequest({}, replyText, fileDescriptor, cancel);
    }
    while (!finished->Wait(kPumpInterval))
        pump_->PumpMessages();
    exchange.join();
    return code;
}

// Asks for the sign-in until it succeeds, the user cancels, the server cannot be reached, or a
// connect request has had its one try.
bool AccountManager::Login()
{
    flags.signedIn = false;
    session_.CloseHandles();
    flags.signingIn = true;
    std::set<std::string> dealers;
    // Dealers are compared in upper case, so "abc" and "ABC" count as one and give no choice.
    for (const CFileStoreInfo* record : model_.Library())
        if (!record->Dealer.empty())
            dealers.insert(common::ToUpperString(record->Dealer));
    const bool dealerChoice = dealers.size() > 1;
    ResetAbort();

    // Being signed in is not enough: user, password and customer id must all be present for the
    // loop to end.
    while (!(flags.signedIn && !password_.empty() && !user_.empty() && !CustomerId().empty())) {
        SignInValues values;
        values.user = user_;
        values.password = password_;
        values.dealer = dealer_;
        values.dealerChoice = dealerChoice;
        // Cancel wipes both copies of the password and ends with false.
        if (!prompts_->RunSignInDialog(values)) {
            WipeSecret(values.password);
            WipePassword();
            flags.signingIn = false;
            return false;
        }
        user_ = values.user;
        SetPassword(std::move(values.password));
        // The moved-from string is wiped too, covering whatever the move may have left in it.
        WipeSecret(values.password);
        dealer_ = values.dealer;

        session_.SetDealerHost(dealer_, true);
        SetStatus(kStatusValidatingLogin);
        model_.SetBusy(true);
        const std::int32_t code = RunLoginRequest();
        model_.SetBusy(false);

        // A connect request gets exactly one try, whatever its result, and no message box.
        if (flags.connectRequested) {
            flags.signingIn = false;
            ShowIdleStatus();
            WipePassword();
            return flags.signedIn;
        }
        // A cancelled request ends the loop with no message and no further prompt.
        if (code == kDeliveryCancelled)
            break;
        switch (code) {
        case kOfflineCode:
            prompts_->MessageBox(
                platform::ResourceText(platform::kIdsCannotConnectOffline), common::kMbOk | common::kMbIconError);
            break;
        case kDeliveryHtmlReply:
            prompts_->ShowHtmlReply(htmlReply_);
            WipeSecret(htmlReply_);
            break;
        case kDeliveryUnrecognised:
        case kDeliveryTimedOut:
        case kDeliveryCannotConnect:
        case kDeliveryParseFailed:
            prompts_->MessageBox(TransportFailureText(code, resultText_), common::kMbOk);
            break;
        // An XML reply that did not sign in carries the service's reason in resultText_.
        case kDeliveryXmlReply:
            if (!flags.signedIn)
                prompts_->MessageBox(resultText_, common::kMbOk);
            break;
        default:
            prompts_->MessageBox(resultText_, common::kMbOk);
            break;
        }
        if (flags.signedIn)
            SetStatus(kStatusLoginSucceeded);
        else
            ShowIdleStatus();
        notices_->UpdateWindow();
        // Asking again helps after a refused sign-in, not when the server
        // could not be reached: the user tries again when ready.
        if (!flags.signedIn &&
            (code == kDeliveryCannotConnect || code == kDeliveryTimedOut || code == kOfflineCode))
            break;
    }
    flags.signingIn = false;
    // The password served its one exchange; it is not kept.
    WipePassword();
    return flags.signedIn;
}

// Without a dealer or a user, no worker is started.
std::int32_t AccountManager::RunLoginRequest()
{
    if (dealer_.empty() || user_.empty())
        return lastLoginResult_ = kLoginNotStarted;
    auto request = std::make_shared<SyncWorkerRequest>();
    request->dealer = dealer_;
    request->user = user_;
    request->password = password_;
    request->customerId = CustomerId();
    request->transport = transport_;
    request->managerId = id_;

    // A weak pointer, so the wait dialog's Cancel does not keep the request alive and does nothing
    // once the request is gone.
    std::weak_ptr<SyncWorkerRequest> cancelTarget = request;
    prompts_->ShowSignInWait([cancelTarget] {
        if (auto target = cancelTarget.lock())
            target->cancel.Set();
    });

    WorkerThreadTable& table = WorkerThreadTable::Process();
    const int slot = table.Reserve(id_);
    // Slot 0 means the table had no slot for this manager.
    if (slot == 0) {
        prompts_->CloseSignInWait();
        return lastLoginResult_ = kLoginNotStarted;
    }
    if (!table.Start(slot, request, LoginThread)) {
        prompts_->CloseSignInWait();
        return lastLoginResult_ = kLoginStartFailed;
    }

    bool ended = false;
    for (;;) {
        // The loop polls every kPumpInterval. An abort (RequestAbort, SetAbort) leaves the wait
        // with kLoginStillRunning while the worker goes on.
        if (request->done.Wait(kPumpInterval)) {
            ended = true;
            break;
        }
        if (IsAbortSet())
            break;
        pump_->PumpMessages();
    }
    std::int32_t exitCode = kLoginStillRunning;
    if (ended) {
        // The worker's copies win, as it may have changed the dealer, user, password or customer
        // id.
        dealer_ = request->dealer;
        user_ = request->user;
        SetPassword(request->password);
        SetCustomerId(request->customerId);
        resultText_ = request->resultText;
        flags.signedIn = request->signedIn;
        if (flags.signedIn)
            flags.wasSignedIn = true;
        WipeSecret(htmlReply_);
        htmlReply_ = request->htmlText;
        exitCode = request->exitCode;
        table.Collect(slot);
    }
    // Otherwise the worker runs on in its slot, with its own block.
    prompts_->CloseSignInWait();
    // A Cancel press turns any result, even a finished one, into kDeliveryCancelled.
    if (request->cancel.IsSet())
        exitCode = kDeliveryCancelled;
    return lastLoginResult_ = exitCode;
}

bool AccountManager::StartAvailabilityCheck(bool toManager)
{
    // The flag is set before the dealer check, so a manager tries at most once, even when the
    // first call lacks a dealer or customer id.
    if (flags.checkStarted)
        return false;
    flags.checkStarted = true;
    if (dealer_.empty() || CustomerId().empty())
        return false;
    auto request = std::make_shared<SyncWorkerRequest>();
    request->dealer = dealer_;
    request->customerId = CustomerId();
    request->managerId = id_;
    request->newsToManager = toManager;
    request->transport = transport_;
    // A time stored for this customer and dealer replaces the one in memory.
    if (auto stored = ReadDealerTsf(CustomerId(), dealer_))
        lastCheckTime_ = *stored;
    request->lastCheckTime = lastCheckTime_;

    WorkerThreadTable& table = WorkerThreadTable::Process();
    const int slot = table.Reserve(id_);
    if (slot == 0)
        return false;
    return table.Start(slot, std::move(request), AvailabilityCheckThread);
}

int AccountManager::StopWorkerThreads(bool force)
{
    WorkerThreadTable& table = WorkerThreadTable::Process();
    int running = 0;
    // For each slot of this manager: a slot without a request is released, a finished one is
    // collected, and a running one is counted. With `force`, a running one is cancelled and given
    // kWorkerStopWait, and one still running after that is abandoned and counted. The count
    // returned is what is left running.
    for (int slot : table.SlotsOf(id_)) {
        auto request = table.RequestAt(slot);
        if (!request) {
            table.Release(slot);
            continue;
        }
        if (request->done.IsSet()) {
            table.Collect(slot);
            continue;
        }
        if (!force) {
            ++running;
            continue;
        }
        request->cancel.Set();
        if (request->done.Wait(kWorkerStopWait)) {
            table.Collect(slot);
        } else {
            table.Abandon(slot);
            ++running;
        }
    }
    return running;
}

bool AccountManager::WaitForWorkers(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    WorkerThreadTable& table = WorkerThreadTable::Process();
    bool all = true;
    for (int slot : table.SlotsOf(id_)) {
        auto request = table.RequestAt(slot);
        if (!request)
            continue;
        // One deadline covers all slots: with 1000 ms and a first worker taking 700, the next gets
        // about 300. A spent deadline gives a zero wait, which only checks done. Slots without a
        // request are skipped, not released.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (request->done.Wait(std::max(left, std::chrono::milliseconds(0))))
            table.Collect(slot);
        else
            all = false;
    }
    return all;
}

int AccountManager::OnConnectAndList()
{
    // Before the lists are first filled, the request is only recorded in connectRequested.
    if (!flags.firstFillingPosted || !flags.filled) {
        flags.connectRequested = true;
        return 0;
    }
    // Nothing is done when nothing was requested or a connect is already running.
    if (!flags.connectRequested || flags.connecting)
        return 0;
    // With the print tab showing, the connect runs there; otherwise the sync tab is selected
    // first.
    if (HasCurrentTab(printTab, currentTab)) {
        printEmptyText = kTextConnecting;
        flags.connecting = true;
        notices_->UpdateWindow();
        OnLoginLogout();
        // connectRequested stays set during OnLoginLogout. That makes it sign in rather than log
        // out, and Login then tries only once.
        flags.connectRequested = false;
        flags.connecting = false;
        return 1;
    }
    syncEmptyText = kTextConnecting;
    flags.connecting = true;
    if (syncTab >= 0 && currentTab != syncTab) {
        currentTab = syncTab;
        notices_->SelectTab(syncTab);
    }
    notices_->UpdateWindow();
    OnLoginLogout();
    flags.connectRequested = false;
    flags.connecting = false;
    return 1;
}

void AccountManager::ClearAccountLists()
{
    // Songs are detached from their transpositions before the sets are cleared.
    model_.Songs().DetachTranspositions();
    model_.TranspositionSets().Clear();
    model_.PrintList().Clear();
    model_.Songs().Clear();
    model_.FillSyncList(false);
    model_.FillPrintList(false);
}

void AccountManager::OnLoginLogout()
{
    // When signed in and this is not a connect request, the button logs out: handles close and the
    // lists are cleared.
    if (flags.signedIn && !flags.connectRequested) {
        loginButtonText = kButtonLogin;
        session_.CloseHandles();
        flags.signedIn = false;
        ClearAccountLists();
        ShowIdleStatus();
        syncEmptyText = kTextClickLogin;
        printEmptyText = kTextClickLogin;
        notices_->AccountListsChanged();
        return;
    }

    loginButtonEnabled = false;
    syncEmptyText = kTextConnecting;
    notices_->AccountListsChanged();
    notices_->UpdateWindow();
    // A connect request while signed in keeps the current sign-in; otherwise Login asks.
    if (!(flags.connectRequested && flags.signedIn) && !Login()) {
        loginButtonEnabled = true;
        syncEmptyText = kTextClickLogin;
        printEmptyText = kTextClickLogin;
    }
    if (flags.signedIn) {
        loginButtonEnabled = true;
        SetStatus(kStatusFetchingList);
        notices_->UpdateWindow();
        RequestMusicList();
        if (model_.Songs().Count() == 0)
            syncEmptyText = platform::ResourceText(platform::kIdsNoMusicForAccount);
        if (model_.PrintList().Count() == 0)
            printEmptyText = kTextNoUnprinted;
        // signedIn is checked again because RequestMusicList clears it when its first request
        // fails.
        if (flags.signedIn) {
            loginButtonText = kButtonLogout;
            // User, customer id and dealer are stored; the password is not passed.
            library::StoreSavedSignIn(user_, CustomerId(), dealer_);
            const int firstLogin = common::OptionSettings().FirstLogin(0);
            // The balloon follows only a connect request, when the FirstLogin option reads 1 or 2.
            // Its text depends on whether any sync row exists.
            if (flags.connectRequested && (firstLogin == 1 || firstLogin == 2)) {
                notices_->ShowSignInBalloon(platform::ResourceText(platform::kIdsSignInBalloonTitle),
                    platform::ResourceText(model_.SyncRows().empty() ? platform::kIdsSignInBalloonWithoutMusic
                                                                     : platform::kIdsSignInBalloonWithMusic));
            }
        } else {
            syncEmptyText = kTextClickLogin;
            printEmptyText = kTextClickLogin;
        }
    }
    notices_->AccountListsChanged();
}

// Runs three stages, each through SendWhilePumping: the available list, the song data in batches,
// then the transpositions in batches. Returns 1 when all succeed, else 0 with the failure shown.
int AccountManager::RequestMusicList()
{
    model_.SetBusy(true);
    session_.SetDealerHost(dealer_, true);
    ConfigureSession(session_);
    ResetAbort();
    SetStatus(kStatusRequestingList);
    notices_->UpdateWindow();

    // One `fail` record's message; false when the user chose Cancel.
    auto showFail = [this](const TransactionResult& result) {
        const std::string text = FillCodeAndText(kServerErrorFormat, result.code, result.reason);
        return prompts_->MessageBox(text, common::kMbOkCancel) != common::kIdCancel;
    };

    // Available list: the product numbers, each once, in reply order.
    std::vector<std::string> songNumbers;
    // Keeps first occurrences in reply order, so "A","B","A" gives "A","B".
    std::set<std::string> seen;
    session_.reqAvailable(CustomerId());
    std::int32_t code = SendWhilePumping(session_, nullptr, -1, nullptr);
    if (code == kDeliveryXmlReply) {
        DeliveryResponseParser* parser = session_.GetParser();
        for (bool more = parser && parser->FirstResult(); more; more = parser->NextResult()) {
            TransactionResult* result = nullptr;
            if (!parser->CurrentResult(result) || !result)
                continue;
            if (result->MessageType() == kMessageAvailable) {
                // The reply's time becomes lastCheckTime_, which StartAvailabilityCheck sends when
                // no stored time replaces it.
                lastCheckTime_ = result->tsn;
                if (const ProductEntryList* products = result->Products()) {
                    for (std::size_t i = 0; i < products->size(); ++i) {
                        const ProductEntry& product = (*products)[i];
                        // Only products with code 0 are listed.
                        if (product.code == 0 && seen.insert(product.productNumber).second)
                            songNumbers.push_back(product.productNumber);
                    }
                }
            } else if (result->MessageType() == kMessageFail && !showFail(*result)) {
                // Cancel stops reading this reply's records, but the stages below still run
                // because code remains an XML reply.
                break;
            }
        }
    } else {
        // Any other result ends the sign-in. The stages below are skipped, and the failure is
        // shown at the end.
        flags.signedIn = false;
        session_.CloseHandles();
    }

    if (code == kDeliveryXmlReply) {
        const int total = static_cast<int>(songNumbers.size());
        SetStatus(FillTwoNumbers(kStatusRequestingInfo, total, 0));
        // A failed batch ends the requests: later batches must not make it
        // look like a success.
        for (int first = 0; first < total && code == kDeliveryXmlReply; first += kListBatchSize) {
            const int count = std::min(kListBatchSize, total - first);
            SetStatus(FillTwoNumbers(kStatusSongInfoBatch, first + count, total));
            // Dividing by total + 1 keeps the bar under 100 until it is hidden: with 99 songs the
            // last batch shows 9900 / 100 = 99.
            notices_->SetProgress((first + count) * 100 / (total + 1));
            notices_->UpdateWindow();
            session_.reqSongData(CustomerId(), songNumbers, first, kListBatchSize);
            code = SendWhilePumping(session_, nullptr, -1, nullptr);
            if (code != kDeliveryXmlReply)
                break;
            DeliveryResponseParser* parser = session_.GetParser();
            for (bool more = parser && parser->FirstResult(); more; more = parser->NextResult()) {
                TransactionResult* result = nullptr;
                if (!parser->CurrentResult(result) || !result)
                    continue;
                if (result->MessageType() == kMessageSongData) {
                    // Each song is copied into the print list before it is moved into Songs; in
                    // the other order the copy would read a moved-from entry.
                    for (auto& song : result->TakeSongs()) {
                        model_.PrintList().Append(song_entry::CopyFrom(*song));
                        model_.Songs().Insert(std::move(song));
                    }
                } else if (result->MessageType() == kMessageFail && !showFail(*result)) {
                    break;
                }
            }
        }
        notices_->SetProgress(-1);
        model_.UpdateSyncStates(SyncAll());
        // The lists are filled with false now and with true once the transpositions are attached.
        model_.FillSyncList(false);
        model_.FillPrintList(false);
    }

    // This runs whatever happened above, so sets from an earlier list are never left attached.
    model_.Songs().DetachTranspositions();
    model_.TranspositionSets().Clear();

    if (code == kDeliveryXmlReply) {
        std::vector<std::string> baseNumbers;
        std::set<std::string> seenBase;
        for (const std::string& number : songNumbers) {
            // Product numbers that normalize to the same base are asked for once.
            std::string base = common::NormalizeProductId(number.c_str());
            if (seenBase.insert(base).second)
                baseNumbers.push_back(std::move(base));
        }
        const int total = static_cast<int>(baseNumbers.size());
        for (int first = 0; first < total; first += kListBatchSize) {
            const int count = std::min(kListBatchSize, total - first);
            SetStatus(FillTwoNumbers(kStatusTranspositionBatch, first + count, total));
            notices_->SetProgress((first + count) * 100 / (total + 1));
            notices_->UpdateWindow();
            session_.reqTrans(baseNumbers, first, kListBatchSize);
            code = SendWhilePumping(session_, nullptr, -1, nullptr);
            if (code != kDeliveryXmlReply)
                break;
            DeliveryResponseParser* parser = session_.GetParser();
            // Only transposition records are read from these replies.
            for (bool more = parser && parser->FirstResult(kMessageTrans); more;
                 more = parser->NextResult(kMessageTrans)) {
                TransactionResult* result = nullptr;
                if (!parser->CurrentResult(result) || !result)
                    continue;
                for (auto& entry : result->TakeTranspositions())
                    model_.TranspositionSets().Add(entry); // a refused entry goes with its pointer
            }
        }
    }
    notices_->SetProgress(-1);

    // On a failure at any stage, busy ends, a message shows unless the request was cancelled, and
    // the lists are announced as changed.
    if (code != kDeliveryXmlReply) {
        model_.SetBusy(false);
        ShowIdleStatus();
        session_.CloseHandles();
        const std::string text = TransportFailureText(code, session_.GetErrorText());
        if (!text.empty())
            prompts_->MessageBox(text, common::kMbOk);
        notices_->AccountListsChanged();
        return 0;
    }

    // Each set is attached to both the songs and the print list.
    for (int index = 0; index < model_.TranspositionSets().Count(); ++index) {
        const auto& set = model_.TranspositionSets().At(index);
        model_.Songs().AttachTranspositions(set);
        model_.PrintList().AttachTranspositions(*set);
    }
    model_.UpdateSyncStates(SyncAll());
    model_.FillSyncList(true);
    model_.FillPrintList(true);
    session_.CloseHandles();
    model_.SetBusy(false);
    ShowIdleStatus();
    notices_->AccountListsChanged();
    return 1;
}

void AccountManager::OnNewSongsAvailable(const std::string& text, int seconds)
{
    // Nothing shows for empty text, or while the sync tab is current.
    if (text.empty() || HasCurrentTab(syncTab, currentTab))
        return;
    notices_->NewSongsAvailable(text, seconds);
}

} // namespace library
