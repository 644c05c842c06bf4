// The windows that show HTML: the help book, the help popup and the licence
// text. They live in our module vlhtmlwin.so beside the program, loaded at the
// first one shown, so that the toolkit's HTML library never loads at start.
#pragma once

#include <wx/gdicmn.h>

#include <filesystem>
#include <memory>
#include <string>

class wxHtmlHelpController;
class wxWindow;

namespace app {

class HelpPopup;

// The help book in the toolkit's help window.
class HelpBook {
public:
    virtual ~HelpBook() = default;
    // The book's file was read.
    virtual bool Added() const = 0;
    // A page of the book ("name.htm"); false when it has none of that name.
    virtual bool Display(const std::string& page) = 0;
    virtual bool DisplayContents() = 0;
    virtual bool DisplayIndex() = 0;
    virtual wxHtmlHelpController* Controller() = 0;
};

class HtmlWindows {
public:
    // Raised whenever the interface below changes.
    static constexpr int kVersion = 1;

    virtual ~HtmlWindows() = default;
    // The book at `book` (a missing file gives a book with nothing added).
    virtual std::unique_ptr<HelpBook> OpenHelpBook(wxWindow* parent, const std::filesystem::path& book) = 0;
    virtual HelpPopup* NewHelpPopup(wxWindow* owner) = 0;
    // A child of `parent` showing `html`, with a scroll bar where it needs one;
    // `contentHeight` gets the height of the laid-out text.
    virtual wxWindow* NewHtmlText(wxWindow* parent, int id, const wxSize& size, long style, const std::string& html,
                                  int* contentHeight) = 0;
};

// The module's windows, loaded once; null, with the reason in `error`, where
// the module cannot be loaded.
HtmlWindows* LoadHtmlWindows(std::string* error = nullptr);
// Ends what loading the module started in the toolkit; once, as the program
// ends, after its windows have gone.
void EndHtmlWindows();

} // namespace app

// The module's one entry: its windows for a program built with `version`,
// null for any other.
#define VELMORA_HTML_WINDOWS_ENTRY "VelmoraHtmlWindows"
using VelmoraHtmlWindowsFunction = app::HtmlWindows* (*)(int version);
