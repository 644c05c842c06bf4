// The application object: start-up, main loop and exit.
#include "app/ui/pellum_app.h"

#include "app/first_paint/first_paint_report.h"
#include "app/desktop/first_run.h"
#include "app/commands/frame_ids.h"
#include "app/desktop/install_manifest.h"
#include "app/desktop/registration.h"
#include "app/ui/frame_back.h"
#include "app/ui/frame_files.h"
#include "app/ui/frame_screen.h"
#include "app/ui/html_windows.h"
#include "app/ui/licence_dialog.h"
#include "app/ui/main_frame.h"
#include "app/ui/pellum_view.h"
#include "app/ui/frame_balloons.h"
#include "app/ui/frame_playback.h"
#include "app/ui/splash_window.h"
#include "app/ui/uninstall_dialog.h"
#include "app/ui/welcome_dialog.h"
#include "app/desktop/uninstall.h"
#include "app/desktop/web_links.h"
#include "common/registry_key.h"
#include "common/settings.h"
#include "common/ui/message_prompt.h"
#include "fonts/program_fonts.h"
#include "platform/environment.h"
#include "platform/resources.h"
#include "platform/ui/frame_extents.h"
#include "platform/ui/window_capture.h"
#include "score/fonts/fontfiles.h"

#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/modalhook.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <vector>
#include <iostream>

using score::FontInstaller;
using score::InstallFontToWindows;

namespace app {

namespace {

// Counts the modal dialogs open on the window thread, native message boxes included.
class ModalDialogCounter : public wxModalDialogHook {
public:
    ModalDialogCounter() { Register(); }
    ~ModalDialogCounter() override { Unregister(); }
    int Open() const { return static_cast<int>(open_.size()); }
    // Answers every open modal dialog with Cancel, as the session's end does.
    void CancelAll()
    {
        // A native box runs in the toolkit's own loop, which its response ends.
        using Respond = void (*)(void* dialog, int response);
        static const auto respond = reinterpret_cast<Respond>(dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
        constexpr int kResponseCancel = -6; // GTK_RESPONSE_CANCEL
        for (wxDialog* dialog : std::vector<wxDialog*>(open_)) {
            if (dialog->IsModal())
                dialog->EndModal(wxID_CANCEL);
            else if (respond && dialog->GetHandle())
                respond(dialog->GetHandle(), kResponseCancel);
        }
    }

protected:
    int Enter(wxDialog* dialog) override
    {
        open_.push_back(dialog);
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override
    {
        const auto found = std::find(open_.begin(), open_.end(), dialog);
        if (found != open_.end())
            open_.erase(found);
    }

private:
    std::vector<wxDialog*> open_;
};

ModalDialogCounter* ModalDialogs()
{
    static ModalDialogCounter counter;
    return &counter;
}

} // namespace

CPellumApp::CPellumApp() = default;

CPellumApp::~CPellumApp() = default;

bool CPellumApp::OnInit()
{
    // The exit routine must run even when start-up fails: OnRun decides.
    return true;
}

std::filesystem::path CPellumApp::WelcomeDocument() const
{
    const platform::Environment& environment = platform::Environment::Current();
    for (const std::filesystem::path& candidate :
         {environment.ProgramDataDir() / kWelcomeDocumentName, environment.ProgramDataDir() / "samples" / kWelcomeDocumentName}) {
        std::error_code error;
        if (std::filesystem::exists(candidate, error))
            return candidate;
    }
    return environment.ProgramDataDir() / kWelcomeDocumentName;
}

bool CPellumApp::StartUp()
{
    std::vector<std::string> arguments;
    std::vector<const char*> pointers;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(argv[i].utf8_string());
    for (const std::string& argument : arguments)
        pointers.push_back(argument.c_str());
    const int count = static_cast<int>(pointers.size());
    const StartupRequest request = ParseStartupRequest(count, pointers.data());
    commandLine_ = PellumCommandLineInfo(request.install);
    ParseCommandLine(count, pointers.data(), &commandLine_);

    // Held to the end of start-up: letting it go keeps "Viewer.ini" private.
    common::CWriteableSettingsKey startupKey;
    // Earlier installations' folders and dealer values, before anything reads them.
    common::MigrateLegacySettings();

    if (request.uninstall != UninstallRequest::kNone) {
        // Every "/u" form ends start-up; the exit routine removes what was confirmed.
        RequestUninstall(request.uninstall, &uninstall_);
        return false;
    }

    const common::OptionSettings options(options_.Profile().Profile());
    mode_ = request.install ? StartupMode::kInstall
                            : DecideStartupMode(options.UserVersion(), options.MachineVersion(), ProgramVersionText());
    const std::filesystem::path instanceFolder = InstanceFolder(platform::Environment::Current().RuntimeDir());
    firstInstance_ = instanceFolder.empty() || instanceLock_.Acquire(instanceFolder / kInstanceLockFile);
    if (firstInstance_ && !instanceFolder.empty()) {
        // Before the licence and first-run dialogs, so that a start meanwhile
        // hands over to this one instead of opening another.
        StartInstanceServer();
    } else if (!firstInstance_) {
        switch (HandOverToRunningInstance()) {
        case HandOver::kTaken:
            return false;
        case HandOver::kFailedThere:
            exitCode_ = 1;
            return false;
        case HandOver::kNotHandedOver:
            break;
        }
    }

    const char* screenshot = std::getenv(kScreenshotVariable);
    const bool unattended = screenshot && *screenshot;
    options_.Load();
    plan_ = PlanStartup(mode_, commandLine_, firstInstance_, options_.autoStartOption != 0);
    if (!PrepareUser(unattended))
        return false;

    // Our pictures and screenshots are PNG: the toolkit's other readers
    // would only start their libraries at every start.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);

    document_ = std::make_unique<CPellumDoc>(*this);
    frame_ = new CMainFrame(options_, *document_, DeviceStart::kLater);
    frame_->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& event) {
        if (event.GetEventObject() == frame_)
            frame_ = nullptr;
        event.Skip();
    });
    SetTopWindow(frame_);

