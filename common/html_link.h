// Links of HTML-like text: which targets may be opened, and the texts that
// report a failure to open one.
#pragma once

#include <string>
#include <string_view>

namespace common {

// Links come from servers: only web addresses ("http:" and "https:", any
// letter case) are handed to the system's opener.
bool IsWebLink(std::string_view target);

// The shell's text for failure code `code` (unknown codes name the number).
std::string LinkErrorText(int code);

// The whole message that reports failure code `code`.
std::string LinkErrorMessage(int code);

} // namespace common
