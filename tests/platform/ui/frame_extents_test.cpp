// The window manager's frame, learned before the first window shows: with no
// manager there is no answer; openbox's answer is the frame it then puts
// around a real window, and a window with a menu bar given it beforehand
// keeps its outer size and shows without the toolkit complaining on the
// terminal about a layout too small for the menu bar.
#include "platform/ui/frame_extents.h"

#include "support/gui_test.h"
#include "support/stderr_capture.h"
#include "support/window_manager.h"
#include "support/x_screen.h"

#include <wx/frame.h>
#include <wx/menu.h>

#include <X11/Xatom.h>

#include <vector>

namespace {

using namespace std::chrono_literals;
using testing_support::PumpUntil;

class FrameExtentsTest : public testing_support::GuiTest { };

// The frame the manager has put around the mapped window titled `title`.
std::vector<long> FrameOf(testing_support::XScreen& screen, const std::string& title)
{
    std::vector<long> extents;
    for (Window window : screen.Matching(title)) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(screen.X(), window, XInternAtom(screen.X(), "_NET_FRAME_EXTENTS", False), 0, 4, False,
                XA_CARDINAL, &type, &format, &items, &after, &data)
                == Success
            && data && format == 32 && items == 4) {
            const auto* values = reinterpret_cast<const long*>(data);
            extents.assign(values, values + 4);
        }
        if (data)
            XFree(data);
    }
    return extents;
}

TEST_F(FrameExtentsTest, TheManagersAnswerIsTheFrameItGivesAndAWindowGivenItStartsAtItsSize)
{
    testing_support::XScreen screen;
    ASSERT_TRUE(screen.Ok());
    EXPECT_FALSE(platform::AskFrameExtents(200ms)) << "no window manager runs yet";

    testing_support::WindowManager manager;
    ASSERT_TRUE(manager.Ok()) << "openbox did not take the test's display";
    const std::optional<platform::FrameExtents> extents = platform::AskFrameExtents(10s);
    ASSERT_TRUE(extents);
    EXPECT_GT(extents->top, 0) << "a title bar";

    testing_support::StderrCapture terminal;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Framed", wxDefaultPosition, wxSize(640, 480));
    auto* bar = new wxMenuBar;
    for (const char* title : {"&File", "&Edit", "&View", "&Select", "&Play", "&Help"}) {
        auto* menu = new wxMenu;
        menu->Append(wxID_ANY, "Item");
        bar->Append(menu, title);
    }
    frame->SetMenuBar(bar);
    ASSERT_TRUE(platform::PresetFrameExtents(*frame, *extents));
    ASSERT_TRUE(testing_support::ShowAndWait(*frame));
    const std::vector<long> expected{extents->left, extents->right, extents->top, extents->bottom};
    EXPECT_TRUE(PumpUntil([&] { return FrameOf(screen, "Framed") == expected; })) << "the manager's frame differs";
    EXPECT_EQ(frame->GetSize(), wxSize(640, 480)) << "the outer size is kept";
    EXPECT_EQ(frame->GetClientSize().x, 640 - extents->left - extents->right);
    EXPECT_FALSE(platform::PresetFrameExtents(*frame, *extents)) << "a shown window keeps its frame";
    frame->Destroy();
    testing_support::PumpEvents();
    EXPECT_EQ(terminal.Said(), "");
}

} // namespace
