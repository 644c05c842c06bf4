// The program's resource module: the string table (ids and texts) and the
// cursors (our own PNG pictures with their hot spots), generated at build time
// from resources/strings/*.txt and resources/cursors/.
#pragma once

#include <cstddef>

namespace platform {

// String ids that more than one subsystem reads.
inline constexpr unsigned kIdsDefaultWebHost = 200; // the maker's web site, when the settings name none
inline constexpr unsigned kIdsUnknown = 9013;       // "[Unknown]"

// The text of string resource `id` (UTF-8), or nullptr when the table has none.
const char* ResourceString(unsigned id);

struct CursorResource {
    unsigned id;
    const unsigned char* png;
    std::size_t size;
    unsigned hotSpotX;
    unsigned hotSpotY;
};

// Cursor resource `id`, or nullptr when the module has none.
const CursorResource* ResourceCursor(unsigned id);

} // namespace platform
