// Reading a page for the container: the first OBJECT tag whose classid names
// a given class, with its size and PARAMs, and the page's title. Pages come
// from anywhere: sizes, counts and lengths are capped, and a page that is
// not what we look for gives nothing rather than a guess.
#pragma once

#include "platform/com/com.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillpad_host {

// The largest page read, the most PARAMs taken and the longest PARAM name
// and value kept.
inline constexpr std::size_t kMaxPageBytes = 4u << 20;
inline constexpr std::size_t kMaxParams = 256;
inline constexpr std::size_t kMaxParamName = 256;
inline constexpr std::size_t kMaxParamValue = 8192;

struct ObjectTag {
    int width = 0;  // pixels; 0 when not given as a number
    int height = 0;
    std::vector<std::pair<std::string, std::string>> params; // in page order
};

// The first OBJECT tag whose classid is "clsid:" and the class id (with or
// without braces, either case); nothing when the page has none.
std::optional<ObjectTag> FindObjectTag(std::string_view page, const platform::com::Guid& clsid);

// The text of the page's TITLE element, blanks folded; empty when none.
std::string PageTitle(std::string_view page);

// Entities of an attribute value (&amp; &lt; &gt; &quot; &apos; &#N; &#xN;)
// decoded; an unknown or malformed one stays as written.
std::string DecodeEntities(std::string_view text);

// Whether a page address or path names a document shown full-page (".mtd"
// at the end of its path, ignoring case and any query).
bool IsFullPageDocument(std::string_view address);

// A page address for the core to resolve against: web addresses as given,
// a local path as a "file://" address of its absolute path.
std::string PageAddressOf(std::string_view argument);

} // namespace quillpad_host
