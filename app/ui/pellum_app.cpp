// The application object: start-up, main loop and exit.
#include "app/ui/pellum_app.h"

#include "app/ui/main_frame.h"
#include "app/ui/pellum_view.h"
#include "common/ui/message_prompt.h"
#include "fonts/program_fonts.h"
#include "platform/environment.h"
#include "platform/ui/window_capture.h"
#include "score/fontfiles.h"

#include <wx/image.h>

#include <cstdlib>
#include <iostream>

namespace app {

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
         {environment.ProgramDir() / kWelcomeDocumentName, environment.ProgramDir() / "samples" / kWelcomeDocumentName}) {
        std::error_code error;
        if (std::filesystem::exists(candidate, error))
            return candidate;
    }
    return environment.ProgramDir() / kWelcomeDocumentName;
}

bool CPellumApp::StartUp()
{
    std::vector<std::string> arguments;
    std::vector<const char*> pointers;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(argv[i].utf8_string());
    for (const std::string& argument : arguments)
        pointers.push_back(argument.c_str());
    ParseCommandLine(static_cast<int>(pointers.size()), pointers.data(), &commandLine_);
    options_.Load();
    wxInitAllImageHandlers();
    static FontInstaller fonts;
    fonts.Install(fonts::ProgramFontResource, platform::Environment::Current().ProgramDir(), true);

    document_ = std::make_unique<CPellumDoc>(*this);
    frame_ = new CMainFrame(options_, *document_);
    SetTopWindow(frame_);

    const char* screenshot = std::getenv(kScreenshotVariable);
    if (screenshot && *screenshot) {
        const std::string target = screenshot;
        frame_->View()->SetFirstPaintHandler([this, target] {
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
    }
    frame_->Show();

    std::filesystem::path file = commandLine_.fileName;
    if (file.empty() && options_.autoStartOption) {
        file = WelcomeDocument();
        document_->SetTransientMarker(kDocumentArmed);
    }
    if (!file.empty())
        frame_->OpenDocument(file);
    else
        frame_->View()->OnInitialUpdate();
    return true;
}

int CPellumApp::OnRun()
{
    common::MessagePrompt prompt;
    common::Prompt* previous = common::SetCurrentPrompt(&prompt);
    if (StartUp())
        exitCode_ = std::max(exitCode_, wxApp::OnRun());
    common::SetCurrentPrompt(previous);
    options_.SaveLastViewMode();
    return quietExitCode_ != 0 ? quietExitCode_ : exitCode_;
}

int CPellumApp::OnExit()
{
    document_.reset();
    return wxApp::OnExit();
}

} // namespace app
