// The help popup: one page of the help book in a small window by the
// pointer, closed when the main window is activated again; and the help ids
// that windows answer F1 with.
#pragma once

#include <wx/frame.h>

#include <filesystem>
#include <string>

class wxHtmlWindow;

namespace app {

class HelpPopup : public wxFrame {
public:
    // Shows `page` ("name.htm" or "name.htm#anchor") of the book in `folder`
    // at `rect` (screen pixels); false when the page is not there.
    virtual bool ShowPage(const std::filesystem::path& folder, const std::string& page, const wxRect& rect) = 0;
    // What it shows: the page's file name and anchor.
    const std::string& Page() const { return page_; }
    wxHtmlWindow* Html() const { return html_; }

protected:
    // Made by the HTML windows module (see html_windows.h).
    HelpPopup() = default;

    wxHtmlWindow* html_ = nullptr;
    std::string page_;
};

// A window's own help id (0 when it has none), answered when F1 is pressed
// while it or one of its children has the focus.
void SetWindowHelpId(wxWindow* window, int helpId);
int WindowHelpId(const wxWindow* window);

} // namespace app