    frame_->Bind(kStartupRequestEvent, [this](wxCommandEvent& event) {
        ++startupRequests_;
        // A second instance or a start for one job leaves the music manager alone.
        if (plan_.actOnStartupRequest && frame_)
            frame_->Playback().Balloons().OnStartupRequest();
        event.Skip();
    });
    const std::string target = unattended ? screenshot : "";
    frame_->View()->SetFirstPaintHandler([this, target] {
        SendFirstPaintReport();
        AfterFirstPage();
        if (target.empty())
            return;
        // Let the toolbar and status bar finish painting first.
        CallAfter([this, target] {
            frame_->UpdatePanes();
            frame_->Update();
            wxImage image = platform::CaptureWindowImage(*frame_);
            if (!image.IsOk() || !image.SaveFile(wxString::FromUTF8(target), wxBITMAP_TYPE_PNG)) {
                std::cerr << "Brevilon: could not save the screenshot " << target << '\n';
                exitCode_ = 1;
            }
            frame_->Close();
        });
    });
    Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
        // The window to go back to may have closed meanwhile. Asking the X
        // server costs round trips, and idle comes after every burst of
        // events: once a second is enough.
        const auto now = std::chrono::steady_clock::now();
        if (frame_ && now - lastBackCheck_ >= std::chrono::seconds(1)) {
            lastBackCheck_ = now;
            frame_->Back().Window().Check();
        }
        event.Skip();
    });

    if (plan_.showSplash && !unattended) {
        ShowStartupSplash(ProgramVersionText());
        // The splash stands alone a moment before start-up goes on; the loop
        // runs meanwhile, so it paints and a key can dismiss it.
        splashPause_ = std::make_unique<wxTimer>();
        splashPause_->Bind(wxEVT_TIMER, [this](wxTimerEvent&) { ContinueStartUp(false); });
        splashPause_->StartOnce(kSplashPauseMs);
        return true;
    }
    ContinueStartUp(!unattended);
    return true;
}

