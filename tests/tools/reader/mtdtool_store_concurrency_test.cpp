// Several `mtdtool store sync` processes with one home and one save folder,
// against one delivery service that answers each by what it asks: they take
// turns at the folder, store every piece once, confirm nothing falsely and
// leave a list that names every piece; a sync killed mid-delivery leaves
// debris that the next sync clears; a sync that cannot have the folder ends
// with 2.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "library/file_info_list.h"
#include "platform/advisory_lock.h"
#include "support/delivery_replies.h"
#include "support/fake_https_fixture.h"
#include "support/fake_https_server.h"
#include "support/run_mtdtool.h"
#include "store_account_fixture.h"
#include "store_account_replies.h"
#include "support/temp_environment.h"

using platform::AdvisoryLock;
using library::CFileInfoList;
using library::CFileStoreInfo;

// The spawned processes get the test's own environment, so they share its home and settings.
extern char** environ;

using testing_support::Body;
using testing_support::FakeReply;
using testing_support::FakeRequest;
using testing_support::MtdtoolOutcome;
using testing_support::Reply;
using testing_support::RunMtdtool;
using store_test::Has;
using store_test::Read;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Both the wait for a spawned process and the polling for requests give up after this limit.
constexpr auto kProcessLimit = std::chrono::seconds(120);

// The text of the first `element` of a request's body.
std::string Element(const std::string& body, const std::string& element) {
  // Both tags are found from the start of the body, so only the first element of that name counts.
  // For "<ppn>CD7654321</ppn>" the result is "CD7654321". It is empty if either tag is missing or
  // the close comes first.
  const std::string open = "<" + element + ">";
  const std::size_t start = body.find(open);
  const std::size_t end = body.find("</" + element + ">");
  if (start == std::string::npos || end == std::string::npos || end < start) return {};
  return body.substr(start + open.size(), end - start - open.size());
}

// A started mtdtool, its output in files; killed unless it ended.
class MtdtoolProcess {
 public:
  // The program is looked for under VELMORA_TEST_BINARY_DIR, or under "." if that is unset. Its
  // stdout and stderr go to "<outputs>.out" and "<outputs>.err", created or truncated.
  MtdtoolProcess(const std::vector<std::string>& words, const fs::path& outputs) : out_(outputs.string() + ".out"),
                                                                                    err_(outputs.string() + ".err") {
    const char* build = std::getenv("VELMORA_TEST_BINARY_DIR");
    const std::string program = (fs::path(build ? build : ".") / "tools" / "mtdtool").string();
    // The argv pointers point into program and words, which live until posix_spawn has returned.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // A failed spawn leaves pid_ at 0, so Started is false and Wait and Kill do nothing.
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  // Any process still running when the object goes is killed and reaped, so a failed ASSERT leaves
  // no process behind.
  ~MtdtoolProcess() { Kill(); }
  // Copies are refused because two copies would both kill and reap the same pid.
  MtdtoolProcess(const MtdtoolProcess&) = delete;
  MtdtoolProcess& operator=(const MtdtoolProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  // The exit status once it ended by itself within the limit; none otherwise.
  std::optional<int> Wait() {
    const auto end = Clock::now() + kProcessLimit;
    // This polls every 20 ms without blocking. A recorded status or a cleared pid ends the loop at
    // once, so a second Wait returns the same result.
    while (pid_ > 0 && !status_ && Clock::now() < end) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        // A process that ended by a signal is recorded as -1.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // Clearing the pid makes a later Kill do nothing once the process has been reaped.
        pid_ = 0;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    return status_;
  }
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    // The blocking waitpid reaps the killed process, so no zombie is left.
    waitpid(pid_, &status, 0);
    pid_ = 0;
  }
  std::string Out() const { return Read(out_); }
  std::string Err() const { return Read(err_); }

 private:
  std::string out_;
  std::string err_;
  pid_t pid_ = 0;
  std::optional<int> status_;
};

class MtdtoolStoreConcurrencyTest : public store_test::StoreAccountTest {
 protected:
  void SetUp() override {
    StoreAccountTest::SetUp();
    // Every process's request goes through Answer on the server's side, so the replies depend only
    // on what each one asks.
    server_->Respond([this](const FakeRequest& request) { return Answer(request); });
  }

