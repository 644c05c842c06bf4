// Private-profile files: read straight from the file, written by rewriting
// the file in full next to it and renaming it into place while holding an
// exclusive lock on a companion lock file, so that concurrent writers in
// other processes or threads never lose each other's entries.
#include "platform/profile.h"

#include "platform/ascii_text.h"

#include <charconv>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace fs = std::filesystem;

namespace {

bool IsBlank(char c)
{
    // Only space and tab count as blanks.
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text)
{
    // A stray '\r' is trimmed like a blank, so a CRLF line compares the same as an LF line.
    while (!text.empty() && (IsBlank(text.front()) || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}


// One line of the file as it was read, with what it means.
struct Line {
    // Blank lines, comments and lines without '=' stay Other. Every line is kept, so a rewrite
    // preserves them.
    enum Kind { Other, Section, Entry } kind = Other;
    // The line as written, without its line ending. This text, not name or value, is what a write
    // puts back.
    std::string text;
    std::string name;    // section name or key, trimmed
    std::string value;   // entry value, trimmed
};

std::vector<Line> Parse(std::string content)
{
    std::vector<Line> lines;
    std::size_t start = 0;
    // A byte-order mark from a text editor is no part of the first line.
    if (content.compare(0, 3, "\xEF\xBB\xBF") == 0)
        start = 3;
    // A last line with no '\n' is still read. A trailing '\n' adds no empty line: "a\nb" gives two
    // lines, "a\n" gives one.
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        Line line;
        line.text = content.substr(start, end - start);
        if (!line.text.empty() && line.text.back() == '\r')
            line.text.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    for (auto& line : lines) {
        std::string_view text = Trim(line.text);
        // A leading '[' is enough to make a section line. Text after ']' is ignored, and with no
        // ']' the rest of the line is the name, so "[ Fonts" names "Fonts".
        if (!text.empty() && text.front() == '[') {
            text.remove_prefix(1);
            auto close = text.find(']');
            line.kind = Line::Section;
            line.name = Trim(close == std::string_view::npos ? text : text.substr(0, close));
        } else if (auto eq = text.find('='); eq != std::string_view::npos && !text.empty() && text.front() != ';') {
            line.kind = Line::Entry;
            line.name = Trim(text.substr(0, eq));
            line.value = Trim(text.substr(eq + 1));
        }
    }
    return lines;
}

// Opens `file` only when it is a regular file: a pipe would block the reader
// (and a writer holding the lock) for ever, and a link may lead anywhere.
int OpenRegularFile(const fs::path& file, int access)
{
    // O_NONBLOCK keeps the open of a FIFO with no writer from waiting. It is cleared again below
    // so that reads block normally. O_NOFOLLOW fails when the last path component is a symbolic
    // link.
    int fd = ::open(file.c_str(), access | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool ReadFile(const fs::path& file, std::string& content)
{
    content.clear();
    int fd = OpenRegularFile(file, O_RDONLY);
    if (fd < 0)
        return false;
    struct stat st {};
    // The size check before reading rejects large files early. The check inside the loop also
    // catches a file that grows after fstat.
    if (::fstat(fd, &st) != 0 || static_cast<std::uintmax_t>(st.st_size) > kMaxProfileFileSize) {
        ::close(fd);
        return false;
    }
    char buffer[8192];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        if (content.size() + static_cast<std::size_t>(n) > kMaxProfileFileSize) {
            ::close(fd);
            return false;
        }
        content.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

// Index of the first "[section]" line, or -1.
long FindSection(const std::vector<Line>& lines, std::string_view section)
{
    // Only the first section with a matching name counts, for reading and for writing alike; later
    // duplicates are never looked at.
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].kind == Line::Section && ascii::EqualsNoCase(lines[i].name, section))
            return static_cast<long>(i);
    return -1;
}

// One past the last line of the section that starts at `header`.
std::size_t SectionEnd(const std::vector<Line>& lines, std::size_t header)
{
    std::size_t i = header + 1;
    // A section runs to the next header or the end of the file, so comments and blank lines before
    // the next header belong to it.
    while (i < lines.size() && lines[i].kind != Line::Section)
        ++i;
    return i;
}

// Returns the first matching key within the section. Duplicate keys after it are neither read nor
// changed.
long FindKey(const std::vector<Line>& lines, std::size_t header, std::string_view key)
{
    std::size_t end = SectionEnd(lines, header);
    for (std::size_t i = header + 1; i < end; ++i)
        if (lines[i].kind == Line::Entry && ascii::EqualsNoCase(lines[i].name, key))
            return static_cast<long>(i);
    return -1;
}

std::string Unquote(std::string_view value)
{
    // Quotes are stripped only when both ends match. "\"abc\"" gives abc, while "'abc\"" and a
    // lone quote stay as they are.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

bool HasLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// Threads of this process serialise here; other processes through flock().
std::mutex writeMutex;

class FileLock {
public:
    explicit FileLock(const fs::path& file)
    {
        // The lock lives in a separate file, for example "/d/.app.ini.lock" for "/d/app.ini". The
        // profile itself is replaced by rename, so a lock on the old file would not bind writers
        // that open the new one.
        fs::path lockFile = file.parent_path() / ("." + file.filename().string() + ".lock");
        fd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        // flock with LOCK_EX waits until every other holder has closed its descriptor; the
        // O_NONBLOCK on open does not make it return early.
        if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~FileLock()
    {
        if (fd_ >= 0)
            ::close(fd_);   // releases the lock
    }
    // False when the lock file could not be opened or locked; the writer then gives up without
    // touching the profile.
    bool Ok() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

bool WriteAtomically(const fs::path& file, const std::string& content)
{
    // The temporary file sits in the same folder, so the rename stays on one filesystem and
    // replaces the profile in one step. mkostemp fills in the XXXXXX.
    std::string pattern = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    ::fchmod(fd, 0600);
    std::size_t done = 0;
    bool ok = true;
    while (done < content.size()) {
        ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        // A zero-byte write counts as failure, so the loop cannot spin.
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // The data is flushed before the rename, so that after a crash the name never points at
    // unwritten content. The result of close is checked as well.
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(pattern.c_str(), file.c_str()) == 0) {
        // The rename is only durable once the folder holding it is on disk.
        fs::path parent = file.parent_path();
        int folder = ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        bool synced = folder >= 0 && ::fsync(folder) == 0;
        if (folder >= 0)
            ::close(folder);
        // False when the folder cannot be synced, even though the rename has already taken effect.
        return synced;
    }
    ::unlink(pattern.c_str());
    return false;
}

} // namespace

bool MakeProfilePrivate(const fs::path& file)
{
    int fd = OpenRegularFile(file, O_RDONLY);
    if (fd < 0)
        return false;
    // Changing the mode needs ownership, not write access, so the read-only descriptor is enough.
    bool done = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    return done;
}

std::optional<std::string> ReadProfileEntry(const fs::path& file, std::string_view section, std::string_view key)
{
    std::string content;
    if (!ReadFile(file, content))
        return std::nullopt;
    auto lines = Parse(std::move(content));
    // The requested names are trimmed the same way as the parsed ones.
    long header = FindSection(lines, Trim(section));
    if (header < 0)
        return std::nullopt;
    long index = FindKey(lines, static_cast<std::size_t>(header), Trim(key));
    if (index < 0)
        return std::nullopt;
    return Unquote(lines[static_cast<std::size_t>(index)].value);
}

std::string GetPrivateProfileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                                    const fs::path& file)
{
    auto value = ReadProfileEntry(file, section, key);
    // The default is trimmed too, so " x " gives "x".
    return value ? *value : std::string(Trim(defaultValue));
}

int GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue, const fs::path& file)
{
    auto value = ReadProfileEntry(file, section, key);
    if (!value)
        return defaultValue;
    std::string_view text = *value;
    // For example, "-12" gives -12, and "12abc" gives 12 because from_chars stops at the first
    // non-digit. A value such as "" or "abc" yields 0 rather than the default.
    bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '-' || text.front() == '+'))
        text.remove_prefix(1);
    long long number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    (void)end;
    if (error == std::errc::result_out_of_range)
        number = 0xFFFFFFFFLL;
    else if (error != std::errc())
        return 0;
    // Values beyond 32 bits wrap around: 4294967297 casts to unsigned 1.
    return static_cast<int>(static_cast<unsigned>(negative ? -number : number));
}

std::vector<std::string> GetPrivateProfileSectionNames(const fs::path& file)
{
    std::vector<std::string> names;
    std::string content;
    if (!ReadFile(file, content))
        return names;
    // Every header is listed, a duplicate section once for each appearance.
    for (const auto& line : Parse(std::move(content)))
        if (line.kind == Line::Section)
            names.emplace_back(line.name);
    return names;
}

std::vector<std::string> GetPrivateProfileKeys(std::string_view section, const fs::path& file)
{
    std::vector<std::string> keys;
    std::string content;
    if (!ReadFile(file, content))
        return keys;
    auto lines = Parse(std::move(content));
    long header = FindSection(lines, Trim(section));
    if (header < 0)
        return keys;
    std::size_t end = SectionEnd(lines, static_cast<std::size_t>(header));
    // Only the first matching section is listed, duplicate keys included.
    for (std::size_t i = static_cast<std::size_t>(header) + 1; i < end; ++i)
        if (lines[i].kind == Line::Entry)
            keys.emplace_back(lines[i].name);
    return keys;
}

bool WritePrivateProfileString(std::string_view section, std::optional<std::string_view> key,
                               std::optional<std::string_view> value, const fs::path& file)
{
    // All checks happen before any lock is taken, so refused input never touches the file.
    section = Trim(section);
    if (key)
        key = Trim(*key);
    // A ']' would end the header early on the next read. In a key, '=' would split the name, a
    // leading '[' would read as a section and a leading ';' as a comment.
    if (section.empty() || section.find(']') != std::string_view::npos || HasLineBreak(section))
        return false;
    if (key && (key->empty() || key->find('=') != std::string_view::npos || HasLineBreak(*key) ||
                key->front() == '[' || key->front() == ';'))
        return false;
    if (value && HasLineBreak(*value))
        return false;

    // Held through the read, the change and the rename, so no other writer's change can land in
    // between and be lost.
    std::lock_guard threadLock(writeMutex);
    FileLock lock(file);
    if (!lock.Ok())
        return false;
    std::string content;
    if (!ReadFile(file, content)) {
        std::error_code ec;
        // A file that does not exist is treated as empty. A failure to check whether it exists
        // counts as present.
        if (fs::exists(file, ec) || ec)
            return false;   // present but unreadable or too large: never overwrite it blindly
        // Deleting from a missing file succeeds without creating it.
        if (!key || !value)
            return true;    // nothing to delete
    }
    auto lines = Parse(std::move(content));
    long header = FindSection(lines, section);

    if (!key) {
        if (header < 0)
            return true;
        auto first = lines.begin() + header;
        // Removes the header and every line up to the next header, comments and blank lines
        // included.
        lines.erase(first, lines.begin() + static_cast<long>(SectionEnd(lines, static_cast<std::size_t>(header))));
    } else if (!value) {
        if (header < 0)
            return true;
        long index = FindKey(lines, static_cast<std::size_t>(header), *key);
        if (index < 0)
            return true;
        // Only the first matching key is removed; later duplicates remain.
        lines.erase(lines.begin() + index);
    } else {
        Line entry;
        if (header < 0) {
            // A blank line is added before a new section unless the file is empty or already ends
            // with a blank line.
            if (!lines.empty() && !Trim(lines.back().text).empty())
                lines.push_back(Line{});
            Line sectionLine;
            sectionLine.text = "[" + std::string(section) + "]";
            lines.push_back(std::move(sectionLine));
            entry.text = std::string(*key) + "=" + std::string(*value);
            lines.push_back(std::move(entry));
        } else {
            long index = FindKey(lines, static_cast<std::size_t>(header), *key);
            if (index >= 0) {
                auto& line = lines[static_cast<std::size_t>(index)];
                // The key keeps the spelling it has in the file, so setting "KEY" on "Key=old"
                // writes "Key=new". The old spacing and quotes go.
                line.text = std::string(line.name) + "=" + std::string(*value);
            } else {
                // After the section's last entry; comments before the next
                // section header stay with that section.
                std::size_t at = static_cast<std::size_t>(header) + 1;
                std::size_t end = SectionEnd(lines, static_cast<std::size_t>(header));
                for (std::size_t i = at; i < end; ++i)
                    if (lines[i].kind == Line::Entry)
                        at = i + 1;
                entry.text = std::string(*key) + "=" + std::string(*value);
                lines.insert(lines.begin() + static_cast<long>(at), std::move(entry));
            }
        }
    }

    std::string out;
    for (const auto& line : lines) {
        out += line.text;
        // Every line ends with a single '\n', so CRLF endings become LF and a byte-order mark
        // skipped by Parse is not written back.
        out += '\n';
    }
    return WriteAtomically(file, out);
}

} // namespace platform
