// The main frame's Sheet Music Manager.
#include "app/ui/frame_music_manager.h"

#include "app/options/app_options.h"
#include "app/printing/print_engine.h"
#include "app/ui/frame_balloons.h"
#include "app/ui/frame_playback.h"
#include "app/ui/main_frame.h"
#include "app/ui/open_music_dialog.h"
#include "app/ui/pellum_app.h"
#include "app/printing/ui/print_options_dialog.h"
#include "app/printing/web_print.h"
#include "library/account_manager.h"
#include "common/ui/window_placement_ui.h"
#include "library/ui/music_manager_window.h"
#include "platform/environment.h"

using library::CMusicFileDlg;
using library::InstallDesktopFolderChooser;
using library::MainWindowAccountNotices;
using library::MusicManagerLinks;
using library::SetMainWindowAccountNotices;
using library::SignInOptionLinks;

namespace app {

int FramePiecePrinter::Print(const std::filesystem::path& file)
{
    // The print host gets the window from the owner callback, or null when no callback was given.
    DesktopWebPrintHost host(owner_ ? owner_() : nullptr);
    WebPrint job(host);
    // A file that fails to load reports kPrintNoScore. Otherwise the job's own result is returned.
    if (!job.Load(file))
        return kPrintNoScore;
    return job.Print();
}

void FrameMusicManager::FrameNotices::NewSongsAvailable(const std::string& text, int seconds)
{
    // A new-songs notice becomes an information balloon of the playback, shown for the given
    // number of seconds.
    owner_.frame_.Playback().Balloons().OnInfoBalloon(text, seconds);
}

namespace {

bool IsFirstInstance()
{
    const auto* app = dynamic_cast<CPellumApp*>(wxApp::GetInstance());
    // Without a CPellumApp the process counts as the first instance.
    return !app || app->IsFirstInstance();
}

} // namespace

// The sign-in prompts read and write the login options through these lambdas. The printer's owner
// is the manager window while it exists and the frame otherwise.
FrameMusicManager::FrameMusicManager(CMainFrame& frame, AppOptions& options)
    : frame_(frame), options_(options), firstInstance_(IsFirstInstance()),
      prompts_(&frame, SignInOptionLinks{[this] { return options_.firstLogin; },
                                         [this] { return options_.autoLogin != 0; },
                                         [this](bool on) { options_.SetAutoLogin(on ? 1 : 0); }}),
      printer_([this]() -> wxWindow* { return window_ ? window_.get() : static_cast<wxWindow*>(&frame_); })
{
    SetMainWindowAccountNotices(&notices_);
    InstallDesktopFolderChooser();
}

FrameMusicManager::~FrameMusicManager()
{
    Shutdown();
    // The global notices are cleared only when they still point here, so a registration made by
    // someone else is left alone.
    if (MainWindowAccountNotices() == &notices_)
        SetMainWindowAccountNotices(nullptr);
}

void FrameMusicManager::Shutdown()
{
    if (shutDown_)
        return;
    shutDown_ = true;
    // The manager saves its list while the frame is still whole.
    if (window_)
        window_->Destroy();
    window_ = nullptr;
}

bool FrameMusicManager::StopWorkBeforeClose()
{
    CMusicFileDlg* window = Window();
    // True means a busy manager was asked to abort, so the caller should wait before closing.
    // False means nothing was running.
    if (!window || !window->IsBusy())
        return false;
    window->Account().RequestAbort();
    return true;
}

CMusicFileDlg* FrameMusicManager::Window() const
{
    return dynamic_cast<CMusicFileDlg*>(window_.get());
}

bool FrameMusicManager::Create()
{
    // Create does nothing when a window exists, and refuses after shutdown.
    if (window_)
        return true;
    if (shutDown_)
        return false;
    MusicManagerLinks links;
    links.openScore = [this](const std::filesystem::path& path) {
        // The frame is raised only when the score actually opened.
        if (frame_.OpenDocument(path))
            frame_.Raise();
    };
    links.prompts = &prompts_;
    links.printer = &printer_;
    links.chooseScoreFile = [](wxWindow* parent) {
        OpenMusicDialog dialog(parent, platform::Environment::Current().ProgramDataDir());
        std::filesystem::path path;
        // A cancelled dialog gives an empty path.
        return dialog.DoModal(path) ? path : std::filesystem::path();
    };
    // Automatic sign-in happens only in the first instance and only when autoLogin is exactly 1.
    links.autoLoginAtStart = [this] { return firstInstance_ && options_.autoLogin == 1; };
    links.autoOpenManager = [this] { return options_.autoOpenManager != 0; };
    auto* window = new CMusicFileDlg(&frame_, std::move(links));
    window_ = window;
    // The sign-in prompts now belong to the new window.
    prompts_.SetOwner(window);
    if (created_)
        created_(*window);
    return true;
}

bool FrameMusicManager::Exists() const
{
    return window_ != nullptr;
}

bool FrameMusicManager::IsVisible() const
{
    return window_ && window_->IsShown();
}

void FrameMusicManager::Show()
{
    if (!window_)
        return;
    // A minimised manager is restored before it is shown, raised and focused.
    if (CMusicFileDlg* window = Window(); window && window->IsIconized())
        window->Iconize(false);
    window_->Show();
    window_->Raise();
    window_->SetFocus();
}

void FrameMusicManager::Hide()
{
    if (window_)
        window_->Hide();
}

bool FrameMusicManager::Login()
{
    CMusicFileDlg* window = Window();
    return window && window->Login();
}

void FrameMusicManager::ConnectAndList()
{
    if (CMusicFileDlg* window = Window())
        window->ConnectAndList();
}

void FrameMusicManager::StartAvailabilityCheck()
{
    if (CMusicFileDlg* window = Window())
        window->StartAvailabilityCheck();
}

void FrameMusicManager::PlaceOnScreen()
{
    if (!window_)
        return;
    const wxRect now = window_->GetRect();
    // The rectangle is converted from position and size to edges. For example, x=50, y=40, width
    // 600 and height 400 become left 50, top 40, right 650, bottom 440. Only the fitted position
    // is applied, not the size.
    platform::gfx::Rect rect{now.x, now.y, now.x + now.width, now.y + now.height};
    common::FitRectToScreen(rect, false);
    window_->Move(rect.left, rect.top);
}

void FrameMusicManager::OnManageMusicFiles()
{
    // The command toggles the window: it hides a shown manager and shows a hidden one, creating it
    // when needed.
    if (window_ && window_->IsShown()) {
        Hide();
        return;
    }
    // Made without a sign-in: the user asked for the window itself.
    if (!window_ && !Create())
        return;
    Show();
    PlaceOnScreen();
}

bool FrameMusicManager::OnOpenManagerRequest()
{
    // A fresh startup helper handles each request, given the options and whether this is the first
    // instance.
    ManagerStartup startup(*this, options_, firstInstance_);
    return startup.OnOpenManagerRequest();
}

} // namespace app
