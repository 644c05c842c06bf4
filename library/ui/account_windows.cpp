// The account workflows' windows, pump and poster.
#include "library/ui/account_windows.h"

#include "common/file_routines.h"
#include "common/prompt.h"
#include "common/ui/html_dialog.h"
#include "library/ui/wait_dialog.h"
#include "platform/app_profile.h"
#include "platform/cp1252.h"
#include "platform/shell.h"

#include <wx/app.h>
#include <wx/dirdlg.h>
#include <wx/evtloop.h>
#include <wx/utils.h>

namespace library {

namespace {

// What an inert link answers: handled, as far as the text control goes.
constexpr int kInertLink = 33;

// Reply links reach the browser only when they are plain https addresses.
class ReplyLinkOpener : public platform::UrlOpener {
public:
    explicit ReplyLinkOpener(platform::UrlOpener*& target) : target_(target) {}
    int OpenUrl(const std::string& address) override
    {
        // Other links are inert by design: a beep, and no error to report.
        if (!IsOpenableReplyLink(address)) {
            wxBell();
            return kInertLink;
        }
        return (target_ ? *target_ : platform::SystemUrlOpener()).OpenUrl(address);
    }

private:
    platform::UrlOpener*& target_;
};

// The service's reply as UTF-8: pages in the old single-byte code page are
// converted byte by byte.
std::string ReplyAsUtf8(const std::string& html)
{
    if (!html.empty() && wxString::FromUTF8(html.data(), html.size()).empty()) {
        wxString text;
        for (char byte : html)
            text += wxUniChar(static_cast<unsigned>(platform::Cp1252ToUnicode(static_cast<uint8_t>(byte))));
        const wxScopedCharBuffer utf8 = text.utf8_str();
        return std::string(utf8.data(), utf8.length());
    }
    return html;
}

bool pumping = false;

} // namespace

WindowAccountPrompts::WindowAccountPrompts(wxWindow* owner, SignInOptionLinks options)
    : owner_(owner), options_(std::move(options)), filter_(std::make_unique<ReplyLinkOpener>(opener_))
{
}

WindowAccountPrompts::~WindowAccountPrompts()
{
    CloseSignInWait();
    CloseFolderWait();
    if (htmlReply_)
        htmlReply_->Destroy();
}

int WindowAccountPrompts::MessageBox(std::string_view text, unsigned style)
{
    // The program's own messages carry its name as their caption.
    return common::ShowMessage(text, platform::AppProfile::Current().ApplicationName(), style, owner_.get());
}

bool WindowAccountPrompts::RunSignInDialog(SignInValues& values)
{
    CLoginDialog dialog(owner_.get(), options_);
    LoginDialogModel& model = dialog.Model();
    model.email = values.user;
    model.password = values.password;
    model.dealer = values.dealer;
    model.dealerChoice = values.dealerChoice;
    int code;
    if (runner_) {
        dialog.InitFromModel(false);
        code = runner_(dialog);
    } else {
        code = dialog.ShowModal();
    }
    if (code != wxID_OK)
        return false;
    values.user = model.email;
    WipeSecret(values.password);
    values.password = model.password;
    values.dealer = model.dealer;
    return true;
}

void WindowAccountPrompts::ShowHtmlReply(const std::string& html)
{
    if (htmlReply_)
        htmlReply_->Destroy();
    auto* window = new common::CHtmlDlg(owner_.get());
    window->HtmlControl().SetUrlOpener(filter_.get());
    window->HtmlControl().SetHtmlText(ReplyAsUtf8(html));
    // Modeless: OK and the title bar's close end the window itself.
    window->Bind(wxEVT_BUTTON, [window](wxCommandEvent&) { window->Destroy(); }, wxID_OK);
    window->Bind(wxEVT_CLOSE_WINDOW, [window](wxCloseEvent&) { window->Destroy(); });
    htmlReply_ = window;
    window->Show();
}

common::CHtmlDlg* WindowAccountPrompts::HtmlReplyWindow() const
{
    return dynamic_cast<common::CHtmlDlg*>(htmlReply_.get());
}

bool WindowAccountPrompts::ChooseFolder(std::filesystem::path& folder, const std::string& prompt)
{
    return common::BrowseForFolder(owner_.get(), folder, prompt);
}

void WindowAccountPrompts::ShowSignInWait(std::function<void()> cancel)
{
    CloseSignInWait();
    auto* wait = new CWaitDlg(owner_.get(), kWaitValidating, std::move(cancel));
    wait_ = wait;
    wait->ShowCentred();
}

namespace {

// Closing is its owner's work: Destroy, not Close, which asks to cancel.
void DestroyWait(wxWeakRef<wxDialog>& wait)
{
    if (wxDialog* dialog = wait.get()) {
        wait = nullptr;
        dialog->Destroy();
    }
}

} // namespace

void WindowAccountPrompts::CloseSignInWait()
{
    DestroyWait(wait_);
}

CWaitDlg* WindowAccountPrompts::SignInWait() const
{
    return dynamic_cast<CWaitDlg*>(wait_.get());
}

void WindowAccountPrompts::ShowFolderWait(const std::string& text, std::function<void()> cancel)
{
    CloseFolderWait();
    auto* wait = new CWaitDlg(owner_.get(), wxString::FromUTF8(text), std::move(cancel));
    folderWait_ = wait;
    wait->ShowCentred();
}

void WindowAccountPrompts::CloseFolderWait()
{
    DestroyWait(folderWait_);
}

CWaitDlg* WindowAccountPrompts::FolderWait() const
{
    return dynamic_cast<CWaitDlg*>(folderWait_.get());
}

void WindowAccountPump::PumpMessages()
{
    if (!wxTheApp || pumping)
        return;
    pumping = true;
    // Input, paints and timers only: no idle processing, so a window closed
    // meanwhile is deleted after the wait, never under the code that waits.
    // Posted tasks run from the loop once the wait is over.
    wxEventLoopGuarantor loop;
    wxEventLoopBase::GetActive()->YieldFor(wxEVT_CATEGORY_UI | wxEVT_CATEGORY_USER_INPUT | wxEVT_CATEGORY_TIMER);
    pumping = false;
}

MainLoopAccountPoster::MainLoopAccountPoster() : previous_(SetAccountPoster(this)) {}

MainLoopAccountPoster::~MainLoopAccountPoster()
{
    SetAccountPoster(previous_);
}

void MainLoopAccountPoster::Post(std::function<void()> task)
{
    // CallAfter queues thread-safely; without an application nothing runs
    // the loop any more, and the workflows' tasks are news, never data.
    if (wxAppConsole* app = wxAppConsole::GetInstance())
        app->CallAfter(std::move(task));
}

void InstallDesktopFolderChooser()
{
    common::SetFolderChooser([](wxWindow* owner, std::filesystem::path& folder, const std::string& title) {
        wxDirDialog dialog(owner, wxString::FromUTF8(title), wxString::FromUTF8(folder.string()),
                           wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
        if (dialog.ShowModal() != wxID_OK)
            return false;
        folder = std::filesystem::path(dialog.GetPath().utf8_string());
        return true;
    });
}

} // namespace library
