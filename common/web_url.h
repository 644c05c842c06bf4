// Web addresses of the dealer's site: the composer shared by the desktop
// program and the viewer control, and the encoding of query values.
#pragma once

#include <string>
#include <string_view>

namespace common {

// "http://" + host + "/" + [folder or the host text's path word] + page +
// extension. A host text may carry a path word after a blank ("host shop/?php"):
// without a folder it is ignored and the extension is ".asp"; with one it
// replaces the folder, and the text after its last "?" is the extension.
std::string CombineWebUrl(std::string_view host, std::string_view page, const char* folder = nullptr);

// Every byte but the unreserved ones (letters, digits, "-", ".", "_", "~")
// as "%XX", so that a value cannot end its parameter or start another.
std::string PercentEncode(std::string_view value);

// A plain host name (letters, digits, "-" and "." in labels of at most 63
// characters) with an optional ":port" of 1 to 65535.
bool IsPlainHost(std::string_view host);

} // namespace common