  // The account, as the service tells it to every process that asks.
  FakeReply Answer(const FakeRequest& request) {
    if (request.msg == "reqID") return Body(store_test::IdReply());
    if (request.msg == "reqAvailable") return Body(store_test::AvailableReply());
    if (request.msg == "reqSongData") return Body(store_test::SongDataReply());
    if (request.msg == "reqTrans") return Body(store_test::TransReply());
    if (request.msg == "reqDeliver") {
      // The delivered bytes are built from the requested PPN and its title; a PPN missing from
      // titles_ uses the PPN itself as the title.
      const std::string ppn = Element(request.body, "ppn");
      FakeReply reply = Body(store_test::PieceBytes(ppn, titles_.count(ppn) ? titles_.at(ppn) : ppn));
      // stallPiece_ is written by the test thread while the server answers, so it is read only
      // under the mutex.
      std::lock_guard lock(mutex_);
      // No answer: the delivery waits, its scratch file made.
      if (ppn == stallPiece_) reply.stall = true;
      return reply;
    }
    if (request.msg == "reqConfirm") return Body(Reply("<msg>confirm</msg>"));
    // Any other message gets status 500.
    FakeReply refused;
    refused.status = 500;
    return refused;
  }

  // `mtdtool store sync` into the save folder.
  std::vector<std::string> SyncWords(std::vector<std::string> extra, const std::string& timeout = "30") const {
    // "--folder" and the save folder are put before the caller's words; the rest comes from Words
    // with the given timeout.
    extra.insert(extra.begin(), {"--folder", folder_.string()});
    return Words("sync", extra, timeout);
  }

  std::set<std::string> Files() const {
    std::set<std::string> names;
    // Only the names of the folder's direct entries are kept, so leftover temporaries show up in
    // the comparison.
    for (const auto& entry : fs::directory_iterator(folder_)) names.insert(entry.path().filename().string());
    return names;
  }

  std::set<std::string> ListedPaths() const {
    CFileInfoList list;
    // A list that fails to load fails the test here and yields an empty set.
    EXPECT_EQ(list.Load(ListPath()), 0);
    std::set<std::string> paths;
    for (const CFileStoreInfo* record : list) paths.insert(record->Path);
    return paths;
  }

