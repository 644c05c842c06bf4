// CPellumApp: the desktop program's application object. It keeps the
// options and the command line, runs the start-up (options, the program's
// fonts, the frame, the document from the command line or the welcome
// document; or a MIDI export without a window), the main loop and the exit.
#pragma once

#include "app/app_options.h"
#include "app/command_line.h"
#include "app/pellum_doc.h"

#include <wx/app.h>

#include <filesystem>
#include <memory>

namespace app {

class CMainFrame;

// The welcome document opened when the program starts without a file.
inline constexpr const char* kWelcomeDocumentName = "welcome.mtd";
// Environment variable naming a PNG: the window is captured there once the
// first page has been painted, and the program ends (scripts/run without a display).
inline constexpr const char* kScreenshotVariable = "BREVILON_SCREENSHOT";

class CPellumApp : public wxApp, public DocumentHost {
public:
    CPellumApp();
    ~CPellumApp() override;

    bool OnInit() override;
    int OnRun() override;
    int OnExit() override;

    AppOptions& Options() { return options_; }
    const PellumCommandLineInfo& CommandLine() const { return commandLine_; }
    int QuietExitCode() const { return quietExitCode_; }
    // The document's folder for Open, the program folder otherwise.
    std::filesystem::path WelcomeDocument() const;

    // DocumentHost.
    bool IsQuiet() const override { return commandLine_.quiet; }
    void SetQuietFailure() override { quietExitCode_ = 1; }
    bool IsMainWindowHidden() const override { return hidden_; }
    void StopActivePlayer() override {}
    void ClearBackWindow() override {}
    void AddToRecentFiles(const std::filesystem::path&) override {}

private:
    // The command-line MIDI export, without a window; the exit code.
    int RunMidiExport();
    bool StartUp();

    AppOptions options_;
    PellumCommandLineInfo commandLine_;
    std::unique_ptr<CPellumDoc> document_;
    CMainFrame* frame_ = nullptr;
    int quietExitCode_ = 0;
    bool hidden_ = false;
    int exitCode_ = 0;
};

} // namespace app
