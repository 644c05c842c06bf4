// Embedded fonts: header, name check, exclusive creation and the FreeType check.
#include "viewer_control/embedded_font.h"

#include "platform/ascii_text.h"
#include "platform/environment.h"
#include "platform/gfx/fontsystem.h"
#include "viewer_control/viewer_core.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cerrno>
#include <filesystem>
#include <fcntl.h>
#include <unistd.h>

using score::ReadCallback;
using score::SkipBytes;

namespace viewer {

bool ReadEmbeddedFontHeader(uint32_t chunkSize, ReadCallback read, void* context, EmbeddedFontHeader& header)
{
    (void)chunkSize; // the caller's source ends with the chunk
    // Reads one length byte, then up to four header bytes into a zeroed array, so a header shorter
    // than four bytes leaves kind, flag and both name lengths at 0. Example: length 2 fills only
    // kind and flag, so both names come out empty and nothing more is read.
    uint8_t length = 0;
    if (read(&length, 1, context) != 1)
        return false;
    uint8_t bytes[4] = {};
    int32_t used = length < 4 ? length : 4;
    if (used > 0 && read(bytes, used, context) != used)
        return false;
    // Header bytes past the fourth are skipped; a failing skip counts as a short read.
    if (length > 4 && SkipBytes(length - 4, read, context) != 0)
        return false;
    header.kind = bytes[0];
    header.flag = bytes[1];
    // Bytes 2 and 3 are the lengths, 0 to 255, of the file name and face name that follow; each
    // string is sized first and then filled in place, and an empty one reads nothing.
    header.fileName.assign(bytes[2], '\0');
    header.face.assign(bytes[3], '\0');
    if (!header.fileName.empty()
        && read(header.fileName.data(), static_cast<int32_t>(header.fileName.size()), context)
               != static_cast<int32_t>(header.fileName.size()))
        return false;
    if (!header.face.empty()
        && read(header.face.data(), static_cast<int32_t>(header.face.size()), context)
               != static_cast<int32_t>(header.face.size()))
        return false;
    // The texts end at a NUL, as they would in memory.
    header.fileName.resize(header.fileName.find('\0') == std::string::npos ? header.fileName.size()
                                                                          : header.fileName.find('\0'));
    header.face.resize(header.face.find('\0') == std::string::npos ? header.face.size() : header.face.find('\0'));
    return true;
}

bool IsSafeFontFileName(const std::string& name)
{
    // Five bytes is the shortest name that fits a four-character extension, e.g. "a.ttf"; a
    // leading "." rules out hidden names, and together with the ".." and separator checks the name
    // stays one entry of its folder.
    if (name.size() < 5 || name.size() > 255 || name[0] == '.')
        return false;
    if (name.find("..") != std::string::npos)
        return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':')
            return false;
    return platform::ascii::EndsWithNoCase(name, ".ttf") || platform::ascii::EndsWithNoCase(name, ".otf");
}

int CreateFontFileExclusive(const std::string& folder, const std::string& name, std::string& path, int& fd)
{
    fd = -1;
    if (!IsSafeFontFileName(name))
        return EINVAL;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return error.value();
    path = (std::filesystem::path(folder) / name).string();
    // O_CREAT with O_EXCL fails with EEXIST whenever anything, a link included, already has the
    // name, and O_NOFOLLOW refuses a link; the 0644 mode is still reduced by the umask.
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        // errno is copied before anything else runs; the path is cleared so the caller never holds
        // a path to a file it did not create.
        int code = errno;
        path.clear();
        return code;
    }
    return 0;
}

bool IsUsableFontFile(const std::string& path)
{
    // Each check uses a FreeType library instance of its own, and that instance is released on
    // every path.
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return false;
    FT_Face face = nullptr;
    // num_glyphs is read only when FT_New_Face succeeded, by short-circuit; a face without glyphs
    // counts as unusable.
    bool usable = FT_New_Face(library, path.c_str(), 0, &face) == 0 && face->num_glyphs > 0;
    if (face)
        FT_Done_Face(face);
    FT_Done_FreeType(library);
    return usable;
}

bool AddApplicationFont(const std::string& path)
{
    // Through the font system, so that its family lists learn of the font.
    return platform::gfx::AddApplicationFont(path);
}

int CreateEmbeddedFontFile(StringSlot& path, int& fd)
{
    fd = -1;
    if (!path.IsSet())
        return EINVAL;
    std::string created;
    int code = CreateFontFileExclusive(platform::Environment::Current().Fonts().string(), path.Value(), created, fd);
    // The slot's base name is replaced by the full path only on success; on failure it keeps the
    // base name.
    if (code == 0)
        path.Set(created);
    return code;
}

bool InstallEmbeddedFontFile(const std::string& path, int& fd)
{
    // closed stays true when no descriptor was open, so a file the caller already closed is still
    // checked.
    bool closed = true;
    if (fd >= 0) {
        closed = ::close(fd) == 0;
        fd = -1;
    }
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    // A failed close, an unknown size, an empty file, one over kMaxEmbeddedFontBytes, a FreeType
    // rejection or a refusal by the font system all remove the file; an error from remove itself
    // is not reported.
    if (closed && !error && size > 0 && size <= kMaxEmbeddedFontBytes && IsUsableFontFile(path)
        && AddApplicationFont(path))
        return true;
    std::filesystem::remove(path, error);
    return false;
}

} // namespace viewer