void CPellumApp::ContinueStartUp(bool postStartupRequest)
{
    if (!frame_)
        return;
    if (commandLine_.fromBrowser)
        frame_->Screen().SetLaunchedFromBrowser();
    // No splash to post it when it goes: the frame asks for its start-up work itself.
    startupRequestWaiting_ = postStartupRequest;
    // Told the window manager's frame first, the toolkit creates the window
    // at its real size instead of laying it out once at a pixel or two while
    // it asks, where the menu bar cannot fit and says so on the terminal.
    if (const auto extents = platform::AskFrameExtents(std::chrono::milliseconds(kFrameExtentsWaitMs)))
        platform::PresetFrameExtents(*frame_, *extents);
    frame_->Show();
    // The splash stays above the frame, even where no window manager keeps it on top.
    if (CSplashWnd* splash = CSplashWnd::Current())
        splash->Raise();

    // A start from another program shows its document for one visit.
    if (commandLine_.fromBrowser)
        document_->SetTransientMarker(kDocumentArmed);
    std::filesystem::path file = commandLine_.fileName;
    if (file.empty() && plan_.openWelcomeDocument) {
        file = WelcomeDocument();
        document_->SetTransientMarker(kDocumentArmed);
    }
    // Only scores use the program fonts. Before the frame, the font set-up
    // would run twice: here and in the toolkit's own thread at the same time.
    static FontInstaller fonts;
    fonts.Install(fonts::ProgramFontResource, platform::Environment::Current().ProgramDataDir(), true);
    if (!file.empty())
        frame_->OpenDocument(file);
    else
        frame_->View()->OnInitialUpdate();
    if (!document_->HasPages()) {
        // No page to wait for (no score, or one that did not open).
        CallAfter([this] { AfterFirstPage(); });
    } else {
        // A window never shown paints nothing: not for long.
        firstPageWait_ = std::make_unique<wxTimer>();
        firstPageWait_->Bind(wxEVT_TIMER, [this](wxTimerEvent&) { AfterFirstPage(); });
        firstPageWait_->StartOnce(kFirstPageWaitMs);
    }
    if (plan_.postPlay)
        CallAfter([this] {
            if (frame_)
                frame_->RunCommand(kCmdPlay);
        });
    if (plan_.setBackTarget)
        frame_->Back().SetBackWindowFromLaunch(
            commandLine_.browserWindow, commandLine_.guitarMode, commandLine_.cdMode, commandLine_.editorMode);
    if (plan_.setupBackMode)
        frame_->Back().SetupBackMode(commandLine_.backToTarget);
    // Commands handed over meanwhile come after the start's own document.
    startupEnded_ = true;
    wxWakeUpIdle();
}

bool CPellumApp::PrepareUser(bool unattended)
{
    const platform::Environment& environment = platform::Environment::Current();
    // An unattended run (the screenshot of scripts/run) asks nothing and
    // leaves the user's first run for later.
    if (unattended)
        return true;
    if (plan_.showLicence) {
        mode_ = StartupMode::kFirstRunAgreed;
        CLicense licence(true, nullptr);
        if (licence.ShowModal() != kIdAgree)
            return false;
    }
    if (!plan_.installFonts && !plan_.firstRunSteps) {
        // An ordinary start: the registration (files written, the desktop's
        // databases rebuilt by other programs) comes after the first page.
        registrationPending_ = true;
        return true;
    }
    InstallManifest manifest(InstallManifest::UserManifestPath());
    manifest.Load();
    if (plan_.installFonts) {
        for (int index = 0; InstallFontToWindows(fonts::ProgramFontResource, index); ++index)
            manifest.Add(InstallManifest::Kind::kFile, (environment.Fonts() / kProgramFonts[index].fileName).string());
    }
    if (plan_.writeVersion)
        common::OptionSettings(options_.Profile().Profile()).SetUserVersion(ProgramVersionText());
    const std::filesystem::path program = RunningProgramPath();
    if (!program.empty()) {
        RegisterUserDocumentType(program, &manifest);
        RegisterWithDesktop(environment, program, &manifest, SystemProgramRunner());
        if (plan_.firstRunSteps) {
            WelcomeDialogUi welcome;
            RunFirstRunSteps(environment, mode_, commandLine_, program, welcome, &manifest);
        }
    }
    manifest.Save();
    return true;
}

void CPellumApp::AfterFirstPage()
{
    if (afterFirstPageDone_)
        return;
    afterFirstPageDone_ = true;
    if (firstPageWait_)
        firstPageWait_->Stop();
    if (frame_)
        frame_->Playback().StartDevices();
    if (startupRequestWaiting_ && frame_) {
        startupRequestWaiting_ = false;
        auto* request = new wxCommandEvent(kStartupRequestEvent);
        request->SetInt(1);
        wxQueueEvent(frame_, request);
    }
    RegisterProgram();
}

