// Messages for a score file that could not be opened.
#include "app/open_failure_text.h"

#include <cerrno>
#include <system_error>

namespace app {

namespace {

// Length of the UTF-8 sequence starting at `text[at]`, 0 when it is not a
// valid one (overlong forms, surrogates and values above U+10FFFF included).
std::size_t Utf8SequenceLength(const std::string& text, std::size_t at)
{
    // Bytes are read as unsigned so the comparisons with 0x80 and above hold where char is signed.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    // `low` and `high` bound only the first continuation byte; later bytes must lie in 0x80 to
    // 0xBF.
    unsigned char low = 0x80, high = 0xBF;
    if (lead < 0x80)
        return 1;
    // Leads 0xC0 and 0xC1 fall through to the rejection below, because they could only start
    // overlong two-byte forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // After 0xE0 the second byte must be at least 0xA0, which rules out overlong forms. After
        // 0xED it is capped at 0x9F, which rules out the surrogates U+D800 to U+DFFF.
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // After 0xF0 the second byte must be at least 0x90, which rules out overlong forms. After
        // 0xF4 it is capped at 0x8F, so nothing exceeds U+10FFFF. Leads from 0xF5 up reach the
        // else.
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is rejected before any byte past the end is read.
    if (at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(at + i);
        // For example, E2 82 AC passes with length 3, while E0 80 80 fails at the second byte
        // because 0x80 is below 0xA0.
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF))
            return 0;
    }
    return length;
}

std::string Quoted(const std::filesystem::path& path)
{
    return "\"" + DisplayFileName(path) + "\"";
}

} // namespace

std::string DisplayFileName(const std::filesystem::path& path)
{
    // Binding native() to a std::string reference needs the narrow path form. Its bytes are
    // checked as they are, not converted.
    const std::string& text = path.native();
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = Utf8SequenceLength(text, at);
        // An invalid byte is replaced and skipped alone, so checking resumes at the very next
        // byte: "A\xFF" gives "A" followed by U+FFFD.
        if (length == 0) {
            shown += "\xEF\xBF\xBD";   // the replacement character
            ++at;
        } else if (length == 1 && (static_cast<unsigned char>(text[at]) < 0x20 || text[at] == 0x7F)) {
            shown += '?';
            ++at;
        } else {
            shown.append(text, at, length);
            at += length;
        }
    }
    return shown;
}

std::string OpenFailureMessage(const std::string& failedText, const std::filesystem::path& path, int error)
{
    std::string reason;
    // EACCES and EPERM share one message, and EINVAL is reported as a file that is not regular.
    switch (error) {
    case ENOENT:
        reason = "The file " + Quoted(path) + " does not exist.";
        break;
    case ENOTDIR:
        reason = "The file " + Quoted(path) + " does not exist: part of its folder path is not a folder.";
        break;
    case EACCES:
    case EPERM:
        reason = "You are not allowed to read the file " + Quoted(path) + ".";
        break;
    case EISDIR:
        reason = Quoted(path) + " is a folder, not a score file.";
        break;
    case EINVAL:
        // What the file access layer answers for a pipe, socket or device.
        reason = Quoted(path) + " is not a score file: it is a device, pipe or socket, not a regular file.";
        break;
    case ENAMETOOLONG:
        reason = "The file name " + Quoted(path) + " is too long.";
        break;
    case ELOOP:
        reason = "The file " + Quoted(path) + " is a link that leads back to itself.";
        break;
    default:
        reason = "The file " + Quoted(path) + " could not be read: " +
                 (error != 0 ? std::generic_category().message(error) : std::string("unknown reason")) + ".";
        break;
    }
    // With an empty `failedText` only the reason is returned; otherwise the two are separated by a
    // blank line.
    return failedText.empty() ? reason : failedText + "\n\n" + reason;
}

std::string ReadFailureMessage(const std::filesystem::path& path, const std::string& readerText)
{
    return "The file " + Quoted(path) + ":\n\n" + readerText;
}

std::string NoPagesMessage(const std::filesystem::path& path)
{
    return "The file " + Quoted(path) + " holds no page of music.";
}

} // namespace app