  // AB1234567A is a transposition of AB1234567, with its own title. pieceFiles_ holds the file
  // names the tests expect for these three titles.
  const std::map<std::string, std::string> titles_ = {
      {"AB1234567", "Blue Moon"}, {"AB1234567A", "Blue Moon D"}, {"CD7654321", "Red Sky"}};
  const std::set<std::string> pieceFiles_ = {"BlueMoon.mtd", "BlueMoonD.mtd", "RedSky.mtd"};
  std::mutex mutex_;
  std::string stallPiece_;
};

TEST_F(MtdtoolStoreConcurrencyTest, ThreeSyncsAtOnceStoreEveryPieceOnce) {
  std::vector<std::unique_ptr<MtdtoolProcess>> syncs;
  for (int n = 0; n < 3; ++n) {
    // Each sync has its own output files, named sync0, sync1 and sync2 under the test root.
    syncs.push_back(
        std::make_unique<MtdtoolProcess>(SyncWords({"--all"}), environment_.Root() / ("sync" + std::to_string(n))));
    ASSERT_TRUE(syncs.back()->Started());
  }
  for (auto& sync : syncs) EXPECT_EQ(sync->Wait(), std::optional<int>(0)) << sync->Err();

  EXPECT_EQ(Files(), pieceFiles_) << "each piece once, under its own name, and no temporary left";
  EXPECT_EQ(Read(folder_ / "RedSky.mtd"), store_test::PieceBytes("CD7654321", "Red Sky"));
  const auto delivers = Requests("reqDeliver");
  // Three deliveries across all three processes means each of the three pieces was fetched exactly
  // once.
  EXPECT_EQ(delivers.size(), 3u) << "a piece another sync stored meanwhile is not fetched again";
  const auto confirms = Requests("reqConfirm");
  // Each delivery is confirmed once, and every confirmation reports "confirm".
  EXPECT_EQ(confirms.size(), delivers.size());
  for (const auto& confirm : confirms) {
    EXPECT_EQ(Element(confirm.body, "result"), "confirm") << confirm.body;
  }
  std::set<std::string> listed;
  for (const std::string& name : pieceFiles_) listed.insert((folder_ / name).string());
  EXPECT_EQ(ListedPaths(), listed);
  for (auto& sync : syncs) EXPECT_TRUE(Has(sync->Out(), "\"stateText\": \"Synced\"")) << sync->Out();
}

TEST_F(MtdtoolStoreConcurrencyTest, WhatAKilledSyncLeftIsClearedByTheNextOne) {
  {
    std::lock_guard lock(mutex_);
    // Delivering CD7654321 will hang, so the sync can be caught mid-delivery.
    stallPiece_ = "CD7654321";
  }
  MtdtoolProcess killed(SyncWords({}), environment_.Root() / "killed");
  ASSERT_TRUE(killed.Started());
  // The piece's scratch file is there while its delivery stalls.
  const fs::path scratch = folder_ / "~CD7654321.mtd";
  const auto end = Clock::now() + kProcessLimit;
  // The count reaches two when the sync has moved past the first piece and asked for CD7654321,
  // which stalls.
  while (Clock::now() < end && Requests("reqDeliver").size() < 2)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(Requests("reqDeliver").size(), 2u) << killed.Err();
  ASSERT_TRUE(fs::exists(scratch)) << killed.Err();
  killed.Kill();
  // An empty "~" file stands for a write probe; the folder then holds a stored piece and two kinds
  // of debris.
  std::ofstream(folder_ / "~teAb12Cd").flush(); // a write probe a kill left
  EXPECT_EQ(Files(), (std::set<std::string>{"BlueMoon.mtd", "~CD7654321.mtd", "~teAb12Cd"}));

  {
    std::lock_guard lock(mutex_);
    // With the stall cleared, the next sync can deliver CD7654321.
    stallPiece_.clear();
  }
  const MtdtoolOutcome next = RunMtdtool(SyncWords({}));
  EXPECT_EQ(next.status, 0) << next.err;
  // The next sync removes both "~" files and stores RedSky.mtd under its own name.
  EXPECT_EQ(Files(), (std::set<std::string>{"BlueMoon.mtd", "RedSky.mtd"}));
  EXPECT_EQ(Read(folder_ / "RedSky.mtd"), store_test::PieceBytes("CD7654321", "Red Sky"));
}

TEST_F(MtdtoolStoreConcurrencyTest, ASyncThatCannotHaveTheFolderEndsWithTwo) {
  // Holding the folder's lock in the test process plays the part of another running sync.
  platform::AdvisoryLock otherSync;
  ASSERT_TRUE(otherSync.TryLockFolder(folder_));
  const auto start = Clock::now();
  // A timeout of "1" bounds how long the sync waits for the lock.
  const MtdtoolOutcome outcome = RunMtdtool(SyncWords({}, "1"));
  EXPECT_EQ(outcome.status, 2) << outcome.err;
  // The run must have waited at least the full second before giving up.
  EXPECT_GE(Clock::now() - start, std::chrono::seconds(1)) << "it waited up to its --timeout";
  EXPECT_TRUE(Has(outcome.err, "Waiting for another sync into this folder to end")) << outcome.err;
  EXPECT_TRUE(Has(outcome.err, "Another sync into " + folder_.string() + " did not end in time")) << outcome.err;
  // A sync without the folder asks for no delivery and writes nothing into the folder.
  EXPECT_TRUE(Requests("reqDeliver").empty());
  EXPECT_TRUE(Files().empty());
}

}  // namespace
