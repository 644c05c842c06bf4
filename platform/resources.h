// The program's resource module: the string table (ids and texts), generated
// at build time from resources/strings/*.txt.
#pragma once

namespace platform {

// The text of string resource `id` (UTF-8), or nullptr when the table has none.
const char* ResourceString(unsigned id);

} // namespace platform
