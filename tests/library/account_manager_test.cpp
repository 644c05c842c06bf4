// The account manager's sign-in loop, new-music check, list requests and
// worker table against the fake delivery service, with scripted prompts.
#include "library/account_manager.h"

#include "common/prompt.h"
#include "library/account_workers.h"
#include "library/saved_sign_in.h"
#include "support/delivery_replies.h"
#include "support/fake_https_fixture.h"
#include "support/fake_https_server.h"
#include "support/fake_service_transport.h"
#include "support/scripted_account_prompts.h"
#include "support/scripted_prompt.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using library::AccountManager;
using library::AccountNotices;
using library::AccountPump;
using library::AccountTransport;
using library::IsOpenableReplyLink;
using library::ReadSavedSignIn;
using library::RunPostedAccountTasks;
using library::SavedSignIn;
using library::SetMainWindowAccountNotices;
using library::SongEntry;
using library::WorkerThreadTable;
using library::WriteDealerTsf;
using library::kButtonLogin;
using library::kButtonLogout;
using library::kDeliveryCancelled;
using library::kDeliveryCannotConnect;
using library::kDeliveryHtmlReply;
using library::kDeliveryParseFailed;
using library::kDeliveryTimedOut;
using library::kDeliveryUnrecognised;
using library::kDeliveryXmlReply;
using library::kLoginNotStarted;
using library::kLoginOk;
using library::kTextClickLogin;
using library::kWorkerStopWait;

using testing_support::FakeHttpsServer;
using testing_support::FakeReply;
using testing_support::ScriptedAccountPrompts;
using testing_support::ScriptedPrompt;
using testing_support::TempEnvironment;
using testing_support::Reply;
using testing_support::Body;

namespace {

// Builds the success reply to reqID, which carries the customer id.
std::string IdReply(const std::string& cid)
{
    return Reply("<msg>id</msg><cid>" + cid + "</cid>");
}

// Builds the service's failure record; FailReply(3, "bad") puts code 3 and reason "bad" into the
// body.
std::string FailReply(int code, const std::string& reason)
{
    return Reply("<msg>fail</msg><code>" + std::to_string(code) + "</code><reason>" + reason + "</reason>");
}

// Nine-character product numbers of distinct pieces.
std::string ProductNumber(int index)
{
    char text[16];
    // "AB" plus seven zero-padded digits, so index 42 gives "AB0000042"; this stays nine
    // characters while index is below ten million.
    std::snprintf(text, sizeof text, "AB%07d", index);
    return text;
}

// Builds the reply to reqAvailable with one product per number and order ids O0, O1 and so on,
// plus the TSN time stamp that RequestMusicList keeps as its last check time.
std::string AvailableReply(const std::vector<std::string>& numbers, const std::string& tsn = "T-NOW")
{
    std::string products;
    for (std::size_t i = 0; i < numbers.size(); ++i)
        products += "<prd><ppn>" + numbers[i] + "</ppn><oid>O" + std::to_string(i) + "</oid></prd>";
    return Reply("<msg>available</msg><TSN>" + tsn + "</TSN><products>" + products + "</products>");
}

// Builds the reqSongData reply, with one song per number titled "Title <number>", the same artist
// and key for each, and code 0.
std::string SongDataReply(const std::vector<std::string>& numbers)
{
    std::string songs;
    for (const std::string& number : numbers)
        songs += "<song><ppn>" + number + "</ppn><NAM>Title " + number + "</NAM><ART>Band</ART><ton>C Major</ton>"
                 "<ppt>vl</ppt><code>0</code></song>";
    return Reply("<msg>songData</msg><songs>" + songs + "</songs>");
}

// Gives each number two transposition entries, its own key and a second one under the number with
// "A" appended, so every listed song ends up with two transpositions.
std::string TransReply(const std::vector<std::string>& numbers)
{
    std::string entries;
    for (const std::string& number : numbers)
        entries += "<tran/><ppn>" + number + "</ppn><ton>C Major</ton><ud>0</ud><code>0</code>"
                   "<tran/><ppn>" + number + "A</ppn><too>D Major</too><ud>2</ud><code>0</code>";
    return Reply("<msg>trans</msg><transpositions>" + entries + "</transpositions>");
}

// The product numbers a request lists.
std::vector<std::string> ListedNumbers(const std::string& body)
{
    std::vector<std::string> numbers;
    // Each "<ppn>" found is skipped by its five characters, so "<ppn>AB1</ppn>" yields "AB1"; the
    // next search starts one past the tag found.
    for (std::size_t at = body.find("<ppn>"); at != std::string::npos; at = body.find("<ppn>", at + 1)) {
        std::size_t end = body.find("</ppn>", at);
        numbers.push_back(body.substr(at + 5, end - at - 5));
    }
    return numbers;
}

// Records every status text, progress value and news notice in the order the manager sends them.
class RecordingNotices : public AccountNotices {
public:
    std::vector<std::string> statusTexts;
    std::vector<int> progress;
    std::vector<std::pair<std::string, int>> news;

