// The main frame's help: the help book and its window, the small popup for
// the help marks of the score, F1 anywhere in the program (the tracked menu
// item, the focused window or what lies under the pointer), What's This and
// the help commands of the Help menu.
#pragma once

#include "app/commands/frame_ids.h"
#include "app/help_topics.h"
#include "app/help/ui/help_popup.h"
#include "app/ui/html_windows.h"

#include <wx/eventfilter.h>
#include <wx/weakref.h>

#include <filesystem>
#include <memory>
#include <string>

class wxHtmlHelpController;

namespace app {

class CMainFrame;

inline constexpr const char* kHelpBookFolder = "help";
inline constexpr const char* kHelpBookFile = "brevilon.hhp";

class FrameHelp : public wxEventFilter {
public:
    explicit FrameHelp(CMainFrame& frame);
    ~FrameHelp() override;

    // Once the frame's bars and view exist: F1, What's This, the tracked
    // menu item and the hovered toolbar button are followed from then on.
    void Init();
    // Before the frame's windows go: F1 is no longer caught, the popup goes.
    void Shutdown();
    // A help command of the Help menu; false for another command.
    bool OnCommand(int id);

    // The book's page for a help id (its contents for 0 or an id the book
    // does not know), contents and index.
    bool ShowHelpTopic(int helpId);
    // The help window's controller; null where the help cannot be opened.
    wxHtmlHelpController* Controller()
    {
        HelpBook* help = EnsureHelp();
        return help ? help->Controller() : nullptr;
    }
    // The page the last help request asked for (empty: the contents) and
    // how many requests were made: what F1 chose, whatever the help window did.
    const std::string& LastHelpPage() const { return lastHelpPage_; }
    int HelpRequests() const { return helpRequests_; }
    std::filesystem::path HelpBookPath() const;
    // The help book was found beside the program.
    bool HelpPathSet()
    {
        HelpBook* help = EnsureHelp();
        return help && help->Added();
    }
    // The help id of what lies under a screen point in `window`: a mark in
    // the score, a toolbar button or control, a window with an id of its own.
    int HelpIdAt(wxWindow* window, const wxPoint& screenPoint) const;
    // The page for a help mark in a small window by the pointer; the marks'
    // own topic goes to the help window. False when nothing was shown.
    bool ShowHelpPopup(int helpId);
    // Closes the help popup when it shows; false when none did.
    bool CloseHelpPopup();
    HelpPopup* Popup() const { return popup_.get(); }
    // F1 with the focus in `focus`: the help of the tracked menu item, of the
    // first window outwards with an id, or of the mark under the pointer.
    void OnF1(wxWindow* focus);
    // The frame became active: an open help popup closes.
    void OnFrameActivated();
    // wxEventFilter: F1 anywhere in the program while the frame lives.
    int FilterEvent(wxEvent& event) override;
    // The menu item under the pointer (its window id), the one F1 explains.
    void TrackMenuItem(int windowId);

private:
    // The help book is read at its first use; null (once said so) where the
    // module of the HTML windows cannot be loaded.
    HelpBook* EnsureHelp();
    void OnHelpEvent(wxHelpEvent& event);

    CMainFrame& frame_;
    std::unique_ptr<HelpBook> help_;
    bool helpFailureShown_ = false;
    std::string lastHelpPage_;
    int helpRequests_ = 0;
    wxWeakRef<HelpPopup> popup_;
    bool filtering_ = false;
    bool shutDown_ = false;
    int trackedMenuItem_ = 0;
    int hoveredTool_ = wxID_NONE;
};

} // namespace app
