// The Sheet Music Manager's account side without its window: the sign-in
// values, flags, events, folders and options the workflows read and write,
// and the sign-in, new-music check, list and logout workflows. The window
// owns one and drives it; mtdtool store runs it headless.
#pragma once

#include "common/settings.h"
#include "common/sync_event.h"
#include "library/account_interfaces.h"
#include "library/delivery_session.h"
#include "library/music_manager_model.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace library {

// Options of the profile's options section.
inline constexpr const char* kOptionSyncAll = common::option_names::kSyncAll;
inline constexpr const char* kOptionCloseOnLoad = common::option_names::kCloseOnLoad;

// Results of RunLoginRequest besides the transport's codes.
inline constexpr std::int32_t kLoginNotStarted = 0;    // no dealer or user, or no free worker slot
inline constexpr std::int32_t kLoginStartFailed = -1;
inline constexpr std::int32_t kLoginStillRunning = 259; // the wait ended before the worker

// The service's error code for a wrong user name or password.
inline constexpr std::int32_t kServerInvalidLogin = 3;

// The worker table: eight slots, slot 0 never used.
inline constexpr int kWorkerSlots = 8;
// How long a stop waits for each running worker.
inline constexpr std::chrono::milliseconds kWorkerStopWait{2000};
// Products per song-information and transposition request.
inline constexpr int kListBatchSize = 50;
// How long the new-music balloon stays, in seconds.
inline constexpr int kNewSongsBalloonSeconds = 10;

// Texts of the workflows.
inline constexpr const char* kStatusValidatingLogin = "Validating login";
inline constexpr const char* kStatusLoginSucceeded = "Login succeeded";
inline constexpr const char* kStatusFetchingList = "Fetching music list...";
inline constexpr const char* kStatusRequestingList = "Requesting your list of music";
inline constexpr const char* kStatusRequestingInfo = "Requesting music information for %d songs";
inline constexpr const char* kStatusSongInfoBatch = "Requesting song information: %d of %d";
inline constexpr const char* kStatusTranspositionBatch = "Requesting available transpositions: %d of %d";
inline constexpr const char* kServerErrorFormat = "Error from Server %d %s";
inline constexpr const char* kLoginOk = "Login OK";
inline constexpr const char* kTextConnecting = "Connecting to Velmora...";
inline constexpr const char* kTextClickLogin = "Click the Login button on the right to see your sheet music.";
inline constexpr const char* kTextNoUnprinted = "No unprinted sheet music found.";
inline constexpr const char* kButtonLogin = "Login...";
inline constexpr const char* kButtonLogout = "Logout";

// The flags of the manager (all clear at first).
struct AccountFlags {
    bool firstFillingPosted = false;
    bool signedIn = false;
    bool wasSignedIn = false;       // a sign-in succeeded in this manager
    bool filled = false;            // the first filling has run
    bool signingIn = false;
    bool connectRequested = false;
    bool abortRequested = false;
    bool connecting = false;
    bool checkStarted = false;      // the new-music check was tried
    bool newMusicAvailable = false;
};

// Transport settings for every session of the manager: trust anchors of a
// test authority (never from the environment or a setting) and time-outs.
struct AccountTransport {
    std::string trustAnchors;
    std::chrono::milliseconds connectTimeout = DeliverySession::kDefaultTimeout;
    std::chrono::milliseconds receiveTimeout = DeliverySession::kDefaultTimeout;
};

class AccountManager {
public:
    // Null interfaces stand for the defaults (nothing shown, nothing pumped).
    AccountManager(AccountPrompts* prompts = nullptr, AccountNotices* notices = nullptr, AccountPump* pump = nullptr);
    // Sets the abort event and stops the workers (bounded; never kills one).
    ~AccountManager();
    AccountManager(const AccountManager&) = delete;
    AccountManager& operator=(const AccountManager&) = delete;

    // The manager that has this id, while it exists. User-interface thread.
    static AccountManager* FindLive(std::uint64_t id);
    std::uint64_t Id() const { return id_; }

    MusicManagerModel& Model() { return model_; }
    AccountPrompts& Prompts() { return *prompts_; }
    AccountNotices& Notices() { return *notices_; }
    AccountPump& Pump() { return *pump_; }
    DeliverySession& Session() { return session_; }
    const AccountTransport& Transport() const { return transport_; }
    void SetTransport(AccountTransport transport);
    // Applies the manager's transport settings to a session.
    void ConfigureSession(DeliverySession& session) const;

    AccountFlags flags;

    // Sign-in values (8-bit texts). The customer id is the model's.
    const std::string& User() const { return user_; }
    void SetUser(std::string user) { user_ = std::move(user); }
    const std::string& Password() const { return password_; }
    void SetPassword(std::string password);  // the old one is wiped
    void WipePassword();
    const std::string& CustomerId() const { return model_.CustomerId(); }
    void SetCustomerId(std::string customerId) { model_.SetCustomerId(std::move(customerId)); }
    const std::string& Dealer() const { return dealer_; }
    void SetDealer(std::string dealer) { dealer_ = std::move(dealer); }
    // The result text and HTML reply of the last sign-in.
    const std::string& ResultText() const { return resultText_; }
    const std::string& HtmlReply() const { return htmlReply_; }
    // The `tsf` the new-music check sends.
    const std::string& LastCheckTime() const { return lastCheckTime_; }
    void SetLastCheckTime(std::string time) { lastCheckTime_ = std::move(time); }