    void SetStatusText(const std::string& text) override { statusTexts.push_back(text); }
    void SetProgress(int percent) override { progress.push_back(percent); }
    void NewSongsAvailable(const std::string& text, int seconds) override { news.emplace_back(text, seconds); }
};

class AccountManagerTest : public testing_support::FakeHttpsServiceTest {
protected:
    void SetUp() override
    {
        FakeHttpsServiceTest::SetUp();
        // Drains tasks posted before this test, so the counts RunPostedAccountTasks returns later
        // come from this test alone.
        RunPostedAccountTasks();
    }

    // Each manager reaches the fake server through FakeServiceTransport trusting caFile_; the
    // timeout bounds each exchange and is shortened by the tests that stall the server.
    std::unique_ptr<AccountManager> MakeManager(std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        auto manager = std::make_unique<AccountManager>(&prompts_, &notices_);
        manager->SetTransport(testing_support::FakeServiceTransport(caFile_, timeout));
        return manager;
    }

    // Queues one answer for the sign-in dialog with the user, the password and the fake server's
    // host and port as dealer; each dialog shown takes one answer.
    void AnswerSignIn(const std::string& password = "s3cret")
    {
        prompts_.answers.push_back({"user@example.com", password, server_->HostAndPort()});
    }

    ScriptedAccountPrompts prompts_;
    RecordingNotices notices_;
};

TEST_F(AccountManagerTest, SignInTakesTheCustomerIdAndForgetsThePassword)
{
    server_->Script(Body(IdReply("C77")));
    // The '<' in the password must reach the service escaped as &lt;.
    AnswerSignIn("pa<ss");
    auto manager = MakeManager();

    EXPECT_TRUE(manager->Login());
    EXPECT_TRUE(manager->flags.signedIn);
    EXPECT_TRUE(manager->flags.wasSignedIn);
    EXPECT_FALSE(manager->flags.signingIn);
    EXPECT_EQ(manager->CustomerId(), "C77");
    EXPECT_EQ(manager->ResultText(), kLoginOk);
    EXPECT_EQ(manager->LastLoginResult(), kDeliveryXmlReply);
    // Once the sign-in ends, the manager no longer holds the password.
    EXPECT_TRUE(manager->Password().empty());
    EXPECT_EQ(prompts_.dialogsShown, 1);
    // One wait window was opened and has been closed again.
    EXPECT_EQ(prompts_.waitsShown, 1);
    EXPECT_EQ(prompts_.waitsOpen, 0);

    auto requests = server_->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].msg, "reqID");
    EXPECT_NE(requests[0].body.find("<usr>user@example.com</usr>"), std::string::npos);
    EXPECT_NE(requests[0].body.find("<pwd>pa&lt;ss</pwd>"), std::string::npos);
    // The sign-in worker has given its table slot back.
    EXPECT_EQ(WorkerThreadTable::Process().Used(), 0);
}

