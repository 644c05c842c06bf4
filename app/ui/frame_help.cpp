// The main frame's help: the help book, its popup, F1 and What's This.
#include "app/ui/frame_help.h"

#include "app/commands/frame_ids.h"
#include "app/ui/main_frame.h"
#include "app/ui/pellum_view.h"
#include "app/ui/tool_bar_combo.h"
#include "common/prompt.h"
#include "common/ui/window_placement_ui.h"
#include "platform/environment.h"
#include "platform/resources.h"

#include <wx/cshelp.h>
#include <wx/menu.h>
#include <wx/sysopt.h>
#include <wx/utils.h>

#include <vector>

namespace app {

FrameHelp::FrameHelp(CMainFrame& frame) : frame_(frame) {}

FrameHelp::~FrameHelp()
{
    // Shutdown guards itself with shutDown_, so when the frame has already called it this second
    // call does nothing.
    Shutdown();
}

void FrameHelp::Init()
{
    frame_.Bind(wxEVT_MENU_CLOSE, [this](wxMenuEvent& event) {
        // Closing a menu clears the tracked item, so a later F1 no longer explains the item last
        // pointed at. Skip lets the event continue to other handlers.
        trackedMenuItem_ = 0;
        event.Skip();
    });
    frame_.Bind(wxEVT_HELP, &FrameHelp::OnHelpEvent, this);
    frame_.Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& event) {
        if (event.GetActive())
            OnFrameActivated();
        event.Skip();
    });
    // Registering as a global event filter lets FilterEvent see key presses in every window of the
    // program. filtering_ makes Shutdown remove the filter only when it was added.
    wxEvtHandler::AddFilter(this);
    filtering_ = true;
    if (CToolBarCombo* bar = frame_.ToolBarCombo()) {
        bar->Bind(wxEVT_TOOL_ENTER, [this](wxCommandEvent& event) {
            // Leaving a tool reports a negative selection, which is stored as wxID_NONE, so
            // HelpIdAt finds no button.
            hoveredTool_ = event.GetSelection() >= 0 ? event.GetSelection() : wxID_NONE;
            event.Skip();
        });
    }
}

void FrameHelp::Shutdown()
{
    // Shutdown may run from both the frame and the destructor; only the first call acts.
    if (shutDown_)
        return;
    shutDown_ = true;
    if (filtering_) {
        wxEvtHandler::RemoveFilter(this);
        filtering_ = false;
    }
    // popup_ is a weak reference, so a popup the toolkit has already destroyed reads as null and
    // is not destroyed twice.
    if (popup_)
        popup_->Destroy();
}

bool FrameHelp::OnCommand(int id)
{
    switch (id) {
    case kCmdHelpTopics:
    case kCmdDefaultHelp:
    case kCmdHelpContents:
        // Help Topics, the default help command and Help Contents all show the book's contents
        // page.
        ShowHelpTopic(0);
        return true;
    case kCmdHelp:
        // The Help command behaves like pressing F1 in the window that has the focus.
        OnF1(wxWindow::FindFocus());
        return true;
    case kCmdHelpIndex:
        if (HelpBook* help = EnsureHelp())
            help->DisplayIndex();
        return true;
    case kCmdContextHelp: {
        // Constructing wxContextHelp starts the toolkit's What's This mode. It runs within the
        // constructor, so the object is not used afterwards.
        wxContextHelp contextHelp(&frame_);
        return true;
    }
    default:
        return false;
    }
}

HelpBook* FrameHelp::EnsureHelp()
{
    if (help_)
        return help_.get();
    std::string error;
    HtmlWindows* windows = LoadHtmlWindows(&error);
    if (!windows) {
        // The failure message is shown at most once per FrameHelp. Later calls return null without
        // a message.
        if (!helpFailureShown_) {
            helpFailureShown_ = true;
            common::ShowMessage(platform::ResourceText(platform::kIdsHelpOpenFailed) + error,
                platform::ResourceText(platform::kIdsAppTitle), common::kMbOk | common::kMbIconWarning, &frame_);
        }
        return nullptr;
    }
    // The system's type database may call ".htm" XHTML, which the HTML
    // window would show as plain text; the toolkit's own table knows better.
    wxSystemOptions::SetOption("filesys.no-mimetypesmanager", 1);
    help_ = windows->OpenHelpBook(&frame_, HelpBookPath());
    return help_.get();
}

std::filesystem::path FrameHelp::HelpBookPath() const
{
    return platform::Environment::Current().ProgramDataDir() / kHelpBookFolder / kHelpBookFile;
}

bool FrameHelp::ShowHelpTopic(int helpId)
{
    // The requested page and the request count are recorded before loading, so they reflect F1's
    // choice even when the help cannot open.
    lastHelpPage_ = helpId != 0 ? HelpPageForId(helpId) : std::string();
    ++helpRequests_;
    HelpBook* help = EnsureHelp();
    if (!help)
        return false;
    if (helpId != 0) {
        if (const std::string page = HelpPageForId(helpId); !page.empty() && help->Display(page))
            return true;
    }
    // An id with no page, or a page the book fails to display, falls back to the contents, as does
    // id 0.
    return help->DisplayContents();
}

