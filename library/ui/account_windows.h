// The account workflows' windows: message boxes, the sign-in dialog, the
// service's HTML reply, the folder chooser and the wait dialogs; the
// pump that keeps windows alive while the user-interface thread waits; and
// the poster that carries workers' news onto the main loop.
#pragma once

#include "library/account_interfaces.h"
#include "library/ui/login_dialog.h"

#include <wx/weakref.h>

#include <memory>

namespace library {

class CWaitDlg;

} // namespace library

class wxDialog;
class wxWindow;
namespace common {
class CHtmlDlg;
}
namespace platform {
class UrlOpener;
}

namespace library {

class WindowAccountPrompts : public AccountPrompts {
public:
    // `owner` (may be null: the active window) owns the boxes and dialogs.
    explicit WindowAccountPrompts(wxWindow* owner, SignInOptionLinks options = {});
    ~WindowAccountPrompts() override;

    void SetOwner(wxWindow* owner) { owner_ = owner; }
    wxWindow* Owner() const { return owner_.get(); }

    // Through the program's prompt (common::CurrentPrompt), so tests script it.
    int MessageBox(std::string_view text, unsigned style) override;
    // CLoginDialog, modal; tests hand in a runner that answers in its place
    // (it gets the dialog set up and returns the code ShowModal would).
    bool RunSignInDialog(SignInValues& values) override;
    using DialogRunner = std::function<int(CLoginDialog& dialog)>;
    void SetSignInDialogRunner(DialogRunner runner) { runner_ = std::move(runner); }
    // A modeless window over the reply: text only, nothing loaded, and only
    // https links open, in the browser.
    void ShowHtmlReply(const std::string& html) override;
    common::CHtmlDlg* HtmlReplyWindow() const;
    // Links of the reply go through `opener` (default: the desktop's) once
    // they pass IsOpenableReplyLink.
    void SetUrlOpener(platform::UrlOpener* opener) { opener_ = opener; }
    // The folder chooser the program installed (common::BrowseForFolder).
    bool ChooseFolder(std::filesystem::path& folder, const std::string& prompt) override;
    void ShowSignInWait(std::function<void()> cancel) override;
    void CloseSignInWait() override;
    CWaitDlg* SignInWait() const;
    void ShowFolderWait(const std::string& text, std::function<void()> cancel) override;
    void CloseFolderWait() override;
    CWaitDlg* FolderWait() const;

private:
    // Weak: the owner (the manager window) may go before these prompts do.
    wxWeakRef<wxWindow> owner_;
    SignInOptionLinks options_;
    DialogRunner runner_;
    platform::UrlOpener* opener_ = nullptr;
    std::unique_ptr<platform::UrlOpener> filter_;
    wxWeakRef<wxDialog> wait_;
    wxWeakRef<wxDialog> folderWait_;
    wxWeakRef<wxDialog> htmlReply_;
};

// Lets the toolkit handle what waits (paints, input to the busy overlay and
// the wait dialog, timers) and returns; never nests a second pump, and never
// runs idle work, so no window is deleted under the code that waits.
class WindowAccountPump : public AccountPump {
public:
    void PumpMessages() override;
};

// Queues posted tasks onto the main loop. While it lives it is the poster
// in force (SetAccountPoster); the one before comes back when it goes.
class MainLoopAccountPoster : public AccountPoster {
public:
    MainLoopAccountPoster();
    ~MainLoopAccountPoster() override;
    MainLoopAccountPoster(const MainLoopAccountPoster&) = delete;
    MainLoopAccountPoster& operator=(const MainLoopAccountPoster&) = delete;

    void Post(std::function<void()> task) override;

private:
    AccountPoster* previous_;
};

// Installs the desktop's folder dialog as the program's folder chooser.
void InstallDesktopFolderChooser();

} // namespace library