// Each failure shows its message (or the page) and brings the dialog back;
// the second dialog is cancelled, so the loop ends signed out.
TEST_F(AccountManagerTest, EachSignInFailureIsToldAndTheDialogComesBack)
{
    // For each reply: the LastLoginResult code expected, the message box text (if any), whether
    // the earlier customer id "OLD" survives, and whether the reply is shown as an html page.
    struct Case {
        const char* name;
        FakeReply reply;
        std::int32_t code;
        const char* message;   // nullptr: no message box
        bool customerIdKept;
        bool htmlShown;
    };
    FakeReply html = Body("<html><body>Service down <a href=\"http://x\">x</a></body></html>");
    FakeReply garbage = Body("this is not a reply of the service at all");
    FakeReply serverError;
    serverError.status = 500;
    serverError.reason = "Internal Server Error";
    // The body is a valid reply cut off inside a closing tag, so the XML cannot be parsed.
    FakeReply cutShort = Body(Reply("<msg>id</msg><cid>C1</cid>"));
    cutShort.body = "<?xml version=\"1.0\"?><DeliveryAPI><msg>id</msg><cid>C1</c";
    const Case cases[] = {
        {"wrong password", Body(FailReply(3, "bad")), kDeliveryXmlReply,
         "Login failed. Invalid login name / password combination", false, false},
        {"unavailable account", Body(FailReply(5, "no")), 0, "unavailable for this account", true, false},
        {"unknown code", Body(FailReply(77, "odd reason")), 0, "Unknown error code:77 odd reason", true, false},
        {"html page", html, kDeliveryHtmlReply, nullptr, true, true},
        {"unrecognised reply", garbage, kDeliveryUnrecognised,
         "Invalid response from server. Perhaps the server is unreachable?", true, false},
        {"http status", serverError, 500, "Error sending request to server: 500 Internal Server Error", true, false},
        {"damaged xml", cutShort, kDeliveryParseFailed, "Invalid data received from server. Unable to continue.", true,
         false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A fresh server for each case, so earlier requests and scripted replies do not carry
        // over.
        server_ = StartServer();
        server_->Script(test.reply);
        prompts_ = {};
        AnswerSignIn();
        auto manager = MakeManager();
        // Setting an earlier id shows which failures clear it; of these cases only the wrong
        // password does.
        manager->SetCustomerId("OLD");
        ScriptedPrompt boxes;
        if (test.message)
            boxes.Expect(test.message, common::kIdOk);

        EXPECT_FALSE(manager->Login());
        EXPECT_EQ(manager->LastLoginResult(), test.code);
        EXPECT_EQ(prompts_.dialogsShown, 2);
        EXPECT_EQ(manager->CustomerId(), test.customerIdKept ? "OLD" : "");
        EXPECT_TRUE(manager->Password().empty());
        ASSERT_EQ(prompts_.htmlShown.size(), test.htmlShown ? 1u : 0u);
        if (test.htmlShown) {
            EXPECT_NE(prompts_.htmlShown[0].find("Service down"), std::string::npos);
        }
        // The html page goes to the prompt and is not left behind in the manager.
        EXPECT_TRUE(manager->HtmlReply().empty());
    }
}

TEST_F(AccountManagerTest, TransportFailuresHaveTheirFixedMessages)
{
    // A port nobody listens on, then a service that never answers.
    const int port = server_->Port();
    // The port is kept and the server stopped, so the port has nobody listening.
    server_.reset();
    {
        prompts_ = {};
        prompts_.answers.push_back({"user@example.com", "pw", "127.0.0.1:" + std::to_string(port)});
        auto manager = MakeManager();
        ScriptedPrompt boxes;
        boxes.Expect("Unable to connect to sync server", common::kIdOk);
        EXPECT_FALSE(manager->Login());
        EXPECT_EQ(manager->LastLoginResult(), kDeliveryCannotConnect);
        // The message says what was tried and how it failed; the sign-in
        // dialog is not shown again by itself.
        ASSERT_EQ(boxes.ShownBoxes().size(), 1u);
        const std::string& text = boxes.ShownBoxes()[0].text;
        EXPECT_NE(text.find("No connection could be made to the server: https://127.0.0.1:" + std::to_string(port)),
                  std::string::npos)
            << text;
        // Unlike a failure reply, a connection failure does not bring the sign-in dialog back.
        EXPECT_EQ(prompts_.dialogsShown, 1);
    }
    server_ = StartServer();
    FakeReply stall;
    stall.stall = true;
    server_->Script(stall);
    prompts_ = {};
    AnswerSignIn();
    // The one-second timeout ends the stalled exchange quickly with the timed-out result.
    auto manager = MakeManager(std::chrono::seconds(1));
    ScriptedPrompt boxes;
    boxes.Expect("Connection to sync server timed out.", common::kIdOk);
    EXPECT_FALSE(manager->Login());
    EXPECT_EQ(manager->LastLoginResult(), kDeliveryTimedOut);
}

TEST_F(AccountManagerTest, TheLoopRetriesUntilASignInSucceeds)
{
    // Replies are used in order, so the first sign-in gets the failure and the second gets the id.
    server_->Script(Body(FailReply(3, "bad")));
    server_->Script(Body(IdReply("C9")));
    AnswerSignIn("wrong");
    AnswerSignIn("right");
    auto manager = MakeManager();
    ScriptedPrompt boxes;
    boxes.Expect("Invalid login name / password", common::kIdOk);

    EXPECT_TRUE(manager->Login());
    EXPECT_EQ(manager->CustomerId(), "C9");
    EXPECT_EQ(prompts_.dialogsShown, 2);
    auto requests = server_->Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[0].body.find("<pwd>wrong</pwd>"), std::string::npos);
    EXPECT_NE(requests[1].body.find("<pwd>right</pwd>"), std::string::npos);
}