    // Options, 0 or 1 in the profile. "SyncAll" is the model's.
    bool SyncAll() const { return model_.SyncAll(); }
    void SetSyncAll(bool on) { model_.SetSyncAll(on); }
    bool CloseOnLoad() const { return closeOnLoad_; }
    void SetCloseOnLoad(bool on) { closeOnLoad_ = on; }
    void ReadOptions();   // from the options profile section (defaults 0 and 1)
    void WriteOptions() const;

    // Folders: the music list's (data) folder and the save folder (empty
    // until first needed; `GetSaveFolder` finds or makes it).
    const std::filesystem::path& MusicListFolder() const { return musicListFolder_; }
    void SetMusicListFolder(std::filesystem::path folder) { musicListFolder_ = std::move(folder); }
    const std::filesystem::path& SaveFolder() const { return saveFolder_; }
    void SetSaveFolder(std::filesystem::path folder) { saveFolder_ = std::move(folder); }
    std::filesystem::path GetSaveFolder();
    // Finds (making it when missing) the data folder that holds the music
    // list; false when none can be had.
    bool LocateMusicListFolder();
    // The music list's file (empty until located): a sync takes in what
    // other processes saved there and saves its records there as it ends.
    const std::filesystem::path& LibraryListPath() const { return libraryList_; }
    // How long a sync waits for another sync into the same folder to end;
    // none: until the wait is cancelled.
    const std::optional<std::chrono::milliseconds>& FolderWaitLimit() const { return folderWaitLimit_; }
    void SetFolderWaitLimit(std::optional<std::chrono::milliseconds> limit) { folderWaitLimit_ = limit; }

    // Tabs: My Sheet Music is 0; the others -1 until the tabs exist.
    int samplesTab = -1;
    int syncTab = -1;
    int printTab = -1;
    int currentTab = -1;

    // The window's texts the workflows set.
    std::string loginButtonText = kButtonLogin;
    std::string syncEmptyText;
    std::string printEmptyText;
    bool loginButtonEnabled = true;

    // The abort event (the model's) and the Esc flag.
    common::SyncEvent& AbortEvent() { return model_.AbortEvent(); }
    void SetAbort(bool set);
    void ResetAbort();
    bool IsAbortSet();
    // Esc: while busy, asks the running loop to stop.
    void RequestAbort();

    // The sign-in loop: true when signed in.
    bool Login();
    // One sign-in on a worker behind the wait dialog (see the k-codes above).
    std::int32_t RunLoginRequest();
    // The code of the last RunLoginRequest (kLoginNotStarted before any).
    std::int32_t LastLoginResult() const { return lastLoginResult_; }
    // Starts the new-music check once per manager. `toManager`: its news goes
    // to this manager, else to the main window. False when nothing started.
    bool StartAvailabilityCheck(bool toManager);
    // Stops this manager's workers: with force each is cancelled and waited
    // for (bounded) and a worker that still runs is left to end on its own,
    // touching nothing of the manager. The number still running.
    int StopWorkerThreads(bool force);
    // Headless: waits up to `timeout` for this manager's workers to end;
    // true when none runs.
    bool WaitForWorkers(std::chrono::milliseconds timeout);
    // Message 3024: 1 when it ran.
    int OnConnectAndList();
    // The Login/Logout button.
    void OnLoginLogout();
    // The account's lists: 1 on success, 0 on failure.
    int RequestMusicList();
    // Sends the session's request on a thread of its own while the pump
    // keeps the window alive; the transport's result.
    std::int32_t SendWhilePumping(DeliverySession& session, std::string* replyText = nullptr,
                                  int fileDescriptor = -1, common::SyncEvent* cancel = nullptr);
    // The new-music check's news, arrived on the user-interface thread.
    void OnNewSongsAvailable(const std::string& text, int seconds);

    // The message of a failed transport code as the sign-in and the lists
    // show it ("" for a cancel); `errorText` stands for codes without one.
    static std::string TransportFailureText(std::int32_t code, const std::string& errorText);

private:
    void ShowIdleStatus();
    void SetStatus(const std::string& text);
    void ClearAccountLists();

    std::uint64_t id_;
    MusicManagerModel model_;
    AccountPrompts defaultPrompts_;
    AccountNotices defaultNotices_;
    AccountPump defaultPump_;
    AccountPrompts* prompts_;
    AccountNotices* notices_;
    AccountPump* pump_;
    DeliverySession session_;
    AccountTransport transport_;

    std::string user_;
    std::string password_;
    std::string dealer_;
    std::string resultText_;
    std::string htmlReply_;
    std::string lastCheckTime_;
    std::int32_t lastLoginResult_ = kLoginNotStarted;
    bool closeOnLoad_ = true;
    std::filesystem::path musicListFolder_;
    std::filesystem::path libraryList_;
    std::filesystem::path saveFolder_;
    std::optional<std::chrono::milliseconds> folderWaitLimit_;
};

} // namespace library
