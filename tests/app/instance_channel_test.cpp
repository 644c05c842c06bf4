// One instance per user and the socket between instances: the lock, the
// private folder, a stale socket, acknowledgement, the length limit, the
// outcome told to the sender, and a client of another user refused.
#include "app/desktop/execute_command.h"
#include "app/desktop/instance_channel.h"
#include "support/temp_environment.h"
#include "support/unprivileged.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using namespace app;
namespace fs = std::filesystem;

// Collects what the server hands over, for the test thread to wait on.
class Received {
public:
    InstanceServer::Handler Handler()
    {
        return [this](std::string text) {
            std::lock_guard<std::mutex> lock(mutex_);
            texts_.push_back(std::move(text));
            changed_.notify_all();
        };
    }
    std::vector<std::string> Texts()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return texts_;
    }
    // The server acknowledges before it hands over; wait for the handler.
    bool WaitFor(size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return texts_.size() >= count; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> texts_;
};

mode_t ModeOf(const fs::path& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? status.st_mode & 0777 : 0;
}

TEST(InstanceChannelTest, PrivateFolderAndOneLockHolder)
{
    testing_support::TempEnvironment environment;
    const fs::path runtime = environment.Env().RuntimeDir();
    const fs::path folder = InstanceFolder(runtime);
    ASSERT_EQ(folder, runtime / kInstanceFolder);
    EXPECT_EQ(ModeOf(folder), 0700u);

    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(InstanceFolder(runtime), folder);
    EXPECT_EQ(ModeOf(folder), 0700u) << "an existing folder of ours is tightened";

    fs::remove(folder);
    fs::create_directory_symlink(environment.Root(), folder);
    EXPECT_TRUE(InstanceFolder(runtime).empty()) << "a link in place of the folder is not followed";
    fs::remove(folder);
    ASSERT_FALSE(InstanceFolder(runtime).empty());

    InstanceLock first;
    ASSERT_TRUE(first.Acquire(folder / kInstanceLockFile));
    InstanceLock second;
    EXPECT_FALSE(second.Acquire(folder / kInstanceLockFile)) << "a later start finds the first";
    EXPECT_FALSE(second.Held());
}

TEST(InstanceChannelTest, CommandsReachTheRunningInstance)
{
    testing_support::TempEnvironment environment;
    const fs::path folder = InstanceFolder(environment.Env().RuntimeDir());
    const fs::path socket = folder / kInstanceSocketFile;
    EXPECT_EQ(SendExecuteString(socket, "[play]"), SendResult::kNoInstance);

    // A socket file left by an instance that died: the new lock holder replaces it.
    {
        const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
        ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(stale);
    }
    EXPECT_EQ(SendExecuteString(socket, "[play]"), SendResult::kNoInstance);

    Received received;
    InstanceServer server;
    ASSERT_TRUE(server.Start(socket, received.Handler()));
    EXPECT_EQ(ModeOf(socket) & 0077, 0u) << "only the user may connect";
    EXPECT_EQ(SendExecuteString(socket, "[open(\"/m/a.mtd\")][play]"), SendResult::kAcknowledged);
    const std::string longest(kMaxExecuteLength, 'x');
    EXPECT_EQ(SendExecuteString(socket, longest), SendResult::kAcknowledged);
    EXPECT_EQ(SendExecuteString(socket, longest + "x"), SendResult::kRefused);
    ASSERT_TRUE(received.WaitFor(2));
    EXPECT_EQ(received.Texts(), (std::vector<std::string>{"[open(\"/m/a.mtd\")][play]", longest}));

    server.Stop();
    EXPECT_FALSE(fs::exists(socket));
    EXPECT_EQ(SendExecuteString(socket, "[play]"), SendResult::kNoInstance);
}

// A later start that comes while the first is still starting waits for it
// to listen instead of starting a second window.
TEST(InstanceChannelTest, ALaterStartWaitsForAnInstanceStillStarting)
{
    testing_support::TempEnvironment environment;
    const fs::path socket = InstanceFolder(environment.Env().RuntimeDir()) / kInstanceSocketFile;
    EXPECT_EQ(SendToStartingInstance(socket, "[play]", 0), SendResult::kNoInstance) << "no wait: no instance";

    SendResult result = SendResult::kFailed;
    std::thread later([&] { result = SendToStartingInstance(socket, "[play]"); });
    Received received;
    InstanceServer server;
    ASSERT_TRUE(server.Start(socket, received.Handler()));
    later.join();
    EXPECT_EQ(result, SendResult::kAcknowledged);
    ASSERT_TRUE(received.WaitFor(1));
    EXPECT_EQ(received.Texts(), std::vector<std::string>{"[play]"});
}

// Commands kept with their senders' replies, for the test to answer.
class Pending {
public:
    InstanceServer::ReplyingHandler Handler()
    {
        return [this](std::string text, ExecuteReply reply) {
            std::lock_guard<std::mutex> lock(mutex_);
            commands_.push_back({std::move(text), std::move(reply)});
            changed_.notify_all();
        };
    }
    // The oldest command not yet taken, once it has come.
    std::optional<HandedOverCommand> Next()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!changed_.wait_for(lock, std::chrono::seconds(10), [&] { return !commands_.empty(); }))
            return std::nullopt;
        HandedOverCommand command = std::move(commands_.front());
        commands_.pop_front();
        return command;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<HandedOverCommand> commands_;
};