TEST_F(AccountManagerTest, CancellingTheWaitEndsTheLoopWithoutAMessage)
{
    FakeReply stall;
    stall.stall = true;
    server_->Script(stall);
    AnswerSignIn();
    AnswerSignIn();
    // The wait window is cancelled at once, so the second queued answer is never used.
    prompts_.cancelAtOnce = true;
    auto manager = MakeManager();
    ScriptedPrompt boxes; // none expected

    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(manager->Login());
    // The stalled server would otherwise hold the exchange until the five-second timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
    EXPECT_EQ(manager->LastLoginResult(), kDeliveryCancelled);
    EXPECT_EQ(prompts_.dialogsShown, 1);
    EXPECT_FALSE(manager->flags.signingIn);
    EXPECT_EQ(WorkerThreadTable::Process().Used(), 0);
}

TEST_F(AccountManagerTest, TheCheckSendsTheStoredTimeAndItsNewsReachesTheManager)
{
    // Stores a last-check time for this customer and dealer, which the check must send as <tsf>.
    ASSERT_TRUE(WriteDealerTsf("C5", server_->HostAndPort(), "2024-05-06T07:08:09Z"));
    server_->Script(Body(AvailableReply({ProductNumber(1)})));
    auto manager = MakeManager();
    manager->SetDealer(server_->HostAndPort());
    manager->SetCustomerId("C5");

    // With true, the news goes to this manager's own notices while it lives.
    ASSERT_TRUE(manager->StartAvailabilityCheck(true));
    EXPECT_FALSE(manager->StartAvailabilityCheck(true)); // once per manager
    ASSERT_TRUE(manager->WaitForWorkers(std::chrono::seconds(10)));
    // The worker only posts the result; flags and notices change when RunPostedAccountTasks runs
    // the post on this thread.
    EXPECT_FALSE(manager->flags.newMusicAvailable); // not before the post has run
    EXPECT_EQ(RunPostedAccountTasks(), 1);

    EXPECT_TRUE(manager->flags.newMusicAvailable);
    ASSERT_EQ(notices_.news.size(), 1u);
    EXPECT_EQ(notices_.news[0].first, "New songs available for syncing");
    EXPECT_EQ(notices_.news[0].second, 10);
    auto requests = server_->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].msg, "reqAvailable");
    EXPECT_NE(requests[0].body.find("<cid>C5</cid>"), std::string::npos);
    EXPECT_NE(requests[0].body.find("<tsf>2024-05-06T07:08:09Z</tsf>"), std::string::npos);
    // The check keeps the stored time and does not adopt the reply's TSN.
    EXPECT_EQ(manager->LastCheckTime(), "2024-05-06T07:08:09Z");
}

TEST_F(AccountManagerTest, TheCheckWithoutAStoredTimeOrNewMusicSaysNothing)
{
    server_->Script(Body(AvailableReply({})));
    auto manager = MakeManager();
    manager->SetDealer(server_->HostAndPort());
    manager->SetCustomerId("C5");

    ASSERT_TRUE(manager->StartAvailabilityCheck(true));
    ASSERT_TRUE(manager->WaitForWorkers(std::chrono::seconds(10)));
    // An empty product list posts nothing.
    EXPECT_EQ(RunPostedAccountTasks(), 0);
    EXPECT_FALSE(manager->flags.newMusicAvailable);
    EXPECT_TRUE(notices_.news.empty());
    auto requests = server_->Requests();
    ASSERT_EQ(requests.size(), 1u);
    // With no stored time, the <tsf> element is left out of the request.
    EXPECT_EQ(requests[0].body.find("<tsf>"), std::string::npos);
}

