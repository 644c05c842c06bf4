// A viewer control put together in the test process as the module puts it
// together: the window side, the downloads against a loopback server, the
// core with a recording launcher, and scripted dialogs. A test gives the
// PARAMs, shows the control in a frame and waits for what it checks.
#pragma once

#include "app/printing/pdf_print_surface.h"
#include "app/printing/print_engine.h"
#include "app/printing/web_print.h"
#include "support/gui_test.h"
#include "support/loopback_http_server.h"
#include "support/program_fonts_setup.h"
#include "support/scripted_prompt.h"
#include "support/temp_environment.h"
#include "tools/writer/container_writer.h"
#include "viewer_control/download_service.h"
#include "viewer_control/ui/win_ui.h"
#include "viewer_control/viewer_core.h"

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/timer.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace viewer_ui_test {

class ListParams final : public viewer::ITagParameters {
public:
    explicit ListParams(std::vector<std::pair<std::string, std::string>> params) : params_(std::move(params)) {}
    bool Next(std::string& name, std::string& value, bool& hasValue) override
    {
        if (next_ >= params_.size())
            return false;
        name = params_[next_].first;
        value = params_[next_].second;
        hasValue = true;
        ++next_;
        return true;
    }

private:
    std::vector<std::pair<std::string, std::string>> params_;
    size_t next_ = 0;
};

class TestHost final : public viewer::IDownloadHost {
public:
    viewer::CWinUI* ui = nullptr;
    std::string page;
    std::vector<std::string> statuses;
    void PostToControl(std::function<void()> work) override
    {
        ui->PostToWindow([work = std::move(work)](viewer::CWinUI&) { work(); });
    }
    bool NavigateBrowser(const std::string&, const char*) override { return false; }
    void SetBrowserStatusText(const char* text) override { statuses.push_back(text ? text : ""); }
    bool OpenReplyWindow(const std::string&) override { return false; }
    std::string BrowserUserAgent() override { return "viewer-ui-test"; }
    std::string ModuleFolder() override { return ""; }
    std::string PageAddress() override { return page; }
};

class RecordingLauncher final : public viewer::IPlayerLauncher {
public:
    void ResetLookup() override {}
    bool FindProgram(bool) override { return true; }
    int HandOff(const std::string& path, bool guitar, bool cdMode) override
    {
        handOffs.push_back({path, guitar, cdMode});
        return 0;
    }
    void Terminate() override {}
    struct HandOffCall {
        std::string path;
        bool guitar;
        bool cdMode;
    };
    std::vector<HandOffCall> handOffs;
};

// Prints every page to a PDF file without a dialog.
class PdfPrintHost final : public app::WebPrintHost {
public:
    explicit PdfPrintHost(std::filesystem::path file) : file_(std::move(file)) {}
    app::PrintDialogOutcome RunPrintDialog(app::PrintSettings& settings) override
    {
        ++dialogs;
        app::PrintDialogOutcome outcome;
        outcome.kind = app::PrintDialogOutcome::kOk;
        outcome.hasPrinter = true;
        outcome.fromPage = 1;
        outcome.toPage = settings.pageCount;
        return outcome;
    }
    int PrintOnPrinter(const score::MtdFile& document, const app::PrintJob& job, const app::PrintSettings&) override
    {
        std::string error;
        return app::PrintJobToPdfFile(document, job, file_, &error);
    }
    int dialogs = 0;

private:
    std::filesystem::path file_;
};

// Answers the control's dialogs from the test, or hands them to the real
// ones, which the test then drives (DriveDialog).
class ScriptedDialogs final : public viewer::IViewerDialogs {
public:
    explicit ScriptedDialogs(std::filesystem::path pdf) : printHost(std::move(pdf)) {}
    SaveAnswer AskSavePath(wxWindow* owner, const SaveRequest& request) override
    {
        requests.push_back(request);
        if (realSaveDialog)
            return viewer::ToolkitViewerDialogs().AskSavePath(owner, request);
        SaveAnswer answer;
        answer.path = savePath.value_or("");
        answer.always = request.always;
        return answer;
    }
    app::WebPrintHost& PrintHost(wxWindow* owner) override
    {
        return realPrintDialog ? viewer::ToolkitViewerDialogs().PrintHost(owner) : printHost;
    }
    // One item of a menu shown: its text, or empty for a separator.
    struct MenuItemShown {
        std::string text;
        bool enabled = false;
        bool checked = false;
    };
    int ChooseFromMenu(wxWindow*, wxMenu& menu, const wxPoint&) override
    {
        menus.emplace_back();
        int chosen = wxID_NONE;
        for (const wxMenuItem* item : menu.GetMenuItems()) {
            if (item->IsSeparator()) {
                menus.back().push_back({});
                continue;
            }
            const std::string text = item->GetItemLabel().utf8_string();
            menus.back().push_back({text, item->IsEnabled(), item->IsCheckable() && item->IsChecked()});
            if (text == menuChoice)
                chosen = item->GetId();
        }
        return chosen;
    }
    std::optional<std::string> savePath;
    bool realSaveDialog = false;
    bool realPrintDialog = false;
    std::vector<SaveRequest> requests;
    std::string menuChoice; // the text of the item to choose; none when empty
    std::vector<std::vector<MenuItemShown>> menus;
    PdfPrintHost printHost;
};

class ControlTest : public testing_support::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        if (IsSkipped())
            return;
        testing_support::InstallProgramFonts();
    }
    void TearDown() override
    {
        driver_.reset();
        DisposeControl();
        GuiTest::TearDown();
    }

    // Ends the control and its frame, so that a test can make another.
    void DisposeControl()
    {
        if (core_)
            core_->Teardown();
        if (frame_)
            frame_->Destroy();
        frame_ = nullptr;
        testing_support::PumpEvents();
        core_.reset();
        browser_.reset();
        ui_.reset();
    }

    // Serves a score of `pages` pages and makes the control with SRC naming it.
    std::string ServeScore(int pages, bool playable = false, const std::string& path = "/music/score.mtd")
    {
        mtdwriter::ScoreSpec spec = mtdwriter::MakeExampleScore(pages, true);
        if (playable)
            spec.scoreData = std::vector<uint8_t>(64, 0);
        return ServeBytes(mtdwriter::WriteScoreFile(spec), path);
    }
    std::string ServeBytes(const std::vector<uint8_t>& bytes, const std::string& path)
    {
        served_.assign(bytes.begin(), bytes.end());
        testing_support::LoopbackReply reply;
        reply.contentType = "application/x-velmora";
        reply.body = served_;
        server_.Serve(path, reply);
        return server_.Address(path);
    }

    void MakeControl(std::vector<std::pair<std::string, std::string>> params, wxSize size = wxSize(800, 600),
                     viewer::IPlayerLauncher* launcher = nullptr)
    {
        ui_ = std::make_unique<viewer::CWinUI>();
        ui_->SetDialogs(&dialogs_);
        host_.ui = ui_.get();
        host_.page = page_.empty() ? server_.Address("/page.html") : page_;
        browser_ = std::make_unique<viewer::CDownloadService>(host_);
        viewer::ViewerServices services;
        services.launcher = launcher ? launcher : &launcher_;
        core_ = std::make_unique<viewer::CViewerCore>(services);
        ListParams reader(std::move(params));
        core_->Initialize(ui_.get(), browser_.get(), &reader);
        frame_ = new wxFrame(nullptr, wxID_ANY, "control", wxDefaultPosition, size);
        ui_->CreateControl(frame_, wxPoint(0, 0), frame_->GetClientSize());
        testing_support::ShowAndWait(*frame_);
    }

    // Waits until the whole document arrived and its first page was drawn;
    // a document the page lets the user keep asks whether to save it now,
    // which is answered No.
    bool WaitForDocument(int pages, bool kept = false)
    {
        if (kept)
            prompt_.Expect("Wouldn't you like to save", common::kIdNo);
        return testing_support::PumpUntil(
            [&] {
                return core_->Reader().PageCount() == pages && core_->Saving().State() == viewer::kSaveDone
                    && core_->View().Display() == viewer::PageDisplay::kPages;
            },
            600);
    }

    // Runs `step` on the shown modal dialog of type Dialog every 20 ms until
    // it answers true; a dialog still up after 30 s is cancelled, and the
    // test fails.
    template <class Dialog>
    void DriveDialog(std::function<bool(Dialog&)> step)
    {
        driver_ = std::make_unique<wxTimer>();
        auto ticks = std::make_shared<int>(0);
        driver_->Bind(wxEVT_TIMER, [this, step, ticks](wxTimerEvent&) {
            for (wxWindow* window : wxTopLevelWindows) {
                auto* dialog = dynamic_cast<Dialog*>(window);
                if (!dialog || !dialog->IsModal())
                    continue;
                if (step(*dialog)) {
                    driver_->Stop();
                } else if (++*ticks > 1500) {
                    ADD_FAILURE() << "the dialog never reached what the test waits for";
                    driver_->Stop();
                    dialog->EndModal(wxID_CANCEL);
                }
                return;
            }
        });
        driver_->Start(20);
    }

    std::unique_ptr<wxTimer> driver_;
    testing_support::TempEnvironment environment_;
    testing_support::ScriptedPrompt prompt_;
    testing_support::LoopbackHttpServer server_;
    std::string served_;
    // The address of the page the control is on; the server's when empty.
    std::string page_;
    TestHost host_;
    RecordingLauncher launcher_;
    ScriptedDialogs dialogs_{environment_.Root() / "printed.pdf"};
    std::unique_ptr<viewer::CWinUI> ui_;
    std::unique_ptr<viewer::CDownloadService> browser_;
    std::unique_ptr<viewer::CViewerCore> core_;
    wxFrame* frame_ = nullptr;
};

} // namespace viewer_ui_test