void CPellumApp::RegisterProgram()
{
    if (!registrationPending_)
        return;
    registrationPending_ = false;
    // An uninstall confirmed meanwhile removes what would be written.
    if (uninstall_.marked)
        return;
    const std::filesystem::path program = RunningProgramPath();
    if (program.empty())
        return;
    InstallManifest manifest(InstallManifest::UserManifestPath());
    manifest.Load();
    RegisterUserDocumentType(program, &manifest);
    RegisterWithDesktop(platform::Environment::Current(), program, &manifest, SystemProgramRunner());
    manifest.Save();
}

bool CPellumApp::ConfirmUninstall()
{
    return app::ConfirmUninstall(&uninstall_);
}

CPellumApp::HandOver CPellumApp::HandOverToRunningInstance()
{
    const std::filesystem::path folder = InstanceFolder(platform::Environment::Current().RuntimeDir());
    if (folder.empty())
        return HandOver::kNotHandedOver;
    // A plain start asks the instance to come forward: an empty string, taken
    // only while that instance is still starting.
    const bool plainStart = commandLine_.plainStart && !commandLine_.installMode &&
                            commandLine_.shellCommand == ShellCommand::kFileNew;
    std::string text;
    if (!plainStart) {
        // The running instance has a current folder of its own.
        if (!MakeFileNameAbsolute(&commandLine_))
            return HandOver::kNotHandedOver;
        text = BuildExecuteString(commandLine_);
        if (text.empty())
            return HandOver::kNotHandedOver;
    }
    // The running instance may still be starting (its lock taken, its socket not yet open).
    const SendResult result =
        SendToStartingInstance(folder / kInstanceSocketFile, text, kInstanceStartWaitMs, kInstanceResultWaitMs);
    if (result == SendResult::kNotCarriedOut) {
        // The running instance shows the failure; a script starting this one learns it here.
        if (!commandLine_.quiet) {
            const char* message = platform::ResourceString(platform::kIdsFailedToOpenDocument);
            std::cerr << "Brevilon: " << commandLine_.fileName << ": " << (message ? message : "") << '\n';
        }
        return HandOver::kFailedThere;
    }
    return WasTaken(result) ? HandOver::kTaken : HandOver::kNotHandedOver;
}

void CPellumApp::StartInstanceServer()
{
    ModalDialogs();
    Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
        RunQueuedCommands();
        event.Skip();
    });
    const std::filesystem::path folder = InstanceFolder(platform::Environment::Current().RuntimeDir());
    instanceServer_.Start(
        folder / kInstanceSocketFile,
        [this](std::string text, ExecuteReply reply) {
            handOverQueue_.Push({std::move(text), std::move(reply)});
            wxWakeUpIdle();
        },
        // Once this instance is up, a plain later start opens its own window.
        [this](std::string_view text) { return !text.empty() || !startupEnded_.load(); });
}

void CPellumApp::RunQueuedCommands()
{
    if (!startupEnded_ || !frame_ || ModalDialogs()->Open() > 0 || wxEventLoopBase::GetActive() != GetMainLoop())
        return;
    for (HandedOverCommand& command : handOverQueue_.TakeAll()) {
        currentReply_ = &command.reply;
        const bool done = OnExecuteCommand(command.text);
        currentReply_ = nullptr;
        command.reply.Send(done);
    }
}

void CPellumApp::OpenFailed()
{
    // The sender hears of it before the failure's message box waits for the user.
    if (currentReply_)
        currentReply_->Send(false);
}