int FrameHelp::HelpIdAt(wxWindow* window, const wxPoint& screenPoint) const
{
    // The search walks outwards from `window` and stops at the first window that answers. It also
    // stops at a top-level window, so a separate window never takes on ids belonging to the
    // frame's windows.
    for (; window; window = window->GetParent()) {
        if (window == frame_.View()) {
            const wxPoint point = window->ScreenToClient(screenPoint);
            // Points outside the view's client area give 0 rather than a hit test.
            return wxRect(window->GetClientSize()).Contains(point) ? frame_.View()->GetHitCommandId(point) : 0;
        }
        const CToolBarCombo* bar = frame_.ToolBarCombo();
        if (bar && bar->IsBarWindow(window)) {
            // The toolkit cannot say which button lies at a point; the one the
            // pointer entered last is the one under it.
            return hoveredTool_ != wxID_NONE && window->GetScreenRect().Contains(screenPoint)
                       ? kHelpIdCommandBase + FromWindowId(hoveredTool_)
                       : 0;
        }
        // A control sitting directly on a toolbar window takes its topic from its own window id.
        if (bar && bar->IsBarWindow(window->GetParent()))
            return kHelpIdCommandBase + FromWindowId(window->GetId());
        if (const int id = WindowHelpId(window); id != 0)
            return id;
        if (window->IsTopLevel())
            break;
    }
    return 0;
}

bool FrameHelp::ShowHelpPopup(int helpId)
{
    // Without a book in place no popup is shown and false is returned.
    if (!HelpPathSet())
        return false;
    // The help marks' own topic opens in the full help window, not in the popup.
    if (helpId == kHelpIdHelpMarks)
        return ShowHelpTopic(helpId);
    const std::string page = HelpPageForId(helpId);
    if (page.empty())
        return false;
    const platform::gfx::Rect rect = HelpPopupRect({wxGetMousePosition().x, wxGetMousePosition().y},
                                                   common::CurrentScreenLayout());
    // The popup is made once and reused. If it has been destroyed, the weak reference is null and
    // a new one is made.
    if (!popup_)
        popup_ = LoadHtmlWindows()->NewHelpPopup(&frame_);
    return popup_->ShowPage(HelpBookPath().parent_path(), page,
                            wxRect(rect.left, rect.top, rect.Width(), rect.Height()));
}

bool FrameHelp::CloseHelpPopup()
{
    if (!popup_ || !popup_->IsShown())
        return false;
    popup_->Close(true);
    return true;
}

void FrameHelp::OnFrameActivated()
{
    if (popup_)
        popup_->Close(true);
}

void FrameHelp::OnF1(wxWindow* focus)
{
    // Each chain entry says whether a window answers and with which id, from the focus outwards.
    // For example, an unnamed child inside a dialog with id 500 gives {false,0}, {true,500}.
    std::vector<WindowHelp> chain;
    const CToolBarCombo* bar = frame_.ToolBarCombo();
    for (wxWindow* window = focus; window; window = window->GetParent()) {
        if (window == &frame_) {
            // The main window answers with what lies under the pointer: a
            // mark in the score, a toolbar button; else the score window's page.
            const wxPoint pointer = wxGetMousePosition();
            wxWindow* under = wxFindWindowAtPoint(pointer);
            // The pointer is hit-tested only when the window under it belongs to this frame;
            // otherwise the main window's page is used.
            const int id = under && wxGetTopLevelParent(under) == &frame_ ? HelpIdAt(under, pointer) : 0;
            chain.push_back({true, id != 0 ? id : kHelpIdMainWindow});
            break;
        }
        if (const int id = WindowHelpId(window); id != 0)
            chain.push_back({true, id});
        else if (bar && window->GetParent() && bar->IsBarWindow(window->GetParent()))
            // A toolbar control with the focus (the tempo box after a click) has a topic of its own.
            chain.push_back({true, kHelpIdCommandBase + FromWindowId(window->GetId())});
        else if (window->IsTopLevel()) {
            // A window of its own without a page: the help's contents, never
            // the topic of whatever the pointer rests on behind it.
            chain.push_back({true, 0});
            break;
        } else
            chain.push_back({false, 0});
    }
    // With no focus, or when the last entry does not answer, a contents entry closes the chain.
    // ResolveF1Help then always has an answer to weigh against the tracked menu item.
    if (chain.empty() || !chain.back().answers)
        chain.push_back({true, 0});
    const F1Help help = ResolveF1Help(trackedMenuItem_, chain);
    ShowHelpTopic(help.kind == F1Help::kTopic ? help.helpId : 0);
}

int FrameHelp::FilterEvent(wxEvent& event)
{
    // Only key-down events are looked at, and none after shutdown, since by then the filter is
    // being removed.
    if (event.GetEventType() != wxEVT_KEY_DOWN || shutDown_)
        return Event_Skip;
    const auto& key = static_cast<wxKeyEvent&>(event);
    // Shift+F1 is context help; with Ctrl nothing.
    if (key.GetKeyCode() != WXK_F1 || key.HasAnyModifiers())
        return Event_Skip;
    // Returning Event_Processed keeps plain F1 from reaching any other handler.
    OnF1(wxWindow::FindFocus());
    return Event_Processed;
}

void FrameHelp::OnHelpEvent(wxHelpEvent& event)
{
    // With Ctrl or Shift held the help event is ignored.
    if (wxGetKeyState(WXK_CONTROL) || wxGetKeyState(WXK_SHIFT))
        return;
    wxWindow* target = dynamic_cast<wxWindow*>(event.GetEventObject());
    const int id = HelpIdAt(target, event.GetPosition());
    if (id != 0)
        ShowHelpTopic(id);
    else
        ShowHelpTopic(0);
}

void FrameHelp::TrackMenuItem(int windowId)
{
    // The window id is turned into a command id. Zero or negative ids, such as no item, clear the
    // tracking.
    trackedMenuItem_ = windowId > 0 ? FromWindowId(windowId) : 0;
}

} // namespace app
