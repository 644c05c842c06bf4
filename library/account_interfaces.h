// What the account's workflows (sign-in, new-music check, lists, sync, print
// delivery) ask of the windows that show them. The workflows are free of the
// toolkit: the Sheet Music Manager window implements these interfaces, tests
// script them, and headless runs (mtdtool store) use the defaults.
#pragma once

#include "library/music_manager_model.h"
#include "library/secret_text.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace library {

// The sign-in dialog's fields, filled by the caller and read back after OK.
struct SignInValues {
    std::string user;      // the e-mail address
    std::string password;  // wiped by whoever holds it last
    std::string dealer;
    bool dealerChoice = false;  // the dealer list starts shown
    ~SignInValues() { WipeSecret(password); }
};

// A link of the service's HTML reply that may be opened in the browser:
// an https address without blanks or control bytes. The page itself loads
// nothing; every other link is inert.
bool IsOpenableReplyLink(std::string_view address);

// Modal questions. Every default answers at once without showing anything;
// message boxes go through the program's prompt (common::CurrentPrompt).
class AccountPrompts {
public:
    virtual ~AccountPrompts() = default;

    // A message box (the common::PromptStyle buttons and icon; Abort/Retry/
    // Ignore included); answers the common::PromptAnswer chosen.
    virtual int MessageBox(std::string_view text, unsigned style);
    // The sign-in dialog over `values`; false when it was cancelled.
    virtual bool RunSignInDialog(SignInValues& values);
    // An HTML page the service answered with. The window shows it later, as
    // text with every load blocked; only https links open, in the browser.
    virtual void ShowHtmlReply(const std::string& html) { (void)html; }
    // The folder chooser starting at `folder`; false when cancelled.
    virtual bool ChooseFolder(std::filesystem::path& folder, const std::string& prompt);
    // The wait dialog while a sign-in runs; its Cancel button calls `cancel`
    // (any thread may call it, any number of times).
    virtual void ShowSignInWait(std::function<void()> cancel) { (void)cancel; }
    virtual void CloseSignInWait() {}
    // The wait dialog, reading `text`, while a sync waits for another sync
    // into its folder to end; its Cancel button calls `cancel`.
    virtual void ShowFolderWait(const std::string& text, std::function<void()> cancel) { (void)text, (void)cancel; }
    virtual void CloseFolderWait() {}
};

// What the window shows of the workflows' progress. The model's host part
// (status text, idle status, busy overlay, window update) is inherited.
class AccountNotices : public MusicManagerHost {
public:
    // New music for the account (the "Information!" balloon; `seconds` is
    // how long it stays).
    virtual void NewSongsAvailable(const std::string& text, int seconds) { (void)text, (void)seconds; }
    // One Sync row's state, mark or text changed.
    virtual void SyncRowChanged(int row) { (void)row; }
    // The Sync and Print lists, the Login button or the lists' empty texts changed.
    virtual void AccountListsChanged() {}
    // The status bar's progress in percent; -1 hides it.
    virtual void SetProgress(int percent) { (void)percent; }
    // A tab chosen by the workflow (the connect request shows the Sync tab).
    virtual void SelectTab(int tab) { (void)tab; }
    // The balloon at the Sync button after the first sign-in.
    virtual void ShowSignInBalloon(const std::string& title, const std::string& text) { (void)title, (void)text; }
};

// Keeps the window alive while the user-interface thread waits (sign-in,
// list requests, sync downloads, print delivery). Headless code and tests
// use one that runs nothing.
class AccountPump {
public:
    virtual ~AccountPump() = default;
    virtual void PumpMessages() {}
};

// Carries work from worker threads to the user-interface thread. The program
// queues it onto the main loop; the default keeps it until RunPending runs it
// (headless callers and tests call that on their own thread).
class AccountPoster {
public:
    virtual ~AccountPoster() = default;
    // Any thread. The task runs later on the user-interface thread.
    virtual void Post(std::function<void()> task) = 0;
};

// The poster in force: the one installed, else a process-wide queue.
AccountPoster& CurrentAccountPoster();
// Installs `poster` (not owned; null restores the queue); returns the old one.
AccountPoster* SetAccountPoster(AccountPoster* poster);
// Runs the tasks the process-wide queue holds; the number run. Only useful
// while no other poster is installed.
int RunPostedAccountTasks();

// Where news goes when the manager that asked for it is gone or none asked:
// the main window's notices (null: nowhere). User-interface thread only.
void SetMainWindowAccountNotices(AccountNotices* notices);
AccountNotices* MainWindowAccountNotices();

} // namespace library
