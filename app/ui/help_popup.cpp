// The help popup and the windows' help ids.
#include "app/ui/help_popup.h"

#include <wx/filename.h>
#include <wx/html/htmlwin.h>
#include <wx/sizer.h>

#include <unordered_map>

namespace app {

// A tool window that floats over its owner and can be resized.
HelpPopup::HelpPopup(wxWindow* owner)
    : wxFrame(owner, wxID_ANY, "Help", wxDefaultPosition, wxDefaultSize,
              wxCAPTION | wxCLOSE_BOX | wxRESIZE_BORDER | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT)
{
    html_ = new wxHtmlWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHW_SCROLLBAR_AUTO);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(html_, 1, wxEXPAND);
    SetSizer(sizer);
    // Links inside the book stay in this window; others are not followed.
    html_->Bind(wxEVT_HTML_LINK_CLICKED, [this](wxHtmlLinkEvent& event) {
        const wxString href = event.GetLinkInfo().GetHref();
        if (href.StartsWith("http:") || href.StartsWith("https:") || href.StartsWith("mailto:"))
            return;
        event.Skip();
    });
}

// Example: "intro.htm#tempo" gives the file "intro.htm", and "#tempo" is appended to its file URL.
// "", "a/b.htm" and anything containing ".." are refused. On any failure it returns false without
// showing, and `page_` is left unchanged.
bool HelpPopup::ShowPage(const std::filesystem::path& folder, const std::string& page, const wxRect& rect)
{
    const std::string::size_type hash = page.find('#');
    const std::string file = page.substr(0, hash);
    // Only plain file names of the book's own folder.
    if (file.empty() || file.find('/') != std::string::npos || file.find("..") != std::string::npos)
        return false;
    const std::filesystem::path path = folder / file;
    std::error_code error;
    // The error_code overload does not throw; a missing path, or one that is not a regular file,
    // gives false.
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    wxString location = wxFileName::FileNameToURL(wxFileName(wxString::FromUTF8(path.string())));
    if (hash != std::string::npos)
        location += wxString::FromUTF8(page.substr(hash));
    // Sized first, so that the page is laid out where its anchor is sought.
    SetSize(rect);
    Layout();
    if (!html_->LoadPage(location))
        return false;
    page_ = page;
    if (!html_->GetOpenedPageTitle().empty())
        SetTitle(html_->GetOpenedPageTitle());
    Show();
    Raise();
    return true;
}

namespace {

// Function-local static: the map is created on first use and shared by every window.
std::unordered_map<const wxWindow*, int>& HelpIds()
{
    static std::unordered_map<const wxWindow*, int> ids;
    return ids;
}

} // namespace

void SetWindowHelpId(wxWindow* window, int helpId)
{
    if (!window)
        return;
    // The destroy handler is bound only the first time a window is seen; later calls just replace
    // the id.
    const bool known = HelpIds().count(window) != 0;
    HelpIds()[window] = helpId;
    if (!known) {
        window->Bind(wxEVT_DESTROY, [window](wxWindowDestroyEvent& event) {
            // The event object is compared so that only this window's own destruction erases its
            // entry.
            if (event.GetEventObject() == window)
                HelpIds().erase(window);
            event.Skip();
        });
    }
}

int WindowHelpId(const wxWindow* window)
{
    const auto found = HelpIds().find(window);
    // Windows with no id recorded give 0.
    return found == HelpIds().end() ? 0 : found->second;
}

} // namespace app