TEST_F(AccountManagerTest, NewsOfACheckStartedForTheMainWindowGoesThere)
{
    RecordingNotices mainWindow;
    // The main window's notices are registered process-wide and cleared before the checks, so no
    // later test reaches this local object.
    SetMainWindowAccountNotices(&mainWindow);
    server_->Script(Body(AvailableReply({ProductNumber(2)})));
    auto manager = MakeManager();
    manager->SetDealer(server_->HostAndPort());
    manager->SetCustomerId("C5");
    // With false, the news goes to the main window's notices while the manager still sets its
    // flag.
    ASSERT_TRUE(manager->StartAvailabilityCheck(false));
    ASSERT_TRUE(manager->WaitForWorkers(std::chrono::seconds(10)));
    RunPostedAccountTasks();
    SetMainWindowAccountNotices(nullptr);

    EXPECT_TRUE(notices_.news.empty());
    EXPECT_EQ(mainWindow.news.size(), 1u);
    EXPECT_TRUE(manager->flags.newMusicAvailable);
}

TEST_F(AccountManagerTest, TheManagerGoneBeforeTheNewsArrivesIsNeverTouched)
{
    RecordingNotices mainWindow;
    SetMainWindowAccountNotices(&mainWindow);
    server_->Script(Body(AvailableReply({ProductNumber(3)})));
    auto manager = MakeManager();
    manager->SetDealer(server_->HostAndPort());
    manager->SetCustomerId("C5");
    // The id is taken before the reset so FindLive can be asked about it afterwards.
    const std::uint64_t id = manager->Id();
    ASSERT_TRUE(manager->StartAvailabilityCheck(true));
    ASSERT_TRUE(manager->WaitForWorkers(std::chrono::seconds(10)));
    manager.reset();
    // The posted task then finds no live manager under this id, so its news reaches only the main
    // window.
    EXPECT_EQ(AccountManager::FindLive(id), nullptr);

    // The post was made while the manager lived; it runs after.
    EXPECT_EQ(RunPostedAccountTasks(), 1);
    SetMainWindowAccountNotices(nullptr);
    EXPECT_TRUE(notices_.news.empty());
    EXPECT_EQ(mainWindow.news.size(), 1u);
}