// The sender hears whether its command was carried out, when the instance
// tells it in time; otherwise the acknowledgement stands.
TEST(InstanceChannelTest, TheSenderHearsTheOutcome)
{
    testing_support::TempEnvironment environment;
    const fs::path socket = InstanceFolder(environment.Env().RuntimeDir()) / kInstanceSocketFile;
    Pending pending;
    InstanceServer server;
    ASSERT_TRUE(server.Start(socket, pending.Handler()));

    enum class Answer { kDone, kFailed, kDropped, kLate };
    const struct {
        Answer answer;
        SendResult expected;
    } cases[] = {
        {Answer::kDone, SendResult::kCarriedOut},
        {Answer::kFailed, SendResult::kNotCarriedOut},
        {Answer::kDropped, SendResult::kAcknowledged},
        {Answer::kLate, SendResult::kAcknowledged},
    };
    for (const auto& item : cases) {
        const int wait = item.answer == Answer::kLate ? 200 : 10000;
        SendResult result = SendResult::kFailed;
        std::thread sender([&] { result = SendExecuteString(socket, "[open(\"/m/a.mtd\")]", 5000, wait); });
        std::optional<HandedOverCommand> command = pending.Next();
        if (!command) {
            sender.join();
            FAIL() << "the command did not come";
        }
        EXPECT_EQ(command->text, "[open(\"/m/a.mtd\")]");
        EXPECT_TRUE(command->reply.Pending());
        if (item.answer == Answer::kLate) {
            sender.join();
            command->reply.Send(true); // nobody listens any more: no signal, no wait
        } else {
            if (item.answer == Answer::kDone || item.answer == Answer::kFailed)
                command->reply.Send(item.answer == Answer::kDone);
            else
                command.reset();
            sender.join();
        }
        EXPECT_EQ(result, item.expected) << static_cast<int>(item.answer);
    }

    // A sender that does not wait for the outcome is answered as before.
    std::thread sender([&] { EXPECT_EQ(SendExecuteString(socket, "[play]"), SendResult::kAcknowledged); });
    std::optional<HandedOverCommand> command = pending.Next();
    sender.join();
    ASSERT_TRUE(command.has_value());
    command->reply.Send(true);
    EXPECT_FALSE(command->reply.Pending());
}

// A flood of later starts holds no more than kMaxPendingReplies connections:
// the ones beyond hear the acknowledgement only; the instance may turn a
// command away before taking it.
TEST(InstanceChannelTest, WaitingSendersAreCappedAndCommandsMayBeTurnedAway)
{
    testing_support::TempEnvironment environment;
    const fs::path socket = InstanceFolder(environment.Env().RuntimeDir()) / kInstanceSocketFile;
    Pending pending;
    InstanceServer server;
    ASSERT_TRUE(server.Start(socket, pending.Handler(), [](std::string_view text) { return text != "[stop]"; }));

    std::vector<HandedOverCommand> held;
    for (int i = 0; i < kMaxPendingReplies; ++i) {
        EXPECT_EQ(SendExecuteString(socket, "[play]"), SendResult::kAcknowledged);
        std::optional<HandedOverCommand> command = pending.Next();
        ASSERT_TRUE(command.has_value());
        held.push_back(std::move(*command));
    }
    EXPECT_EQ(SendExecuteString(socket, "[play]", 5000, 10000), SendResult::kAcknowledged)
        << "over the cap the sender is not kept waiting";
    std::optional<HandedOverCommand> over = pending.Next();
    ASSERT_TRUE(over.has_value()) << "the command itself is still carried out";
    EXPECT_FALSE(over->reply.Pending());

    held.clear();
    std::thread sender([&] { EXPECT_EQ(SendExecuteString(socket, "[play]", 5000, 10000), SendResult::kCarriedOut); });
    std::optional<HandedOverCommand> command = pending.Next();
    if (command) {
        EXPECT_TRUE(command->reply.Pending()) << "closed replies make room again";
        command->reply.Send(true);
    }
    sender.join();
    ASSERT_TRUE(command.has_value());

    EXPECT_EQ(SendExecuteString(socket, "[stop]", 5000, 10000), SendResult::kRefused);
    EXPECT_FALSE(WasTaken(SendResult::kRefused));
}

TEST(InstanceChannelTest, AnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a client as another user";
    // A folder anyone may reach, so that only the peer check stands in the way.
    std::string pattern = "/tmp/velmora-peer-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path open = pattern;
    ::chmod(open.c_str(), 0777);
    struct Remove {
        fs::path path;
        ~Remove() { fs::remove_all(path); }
    } remove{open};
    const fs::path socket = open / kInstanceSocketFile;
    Received received;
    InstanceServer server;
    ASSERT_TRUE(server.Start(socket, received.Handler()));
    ::chmod(socket.c_str(), 0777);

    const std::string failure = testing_support::RunUnprivileged({}, [&] {
        const SendResult result = SendExecuteString(socket, "[open(\"/etc/shadow\")]");
        return result == SendResult::kRefused
                   ? std::string()
                   : "another user's command was not refused: " + std::to_string(static_cast<int>(result));
    });
    EXPECT_EQ(failure, "");
    EXPECT_EQ(server.RefusedPeers(), 1);
    EXPECT_TRUE(received.Texts().empty());
    EXPECT_EQ(SendExecuteString(socket, "[play]"), SendResult::kAcknowledged) << "the user's own client still gets in";
}

} // namespace
