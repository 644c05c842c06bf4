// A window test's main frame on a document of its own, in the test's own
// environment, with the program fonts usable and the options loaded.
#pragma once

#include "app/options/app_options.h"
#include "app/pellum_doc.h"
#include "app/playback_session.h"
#include "app/ui/main_frame.h"
#include "app/ui/pellum_view.h"
#include "support/gui_test.h"
#include "support/program_fonts_setup.h"
#include "support/stub_document_host.h"
#include "support/temp_environment.h"

#include <filesystem>
#include <memory>

namespace app_test {

class MainFrameTest : public testing_support::GuiTest {
protected:
    // The options are loaded here; a fixture changes them before CreateFrame.
    void SetUp() override
    {
        GuiTest::SetUp();
        if (IsSkipped())
            return;
        testing_support::InstallProgramFonts();
        options_.Load();
    }
    void TearDown() override
    {
        if (frame_) {
            // A test's output devices go with its fixture: the closing frame
            // must not reach them.
            if (app::PlaybackSession* session = frame_->Session())
                session->SetOutputDevices(nullptr);
            frame_->Destroy();
            frame_ = nullptr;
            testing_support::PumpEvents();
        }
        GuiTest::TearDown();
        document_.reset();
    }
    void CreateFrame(int width, int height)
    {
        document_ = std::make_unique<app::CPellumDoc>(host_);
        frame_ = new app::CMainFrame(options_, *document_);
        frame_->SetSize(width, height);
    }
    // Opens the score and shows the frame until it is laid out and painted.
    bool OpenAndShow(const std::filesystem::path& score)
    {
        return frame_->OpenDocument(score) && testing_support::ShowAndWait(*frame_);
    }
    void Run(int command)
    {
        frame_->RunCommand(command);
        testing_support::PumpEvents();
    }
    app::CPellumView& View() { return *frame_->View(); }

    testing_support::TempEnvironment env_;
    testing_support::StubDocumentHost host_;
    app::AppOptions options_;
    std::unique_ptr<app::CPellumDoc> document_;
    app::CMainFrame* frame_ = nullptr;
};

} // namespace app_test
