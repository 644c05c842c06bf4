// Fonts that arrive inside a downloaded document: the record before the
// packed font, the names we accept, and putting the font into our fonts
// folder. The name comes from a server, so it is checked before it names a file.
#pragma once

#include "score/file/chunkio.h"
#include "viewer_control/string_slot.h"

#include <cstdint>
#include <string>

namespace viewer {

struct EmbeddedFontHeader {
    uint8_t kind = 0; // only 0 is installed
    uint8_t flag = 0; // nonzero: do not install
    std::string fileName;
    std::string face;
};

// Reads the header length, the header (missing bytes 0, extra bytes skipped),
// the file name and the face name. False on a short read.
bool ReadEmbeddedFontHeader(uint32_t chunkSize, score::ReadCallback read, void* context, EmbeddedFontHeader& header);

// A plain base name ending in ".ttf" or ".otf" (without case): no "/" or
// "\\", no "..", no control bytes, not hidden, at most 255 bytes.
bool IsSafeFontFileName(const std::string& name);

// Creates `name` in `folder` (made when missing) as a new file: an existing
// file, or a link in its place, is never opened. Answers an errno value, 0
// for success, with the path and an open descriptor.
int CreateFontFileExclusive(const std::string& folder, const std::string& name, std::string& path, int& fd);

// Whether FreeType reads the file as a font with at least one face.
bool IsUsableFontFile(const std::string& path);

// Adds the font to the process's fonts (fontconfig's application fonts).
bool AddApplicationFont(const std::string& path);

// The font slots of IUserView on plain descriptors, for the window side to
// reuse; the bytes go through IUserView::WriteToFile as every file's do. `path` holds the checked base name and receives the path in the
// per-user fonts folder of the environment; errno values, 0 for success.
int CreateEmbeddedFontFile(StringSlot& path, int& fd);
// Closes `fd` (invalid afterwards), checks the file with FreeType and adds
// it to the process's fonts. A file that is no font, or too large, is
// removed: it was created new by CreateEmbeddedFontFile, so it is ours.
bool InstallEmbeddedFontFile(const std::string& path, int& fd);

} // namespace viewer
