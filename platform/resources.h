// The program's resource module: the string table (ids and texts) and the
// cursors (our own PNG pictures with their hot spots), generated at build time
// from resources/strings/*.txt and resources/cursors/. String ids are the
// kIds... constants generated from the names in the strings tables.
#pragma once

#include "resources/string_ids.h"

#include <cstddef>
#include <string>

namespace platform {

// The text of string resource `id` (UTF-8), or nullptr when the table has none.
const char* ResourceString(unsigned id);

// The text of string resource `id`, or `fallback` when the table has none.
inline std::string ResourceText(unsigned id, const char* fallback = "")
{
    const char* text = ResourceString(id);
    return text ? text : fallback;
}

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
