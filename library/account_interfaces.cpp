// Defaults of the account's window interfaces and the poster that carries
// workers' news to the user-interface thread.
#include "library/account_interfaces.h"

#include "platform/ascii_text.h"
#include "common/prompt.h"

#include <atomic>
#include <deque>
#include <mutex>

namespace library {

bool IsOpenableReplyLink(std::string_view address)
{
    constexpr std::string_view kScheme = "https://";
    // At least one byte must follow the scheme. After that, every byte of the whole address is
    // checked, and blanks, control bytes, DEL and backslashes refuse it.
    if (address.size() <= kScheme.size() || !platform::ascii::StartsWithNoCase(address, kScheme))
        return false;
    for (char c : address) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F || c == '\\')
            return false;
    }
    // A host must follow the scheme.
    const char first = address[kScheme.size()];
    return first != '/' && first != '?' && first != '#' && first != '@' && first != ':';
}

int AccountPrompts::MessageBox(std::string_view text, unsigned style)
{
    // The text goes to the program's prompt with the second argument empty, and the prompt's
    // answer is returned as is.
    return common::ShowMessage(text, {}, style);
}

bool AccountPrompts::RunSignInDialog(SignInValues&)
{
    // No dialog is shown, so the sign-in counts as cancelled and a Login without a window ends at
    // once.
    return false;
}

bool AccountPrompts::ChooseFolder(std::filesystem::path&, const std::string&)
{
    // No chooser is shown: the call counts as cancelled and the folder is left unchanged.
    return false;
}

namespace {

// Keeps posted tasks until RunPostedAccountTasks runs them.
class QueuedAccountPoster : public AccountPoster {
public:
    void Post(std::function<void()> task) override
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }

    // Each task is taken under the lock but run outside it, so a task may Post more. Those run in
    // this same call before it returns the count.
    int RunPending()
    {
        int run = 0;
        for (;;) {
            std::function<void()> task;
            {
                std::lock_guard lock(mutex_);
                if (tasks_.empty())
                    return run;
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            task();
            ++run;
        }
    }

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
};

QueuedAccountPoster& ProcessQueue()
{
    // Never destroyed: a worker may post while the process ends.
    static QueuedAccountPoster* queue = new QueuedAccountPoster;
    return *queue;
}

// Atomic, because workers read it through CurrentAccountPoster while the user-interface thread may
// swap it.
std::atomic<AccountPoster*> installedPoster{nullptr};
// A plain pointer, set and read on the user-interface thread only.
AccountNotices* mainWindowNotices = nullptr;

} // namespace

AccountPoster& CurrentAccountPoster()
{
    AccountPoster* poster = installedPoster.load();
    return poster ? *poster : ProcessQueue();
}

AccountPoster* SetAccountPoster(AccountPoster* poster)
{
    return installedPoster.exchange(poster);
}

int RunPostedAccountTasks()
{
    return ProcessQueue().RunPending();
}

void SetMainWindowAccountNotices(AccountNotices* notices)
{
    mainWindowNotices = notices;
}

AccountNotices* MainWindowAccountNotices()
{
    return mainWindowNotices;
}

} // namespace library