bool CPellumApp::OnExecuteCommand(const std::string& text)
{
    // A window already closing takes no more documents: the sender hears it failed.
    if (!frame_ || frame_->IsBeingDeleted())
        return false;
    if (text.empty()) {
        // A plain later start during start-up: nothing to do but come forward.
        frame_->Screen().ShowForHandOver();
        return true;
    }
    ExecuteCommand command;
    if (!ParseExecuteCommand(text, &command))
        return false;
    frame_->Screen().ShowForHandOver();
    if (command.setOpenMode)
        document_->SetTransientMarker(kDocumentArmed);
    bool handled = false;
    if (command.fileCommand != ExecuteCommand::FileCommand::kNone) {
        handled = frame_->OpenDocument(command.fileName);
        if (handled && command.fileCommand != ExecuteCommand::FileCommand::kOpen)
            frame_->RunCommand(kCmdPrintDirect);
        // A file that did not open fails the command, whatever else it asks.
        if (!handled && currentReply_)
            currentReply_->Send(false);
    }
    // The sender is the program to go back to; its items choose how.
    FrameBack& back = frame_->Back();
    back.Window().SetStartMode(kStartModeBackToWeb);
    for (int startMode : command.startModes)
        back.Window().SetStartMode(startMode);
    if (command.senderWindow != 0)
        back.SetBackWindow(command.senderWindow, back.Window().StartMode());
    if (command.postCommand != 0) {
        const int id = command.postCommand;
        CallAfter([this, id] {
            if (frame_)
                frame_->RunCommand(id);
        });
        handled = true;
    }
    return handled;
}

void CPellumApp::OnTerminateSignal(int)
{
    // Called from the event loop, not in the signal's context.
    if (auto* app = dynamic_cast<CPellumApp*>(wxApp::GetInstance()))
        app->EndOnRequest();
}

void CPellumApp::EndOnRequest()
{
    if (!endRetry_) {
        endRequested_ = std::chrono::steady_clock::now();
        endRetry_ = std::make_unique<wxTimer>();
        endRetry_->Bind(wxEVT_TIMER, [this](wxTimerEvent&) { EndOnRequest(); });
        endRetry_->Start(kEndRetryMs);
    } else if (std::chrono::steady_clock::now() - endRequested_ > kEndGiveUp) {
        // Whatever still holds the program does not let go: it ends as the
        // signal would have ended it.
        std::signal(SIGTERM, SIG_DFL);
        std::raise(SIGTERM);
        return;
    }
    // Open dialogs are cancelled; the window closes once their loops are over.
    if (ModalDialogs()->Open() > 0) {
        ModalDialogs()->CancelAll();
        return;
    }
    if (wxEventLoopBase::GetActive() != GetMainLoop())
        return;
    if (!frame_) {
        ExitMainLoop();
        return;
    }
    // Work of the manager's that waits inside the loop is asked to stop and
    // keeps the window until it has.
    frame_->Close(false);
}

int CPellumApp::OnRun()
{
    common::MessagePrompt prompt;
    common::Prompt* previous = common::SetCurrentPrompt(&prompt);
    UninstallDialog previousUninstallDialog = SetUninstallDialog(RunUninstallDialog);
    ModalDialogs();
    SetSignalHandler(SIGTERM, &CPellumApp::OnTerminateSignal);
    if (StartUp())
        exitCode_ = std::max(exitCode_, wxApp::OnRun());
    endRetry_.reset();
    // A session too short for its first page still registers the program.
    RegisterProgram();
    instanceServer_.Stop();
    if (!uninstall_.marked)
        options_.SaveLastViewMode();
    common::ReleaseSettingsIniPath();
    const int code = ExitCode(exitCode_, commandLine_.quiet, quietExitCode_);
    // After the windows are gone, as the last thing the program does.
    if (uninstall_.marked)
        UninstallProduct(platform::Environment::Current(), uninstall_, SystemProgramRunner());
    SetUninstallDialog(previousUninstallDialog);
    common::SetCurrentPrompt(previous);
    return code;
}

int CPellumApp::OnExit()
{
    document_.reset();
    EndHtmlWindows();
    return wxApp::OnExit();
}

void CPellumApp::ClearBackWindow()
{
    if (frame_)
        frame_->Back().Window().Clear();
}

void CPellumApp::AddToRecentFiles(const std::filesystem::path& path)
{
    if (frame_)
        frame_->Files().AddToRecentFiles(path);
}

std::string CPellumApp::InstrumentMenuText(int entry) const
{
    return frame_ ? frame_->InstrumentMenuText(entry) : std::string();
}

void CPellumApp::SelectInstrumentText(const std::string& text)
{
    if (frame_)
        frame_->SelectInstrumentText(text);
}

} // namespace app
