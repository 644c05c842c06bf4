// Links of HTML-like text: which targets may be opened, and the texts that
// report a failure to open one.
#pragma once

#include <string>
#include <string_view>

namespace common {

// String ids of the link and dialog texts (resources/strings/html.txt).
inline constexpr unsigned kIdsLinkErrorFormat = 42700;      // "Unable to open hyperlink:\r\n%s"
inline constexpr unsigned kIdsLinkErrorFirst = 42701;       // texts of the shell's failure codes
inline constexpr unsigned kIdsLinkErrorUnknown = 42714;     // "Unknown Error (%d) occurred."
inline constexpr unsigned kIdsHtmlDialogCaption = 42720;    // "Unexpected Response"
inline constexpr unsigned kIdsHtmlDialogOk = 42721;

// Links come from servers: only web addresses ("http:" and "https:", any
// letter case) are handed to the system's opener.
bool IsWebLink(std::string_view target);

// The shell's text for failure code `code` (unknown codes name the number).
std::string LinkErrorText(int code);

// The whole message that reports failure code `code`.
std::string LinkErrorMessage(int code);

} // namespace common
