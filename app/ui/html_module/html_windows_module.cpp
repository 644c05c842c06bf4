// vlhtmlwin.so: the windows that show HTML, with the toolkit's HTML library,
// which the program loads only when one of them is first shown.
#include "app/help/ui/help_popup.h"
#include "app/ui/html_windows.h"

#include <wx/filename.h>
#include <wx/html/helpctrl.h>
#include <wx/html/htmlcell.h>
#include <wx/html/htmlwin.h>
#include <wx/sizer.h>

namespace app {

namespace {

class HtmlHelpBook final : public HelpBook {
public:
    // The book is added only if its file exists. A missing file leaves `added_` false and a
    // controller with no book.
    HtmlHelpBook(wxWindow* parent, const std::filesystem::path& book) : controller_(wxHF_DEFAULT_STYLE, parent)
    {
        std::error_code error;
        if (std::filesystem::exists(book, error))
            added_ = controller_.AddBook(wxFileName(wxString::FromUTF8(book.string())));
    }

    bool Added() const override { return added_; }
    // The page name is taken as UTF-8.
    bool Display(const std::string& page) override { return controller_.Display(wxString::FromUTF8(page)); }
    bool DisplayContents() override { return controller_.DisplayContents(); }
    bool DisplayIndex() override { return controller_.DisplayIndex(); }
    wxHtmlHelpController* Controller() override { return &controller_; }

private:
    wxHtmlHelpController controller_;
    bool added_ = false;
};

class HtmlHelpPopup final : public HelpPopup {
public:
    explicit HtmlHelpPopup(wxWindow* owner)
    {
        // The frame is made through Create in the body, with the same styles as the plain popup.
        Create(owner, wxID_ANY, "Help", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxCLOSE_BOX | wxRESIZE_BORDER | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT);
        html_ = new wxHtmlWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHW_SCROLLBAR_AUTO);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(html_, 1, wxEXPAND);
        SetSizer(sizer);
        // Links inside the book stay in this window; others are not followed.
        html_->Bind(wxEVT_HTML_LINK_CLICKED, [](wxHtmlLinkEvent& event) {
            const wxString href = event.GetLinkInfo().GetHref();
            if (href.StartsWith("http:") || href.StartsWith("https:") || href.StartsWith("mailto:"))
                return;
            event.Skip();
        });
    }

    // Returns false without showing for an empty name, a '/', "..", a missing file or a failed
    // load. `page_` changes only on success.
    bool ShowPage(const std::filesystem::path& folder, const std::string& page, const wxRect& rect) override
    {
        const std::string::size_type hash = page.find('#');
        const std::string file = page.substr(0, hash);
        // Only plain file names of the book's own folder.
        if (file.empty() || file.find('/') != std::string::npos || file.find("..") != std::string::npos)
            return false;
        const std::filesystem::path path = folder / file;
        std::error_code error;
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
};

class ModuleHtmlWindows final : public HtmlWindows {
public:
    std::unique_ptr<HelpBook> OpenHelpBook(wxWindow* parent, const std::filesystem::path& book) override
    {
        return std::make_unique<HtmlHelpBook>(parent, book);
    }

    HelpPopup* NewHelpPopup(wxWindow* owner) override { return new HtmlHelpPopup(owner); }

    wxWindow* NewHtmlText(wxWindow* parent, int id, const wxSize& size, long style, const std::string& html,
                          int* contentHeight) override
    {
        // Any scroll bar is added as needed, on top of the caller's style.
        auto* text = new wxHtmlWindow(parent, id, wxDefaultPosition, size, style | wxHW_SCROLLBAR_AUTO);
        text->SetPage(wxString::FromUTF8(html));
        const wxHtmlContainerCell* laidOut = text->GetInternalRepresentation();
        *contentHeight = laidOut ? laidOut->GetHeight() : 0;
        return text;
    }
};

} // namespace

} // namespace app

// C linkage and default visibility let the loader find this by name with dlsym. A version mismatch
// gives null, which the loader reports as a module made for another version.
extern "C" __attribute__((visibility("default"))) app::HtmlWindows* VelmoraHtmlWindows(int version)
{
    // Built on the first call; every call with the right version returns the same object for the
    // life of the process.
    static app::ModuleHtmlWindows windows;
    return version == app::HtmlWindows::kVersion ? &windows : nullptr;
}