TEST_F(AccountManagerTest, DestroyingTheManagerDuringACheckStopsItsWorkerInBoundedTime)
{
    FakeReply stall;
    stall.stall = true;
    server_->Script(stall);
    auto manager = MakeManager();
    manager->SetDealer(server_->HostAndPort());
    manager->SetCustomerId("C5");
    ASSERT_TRUE(manager->StartAvailabilityCheck(true));
    // Let the exchange reach the service before the manager goes.
    for (int i = 0; i < 500 && server_->Requests().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(server_->Requests().size(), 1u);
    // The running check holds one worker slot.
    EXPECT_EQ(WorkerThreadTable::Process().Used(), 1);

    const auto started = std::chrono::steady_clock::now();
    manager.reset();
    // Destruction waits for the worker at most kWorkerStopWait, with one second added for slack.
    EXPECT_LT(std::chrono::steady_clock::now() - started, kWorkerStopWait + std::chrono::seconds(1));
    // Cancelled, the worker posts nothing; its slot is free once it ended.
    for (int i = 0; i < 300 && WorkerThreadTable::Process().Used() != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(WorkerThreadTable::Process().Used(), 0);
    EXPECT_EQ(RunPostedAccountTasks(), 0);
    EXPECT_TRUE(notices_.news.empty());
}

TEST_F(AccountManagerTest, AFullWorkerTableStartsNoSignInAndNoCheck)
{
    WorkerThreadTable& table = WorkerThreadTable::Process();
    std::vector<int> held;
    // Slots are reserved until Reserve returns 0, which leaves the table full.
    for (int slot; (slot = table.Reserve(999999)) != 0;)
        held.push_back(slot);
    ASSERT_EQ(held.size(), 7u);

    AnswerSignIn();
    auto manager = MakeManager();
    {
        ScriptedPrompt boxes;
        boxes.Expect("", common::kIdOk); // the previous result text, here none
        EXPECT_FALSE(manager->Login());
    }
    // With no free slot, no worker starts and no request reaches the server.
    EXPECT_EQ(manager->LastLoginResult(), kLoginNotStarted);
    EXPECT_EQ(prompts_.waitsOpen, 0);
    manager->SetCustomerId("C5");
    EXPECT_FALSE(manager->StartAvailabilityCheck(true));
    EXPECT_TRUE(server_->Requests().empty());

    // The slots are released so later tests find the table empty.
    for (int slot : held)
        table.Release(slot);
    EXPECT_EQ(table.Used(), 0);
}

TEST_F(AccountManagerTest, ListsOf120SongsAreAskedInBatchesOf50)
{
    std::vector<std::string> numbers;
    for (int i = 0; i < 120; ++i)
        numbers.push_back(ProductNumber(i));
    // A second product of one piece gives it once to the song requests.
    std::vector<std::string> available = numbers;
    // Inserts a duplicate of numbers[4] right after it.
    available.insert(available.begin() + 5, numbers[4]);
    server_->Script(Body(AvailableReply(available, "T-120")));
    // Replies are scripted for the batches 0 to 49, 50 to 99 and 100 to 119, song data first and
    // transpositions after, matching the order of the requests.
    for (int first : {0, 50, 100}) {
        std::vector<std::string> batch(numbers.begin() + first, numbers.begin() + std::min(first + 50, 120));
        server_->Script(Body(SongDataReply(batch)));
    }
    for (int first : {0, 50, 100}) {
        std::vector<std::string> batch(numbers.begin() + first, numbers.begin() + std::min(first + 50, 120));
        server_->Script(Body(TransReply(batch)));
    }
    auto manager = MakeManager();
    manager->SetDealer(server_->HostAndPort());
    manager->SetCustomerId("C120");
    // Marked as signed in directly, so RequestMusicList starts with reqAvailable and shows no
    // sign-in dialog.
    manager->flags.signedIn = true;

    ASSERT_EQ(manager->RequestMusicList(), 1);
    EXPECT_EQ(manager->LastCheckTime(), "T-120");
    EXPECT_EQ(manager->Model().Songs().Count(), 120);
    EXPECT_EQ(manager->Model().PrintList().Count(), 120);
    EXPECT_EQ(manager->Model().SyncRows().size(), 120u);
    EXPECT_EQ(manager->Model().TranspositionSets().Count(), 120);
    const SongEntry& first = *manager->Model().Songs().Chain(0);
    EXPECT_EQ(library::song_entry::GetTranspositionCount(first), 2);
    EXPECT_FALSE(manager->Model().IsBusy());

    auto requests = server_->Requests();
    // One reqAvailable, three song-data batches and three transposition batches.
    ASSERT_EQ(requests.size(), 7u);
    const std::size_t sizes[] = {50, 50, 20};
    for (int batch = 0; batch < 3; ++batch) {
        EXPECT_EQ(requests[1 + batch].msg, "reqSongData");
        EXPECT_EQ(ListedNumbers(requests[1 + batch].body).size(), sizes[batch]);
        EXPECT_EQ(requests[4 + batch].msg, "reqTrans");
        EXPECT_EQ(ListedNumbers(requests[4 + batch].body).size(), sizes[batch]);
    }
    // Position 5 of the first batch holds numbers[5] and not the duplicate of numbers[4], so the
    // duplicate was dropped before batching.
    EXPECT_EQ(ListedNumbers(requests[1].body)[5], numbers[5]);

    auto saw = [&](const std::string& text) {
        return std::find(notices_.statusTexts.begin(), notices_.statusTexts.end(), text) != notices_.statusTexts.end();
    };
    EXPECT_TRUE(saw("Requesting music information for 120 songs"));
    EXPECT_TRUE(saw("Requesting song information: 50 of 120"));
    EXPECT_TRUE(saw("Requesting song information: 100 of 120"));
    EXPECT_TRUE(saw("Requesting song information: 120 of 120"));
    EXPECT_TRUE(saw("Requesting available transpositions: 120 of 120"));
    ASSERT_GE(notices_.progress.size(), 3u);
    // The first three progress values come one per song batch and rise to 99; the last value sent
    // when the lists end is -1.
    EXPECT_EQ(notices_.progress[0], 41);
    EXPECT_EQ(notices_.progress[1], 82);
    EXPECT_EQ(notices_.progress[2], 99);
    EXPECT_EQ(notices_.progress.back(), -1);
}

TEST_F(AccountManagerTest, AFailedBatchEndsTheListsWithItsMessage)
{
    std::vector<std::string> numbers;
    for (int i = 0; i < 60; ++i)
        numbers.push_back(ProductNumber(i));
    server_->Script(Body(AvailableReply(numbers)));
    // The first song batch is answered, and the second stalls until the one-second timeout.
    server_->Script(Body(SongDataReply({numbers.begin(), numbers.begin() + 50})));
    FakeReply stall;
    stall.stall = true;
    server_->Script(stall);
    auto manager = MakeManager(std::chrono::seconds(1));
    manager->SetDealer(server_->HostAndPort());
    manager->SetCustomerId("C60");
    manager->flags.signedIn = true;
    ScriptedPrompt boxes;
    boxes.Expect("Connection to sync server timed out.", common::kIdOk);

    EXPECT_EQ(manager->RequestMusicList(), 0);
    // What arrived stays listed; nothing more was asked.
    EXPECT_EQ(manager->Model().Songs().Count(), 50);
    // reqAvailable, the answered batch and the stalled one; no transpositions were asked for.
    EXPECT_EQ(server_->Requests().size(), 3u);
    EXPECT_FALSE(manager->Model().IsBusy());
}

TEST_F(AccountManagerTest, AFailRecordOfTheServiceIsShownAndCancelStopsReadingIt)
{
    // A fail record arrives in place of the product list; pressing Cancel on its box stops
    // reading, and RequestMusicList still returns 1 with nothing listed.
    server_->Script(Body(FailReply(2, "expired") + ""));
    auto manager = MakeManager();
    manager->SetDealer(server_->HostAndPort());
    manager->SetCustomerId("C1");
    manager->flags.signedIn = true;
    ScriptedPrompt boxes;
    boxes.Expect("Error from Server 2 expired", common::kIdCancel);

    EXPECT_EQ(manager->RequestMusicList(), 1);
    EXPECT_EQ(manager->Model().Songs().Count(), 0);
}

TEST_F(AccountManagerTest, LoggingOutEmptiesTheListsAndConnectingListsAgain)
{
    server_->Script(Body(IdReply("C3")));
    server_->Script(Body(AvailableReply({ProductNumber(7)})));
    server_->Script(Body(SongDataReply({ProductNumber(7)})));
    server_->Script(Body(TransReply({ProductNumber(7)})));
    AnswerSignIn();
    auto manager = MakeManager();

    // One call signs in and lists, using the four scripted replies in order, and turns the button
    // into Logout.
    manager->OnLoginLogout();
    EXPECT_TRUE(manager->flags.signedIn);
    EXPECT_EQ(manager->loginButtonText, kButtonLogout);
    EXPECT_EQ(manager->Model().Songs().Count(), 1);
    // The saved values were stored for the next start.
    SavedSignIn saved = ReadSavedSignIn();
    EXPECT_EQ(saved.customerId, "C3");
    EXPECT_EQ(saved.user, "user@example.com");

    // The second call signs out and empties every list.
    manager->OnLoginLogout();
    EXPECT_FALSE(manager->flags.signedIn);
    EXPECT_TRUE(manager->flags.wasSignedIn);
    EXPECT_EQ(manager->loginButtonText, kButtonLogin);
    EXPECT_EQ(manager->syncEmptyText, kTextClickLogin);
    EXPECT_EQ(manager->printEmptyText, kTextClickLogin);
    EXPECT_EQ(manager->Model().Songs().Count(), 0);
    EXPECT_EQ(manager->Model().PrintList().Count(), 0);
    EXPECT_TRUE(manager->Model().SyncRows().empty());
}

TEST_F(AccountManagerTest, AConnectRequestBeforeTheFirstFillingWaitsForIt)
{
    auto manager = MakeManager();
    // Before the first filling has been posted, the request is only remembered in
    // connectRequested; nothing is sent and the call returns 0.
    EXPECT_EQ(manager->OnConnectAndList(), 0);
    EXPECT_TRUE(manager->flags.connectRequested);
    EXPECT_TRUE(server_->Requests().empty());

    // After the filling, a saved account lists without a new sign-in.
    server_->Script(Body(AvailableReply({ProductNumber(8)})));
    server_->Script(Body(SongDataReply({ProductNumber(8)})));
    server_->Script(Body(TransReply({ProductNumber(8)})));
    // Sets the state a filled window has with a saved account, so listing needs no sign-in dialog.
    manager->flags.firstFillingPosted = true;
    manager->flags.filled = true;
    manager->flags.signedIn = true;
    manager->syncTab = 1;
    manager->printTab = 2;
    // The call must switch from tab 0 to the sync tab.
    manager->currentTab = 0;
    manager->SetDealer(server_->HostAndPort());
    manager->SetUser("user@example.com");
    manager->SetCustomerId("C8");

    EXPECT_EQ(manager->OnConnectAndList(), 1);
    EXPECT_EQ(manager->currentTab, 1);
    EXPECT_FALSE(manager->flags.connectRequested);
    EXPECT_FALSE(manager->flags.connecting);
    EXPECT_EQ(prompts_.dialogsShown, 0);
    EXPECT_EQ(manager->Model().Songs().Count(), 1);
    ASSERT_EQ(server_->Requests().size(), 3u);
    EXPECT_EQ(server_->Requests()[0].msg, "reqAvailable");
}

// By default SyncAll is off and CloseOnLoad is on; the values written must be read back by a new
// manager.
TEST_F(AccountManagerTest, OptionsAreReadAndWrittenAsZeroOrOne)
{
    {
        // The scope destroys the first manager before the second one reads the options.
        auto manager = MakeManager();
        EXPECT_FALSE(manager->SyncAll());
        EXPECT_TRUE(manager->CloseOnLoad());
        manager->SetSyncAll(true);
        manager->SetCloseOnLoad(false);
        manager->WriteOptions();
    }
    auto manager = MakeManager();
    EXPECT_TRUE(manager->SyncAll());
    EXPECT_FALSE(manager->CloseOnLoad());
}

TEST_F(AccountManagerTest, TheWindowIsPumpedWhileTheSignInAndTheListsWait)
{
    // Counts PumpMessages calls and notes any call made from a thread other than the test's.
    struct CountingPump : AccountPump {
        std::atomic<int> calls{0};
        std::thread::id thread;
        bool otherThread = false;
        void PumpMessages() override
        {
            ++calls;
            otherThread = otherThread || std::this_thread::get_id() != thread;
        }
    } pump;
    pump.thread = std::this_thread::get_id();
    auto slow = [](std::string body) {
        FakeReply reply = Body(std::move(body));
        reply.pieces = {16};
        // Each slowed reply arrives in pieces with 40 ms pauses, so the exchange lasts long enough
        // for the manager to pump the window.
        reply.pause = std::chrono::milliseconds(40);
        return reply;
    };
    server_->Script(slow(IdReply("C1")));
    server_->Script(slow(AvailableReply({})));
    AnswerSignIn();
    AccountManager manager(&prompts_, &notices_, &pump);
    // The transport is built directly here and is given only the test's trust anchors.
    AccountTransport transport;
    transport.trustAnchors = caFile_;
    manager.SetTransport(transport);

    ASSERT_TRUE(manager.Login());
    const int afterSignIn = pump.calls;
    EXPECT_GT(afterSignIn, 0);
    ASSERT_EQ(manager.RequestMusicList(), 1);
    EXPECT_GT(pump.calls, afterSignIn);
    // Every pump call ran on the calling thread and none on the worker.
    EXPECT_FALSE(pump.otherThread);
}

TEST_F(AccountManagerTest, EscStopsOnlyABusyManager)
{
    auto manager = MakeManager();
    // An idle manager ignores the abort request.
    manager->RequestAbort();
    EXPECT_FALSE(manager->IsAbortSet());
    EXPECT_FALSE(manager->flags.abortRequested);
    // Once the model is busy, an abort sets both the abort state and the flag, and ResetAbort
    // clears both.
    manager->Model().SetBusy(true);
    manager->RequestAbort();
    EXPECT_TRUE(manager->IsAbortSet());
    EXPECT_TRUE(manager->flags.abortRequested);
    manager->ResetAbort();
    EXPECT_FALSE(manager->IsAbortSet());
    EXPECT_FALSE(manager->flags.abortRequested);
}

TEST_F(AccountManagerTest, TheMusicListFolderIsInTheDataFolder)
{
    auto manager = MakeManager();
    ASSERT_TRUE(manager->LocateMusicListFolder());
    const std::string folder = manager->MusicListFolder().string();
    // The folder path must begin with the temporary environment's root.
    EXPECT_EQ(folder.rfind(environment_.Root().string(), 0), 0u) << folder;
    EXPECT_TRUE(std::filesystem::is_directory(manager->MusicListFolder()));
}

TEST(ReplyLinkTest, OnlyHttpsAddressesOpen)
{
    // In these cases only https addresses with a host and no space, control character or backslash
    // open, and the scheme matches in either case.
    const struct {
        std::string address;
        bool opens;
    } cases[] = {
        {"https://velmora.example/help?a=1", true},
        {"HTTPS://velmora.example/", true},
        {"http://velmora.example/", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"https://", false},
        {"https:///path", false},
        {"https://host/with space", false},
        {"https://host/a\nb", false},
        {"https://host/\x01", false},
        {"https://host\\evil", false},
        {"", false},
    };
    for (const auto& test : cases)
        EXPECT_EQ(IsOpenableReplyLink(test.address), test.opens) << test.address;
}

} // namespace
