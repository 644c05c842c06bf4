// A status bar whose panes are wider than the bar itself, as while a window
// is still being made: setting their texts keeps them and hands the toolkit
// no rectangle of negative size to repaint.
#include "common/ui/field_status_bar.h"

#include "support/gui_test.h"

#include <wx/frame.h>

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

using testing_support::GuiTest;
using testing_support::PumpEvents;

class FieldStatusBarTest : public GuiTest {};

TEST_F(FieldStatusBarTest, PanesWiderThanTheBarTakeTheirTextQuietly)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "narrow", wxPoint(30, 30), wxSize(60, 80));
    auto* bar = new common::CFieldStatusBar(frame, 4);
    const int widths[] = {-1, 150, 120, 130};
    bar->SetStatusWidths(4, widths);
    frame->SetStatusBar(bar);
    frame->Show();
    PumpEvents();

    // What the drawing library says about bad rectangles goes to standard error.
    const std::string log = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/field_status_bar_" +
                            std::to_string(getpid()) + ".txt";
    std::fflush(stderr);
    const int saved = dup(2);
    const int into = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(into, 2);
    close(into);
    for (int field = 0; field < 4; ++field)
        bar->SetStatusText(wxString::Format("Page %d of 9", field), field);
    PumpEvents();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::ifstream in(log);
    const std::string said{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::remove(log.c_str());

    EXPECT_EQ(said.find("Invalid rectangle"), std::string::npos) << said;
    for (int field = 0; field < 4; ++field)
        EXPECT_EQ(bar->GetStatusText(field), wxString::Format("Page %d of 9", field)) << field;
    frame->Destroy();
    PumpEvents();
}

} // namespace
