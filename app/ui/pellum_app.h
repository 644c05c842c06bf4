// CPellumApp: the desktop program's application object. It keeps the
// options and the command line, runs the start-up (options, the program's
// fonts, the frame, the document from the command line or the welcome
// document; or a MIDI export without a window), the main loop and the exit.
#pragma once

#include "app/options/app_options.h"
#include "app/desktop/command_line.h"
#include "app/desktop/execute_command.h"
#include "app/desktop/instance_channel.h"
#include "app/pellum_doc.h"
#include "app/desktop/startup_mode.h"
#include "app/desktop/uninstall.h"

#include <wx/app.h>
#include <wx/timer.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>

namespace app {

class CMainFrame;

// The welcome document opened when the program starts without a file.
inline constexpr const char* kWelcomeDocumentName = "welcome.mtd";
// Environment variable naming a PNG: the window is captured there once the
// first page has been painted, and the program ends (scripts/run without a display).
inline constexpr const char* kScreenshotVariable = "BREVILON_SCREENSHOT";
// How long the splash shows before start-up goes on.
inline constexpr int kSplashPauseMs = 300;
// The latest the work that waits for the first page starts when none is painted.
inline constexpr int kFirstPageWaitMs = 1000;
// The longest the main window waits for the window manager to tell the frame
// it will put around it; a manager that says nothing in time leaves the
// toolkit to find out itself.
inline constexpr int kFrameExtentsWaitMs = 250;

class CPellumApp : public wxApp, public DocumentHost {
public:
    CPellumApp();
    ~CPellumApp() override;

    bool OnInit() override;
    int OnRun() override;
    int OnExit() override;

    AppOptions& Options() { return options_; }
    StartupMode Mode() const { return mode_; }
    bool IsFirstInstance() const { return firstInstance_; }
    // An execute string from another program or a later start (OnDDECommand);
    // true when it was acted on.
    bool OnExecuteCommand(const std::string& text);
    // Help > Uninstall's confirmation; the removal runs at exit.
    bool ConfirmUninstall();
    const UninstallState& Uninstall() const { return uninstall_; }
    // Start-up requests (4234) the main window received.
    int StartupRequests() const { return startupRequests_; }
    const PellumCommandLineInfo& CommandLine() const { return commandLine_; }
    int QuietExitCode() const { return quietExitCode_; }
    // The document's folder for Open, the program folder otherwise.
    std::filesystem::path WelcomeDocument() const;

    // DocumentHost.
    bool IsQuiet() const override { return commandLine_.quiet; }
    void SetQuietFailure() override { quietExitCode_ = 1; }
    bool IsMainWindowHidden() const override { return hidden_; }
    void StopActivePlayer() override {}
    void ClearBackWindow() override;
    void AddToRecentFiles(const std::filesystem::path& path) override;
    std::string InstrumentMenuText(int entry) const override;
    void SelectInstrumentText(const std::string& text) override;
    void OpenFailed() override;

private:
    bool StartUp();
    // Start-up after the splash's pause: the frame shown, the document, Play
    // and the window to go back to, then the server for later starts.
    void ContinueStartUp(bool postStartupRequest);
    // The licence on a first run, the program fonts, "Version", the
    // registration and the first-run steps; false when the licence was refused.
    bool PrepareUser(bool unattended);
    // What nothing on the first page needs waits until it is on screen (or
    // kFirstPageWaitMs): the sound side, the music manager's start and the
    // registration. Runs once.
    void AfterFirstPage();
    // The document type and desktop registration of an ordinary start; runs once.
    void RegisterProgram();
    enum class HandOver {
        kNotHandedOver, // this start goes on with a window of its own
        kTaken,         // the running instance took it: this one ends with 0
        kFailedThere,   // the running instance could not open the file: this one ends with 1
    };
    // A later start: hands the command line (a plain start: the request to
    // come forward) to the running instance.
    HandOver HandOverToRunningInstance();
    // Listens for later starts from the start of start-up on; their commands
    // wait in the queue until start-up has ended.
    void StartInstanceServer();
    // Runs the queued execute strings once start-up has ended, unless a modal
    // dialog is open, and tells each sender the outcome.
    void RunQueuedCommands();
    // SIGTERM, as the desktop sends when the session ends: the program ends
    // as if its window were closed (the manager's work is asked to stop and
    // everything is saved), trying again while work or a dialog holds it.
    static void OnTerminateSignal(int signal);
    void EndOnRequest();

    AppOptions options_;
    PellumCommandLineInfo commandLine_;
    std::unique_ptr<CPellumDoc> document_;
    CMainFrame* frame_ = nullptr;
    std::chrono::steady_clock::time_point lastBackCheck_;
    int quietExitCode_ = 0;
    bool hidden_ = false;
    int exitCode_ = 0;
    StartupMode mode_ = StartupMode::kNormal;
    bool firstInstance_ = true;
    InstanceLock instanceLock_;
    InstanceServer instanceServer_;
    HandOverQueue handOverQueue_;
    // Set on the window thread, read on the server's.
    std::atomic<bool> startupEnded_{false};
    // The sender of the command being carried out, while it is.
    ExecuteReply* currentReply_ = nullptr;
    StartupPlan plan_;
    UninstallState uninstall_;
    int startupRequests_ = 0;
    std::unique_ptr<wxTimer> splashPause_;
    bool registrationPending_ = false;
    bool afterFirstPageDone_ = false;
    bool startupRequestWaiting_ = false;
    std::unique_ptr<wxTimer> firstPageWait_;
    std::unique_ptr<wxTimer> endRetry_;
    std::chrono::steady_clock::time_point endRequested_;
};

// How often an asked-for end is tried again while something holds it, and
// when it stops waiting for that.
inline constexpr int kEndRetryMs = 100;
inline constexpr std::chrono::seconds kEndGiveUp{15};

} // namespace app
