// Disc detection for the dealer's report.
#include "viewer_control/disc_detection.h"

#include "platform/ascii_text.h"
#include "platform/cdaudio/cd_drive.h"
#include "platform/cdaudio/disc_toc.h"
#include "platform/file_access.h"

#include <algorithm>
#include <charconv>
#include <fcntl.h>
#include <unistd.h>

namespace viewer {

namespace fs = std::filesystem;

namespace {

// A name below `root` whose components match without regard to ASCII case,
// as the disc's file system may show them in either case.
std::optional<fs::path> FindNoCase(const fs::path& root, std::string_view relative)
{
    // Walks `relative` one component at a time. It tries the exact name first and scans the
    // directory for a case-insensitive match only when that name does not exist, so
    // "velmora/images/cdimage.art" is still found on a disc that lists
    // "VELMORA/IMAGES/CDIMAGE.ART".
    fs::path current = root;
    while (!relative.empty()) {
        const std::size_t slash = relative.find('/');
        const std::string_view component = relative.substr(0, slash);
        // The last component has no slash after it, so `relative` becomes empty and the loop ends
        // after that step.
        relative = slash == std::string_view::npos ? std::string_view() : relative.substr(slash + 1);
        std::error_code ec;
        if (fs::exists(current / std::string(component), ec)) {
            current /= std::string(component);
            continue;
        }
        bool found = false;
        // An error from opening or advancing the directory ends the scan quietly; it then counts
        // as no match.
        for (fs::directory_iterator it(current, ec), end; !ec && it != end; it.increment(ec)) {
            if (platform::ascii::EqualsNoCase(it->path().filename().string(), component)) {
                current = it->path();
                found = true;
                break;
            }
        }
        // One component that cannot be found in either case fails the whole lookup.
        if (!found)
            return std::nullopt;
    }
    return current;
}

// Only 'a' to 'z' change; other bytes stay as they are. The result serves as a sort key, so the
// order does not depend on the disc's letter case.
std::string UpperAscii(std::string text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// Decodes the octal escapes (\040 and the like) of a mount table field.
std::string MountField(std::string_view field)
{
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // A backslash needs three more characters after it. For example, "\040" is read in base 8
        // as 32, a blank, so "/media/my\040disc" becomes "/media/my disc".
        if (field[i] == '\\' && i + 3 < field.size()) {
            unsigned value = 0;
            auto [end, ec] = std::from_chars(field.data() + i + 1, field.data() + i + 4, value, 8);
            // All three characters must be octal digits and give a value below 256; otherwise the
            // backslash is kept as a literal character.
            if (ec == std::errc() && end == field.data() + i + 4 && value < 256) {
                text += static_cast<char>(value);
                i += 3;
                continue;
            }
        }
        text += field[i];
    }
    return text;
}

// Where the device's file system is mounted, or empty.
fs::path MountPointOf(const std::string& device)
{
    std::error_code ec;
    // The device path and each table source are both resolved through links, so a link such as
    // /dev/cdrom matches the device it points to. A device that cannot be resolved has no mount
    // point.
    const fs::path wanted = fs::canonical(device, ec);
    if (ec)
        return {};
    std::string table;
    // The mount table is read whole, up to 4 MiB (4u << 20); a failed read gives an empty path.
    if (!platform::ReadWholeFile("/proc/self/mounts", table, 4u << 20))
        return {};
    std::string_view rest = table;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        // Each line is "source mount-point ..." separated by blanks; a line without a blank is
        // skipped.
        const std::size_t first = line.find(' ');
        if (first == std::string_view::npos)
            continue;
        const std::size_t second = line.find(' ', first + 1);
        const std::string source = MountField(line.substr(0, first));
        // Sources that are not absolute paths, such as pseudo file systems, cannot be the device
        // and are skipped.
        if (source.empty() || source.front() != '/')
            continue;
        std::error_code sourceError;
        // The first matching line wins. When the line has no second blank, the mount point runs to
        // the end of the line.
        if (fs::canonical(source, sourceError) == wanted && !sourceError)
            return MountField(line.substr(first + 1, second == std::string_view::npos ? std::string_view::npos
                                                                                        : second - first - 1));
    }
    return {};
}

class SystemProbe : public IDriveProbe {
public:
    bool ListDrives(std::vector<std::string>& drives) override
    {
        drives = platform::cdaudio::ListDrives();
        return true;
    }

    DriveFacts Probe(const std::string& drive) override
    {
        DriveFacts facts;
        std::string error;
        // A drive that cannot be opened, or whose table of contents cannot be read, keeps the
        // default facts; mediaPresent stays false, so DetectDiscIds skips it.
        std::unique_ptr<platform::cdaudio::CdDrive> opened = platform::cdaudio::CdDrive::Open(drive, error);
        if (!opened)
            return facts;
        const std::optional<platform::cdaudio::DiscToc> toc = opened->ReadToc();
        if (!toc)
            return facts;
        facts.mediaPresent = true;
        facts.firstTrackAudio = toc->IsAudio();
        // The identity is computed only when the table lists at least one track.
        if (!toc->tracks.empty())
            facts.mediaIdentity = platform::cdaudio::ClassicDiscIdentity(*toc);
        // For an image such as "/discs/a.cue", the files are looked for in "/discs/a", and only
        // when that is a directory.
        if (platform::cdaudio::IsImageName(drive)) {
            // An image's files: the folder beside it with its name.
            fs::path folder = fs::path(drive);
            folder.replace_extension();
            std::error_code ec;
            if (fs::is_directory(folder, ec))
                facts.files = folder;
        } else {
            // An unmounted drive gives an empty path; ReadIdLine and SumDiscFiles then find
            // nothing.
            facts.files = MountPointOf(drive);
        }
        return facts;
    }
};

} // namespace

IDriveProbe& SystemDriveProbe()
{
    // A function-local static: it is built once on first use and shared by every caller.
    static SystemProbe probe;
    return probe;
}

std::string IdValueOfText(std::string_view text)
{
    // A full read counts one byte short, as the reader kept room for an end mark.
    text = text.substr(0, std::min(text.size(), kIdFileReadLimit - 1));
    // `line` is the offset where the current line starts. A line counts only when a '\n' ends it,
    // and at least five bytes must remain ("id=x\n"). For example, "name=a\nid=42\r\n" gives "42".
    std::size_t line = 0;
    while (text.size() - line >= 5) {
        const std::size_t end = text.find('\n', line);
        if (end == std::string_view::npos)
            break;
        // Only a line beginning with "id=" counts, and the first such line wins.
        if (text.substr(line, 3) == "id=") {
            std::string_view value = text.substr(line + 3, end - line - 3);
            if (!value.empty() && value.back() == '\r')
                value.remove_suffix(1);
            return std::string(value.substr(0, std::min(value.size(), kIdValueLimit)));
        }
        line = end + 1;
    }
    return std::string();
}

std::string ReadIdLine(const fs::path& root, std::string_view relativePath)
{
    if (root.empty())
        return std::string();
    const std::optional<fs::path> file = FindNoCase(root, relativePath);
    if (!file)
        return std::string();
    const int fd = platform::OpenForReading(*file);
    if (fd < 0)
        return std::string();
    // The buffer holds exactly kIdFileReadLimit bytes. Reading goes on until it is full, the file
    // ends or an error occurs; an interrupted read is retried.
    char buffer[kIdFileReadLimit];
    std::size_t got = 0;
    while (got < sizeof buffer) {
        const ssize_t n = ::read(fd, buffer + got, sizeof buffer - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return IdValueOfText(std::string_view(buffer, got));
}

std::optional<uint32_t> DecimalIdentity(std::string_view value)
{
    uint32_t number = 0;
    // Parsing stops at the first non-digit, so "123abc" gives 123. A leading sign or blank, no
    // digits at all, or a value that does not fit in 32 bits gives nothing.
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number, 10);
    if (ec != std::errc() || end == value.data())
        return std::nullopt;
    return number;
}

std::optional<uint32_t> DvdIdentity(std::string_view value)
{
    // Only the first 20 characters are examined; anything after them is ignored.
    if (value.size() < 20)
        return std::nullopt;
    uint32_t parts[4] = {};
    for (int part = 0; part < 4; ++part) {
        for (int digit = 0; digit < 5; ++digit) {
            const char c = value[static_cast<std::size_t>(part * 5 + digit)];
            if (c < '0' || c > '9')
                return std::nullopt;
            parts[part] = parts[part] * 10 + static_cast<uint32_t>(c - '0');
        }
    }
    const uint32_t a = parts[0], b = parts[1], c = parts[2], d = parts[3];
    // Unsigned arithmetic wraps modulo 2^32. For "00001000020000300004", A=1, B=2, C=3 and D=4:
    // (2*32+3)=67, 67*32+1=2145, 2145*32+4=68644.
    return ((b * 32u + c) * 32u + a) * 32u + d;
}

uint64_t SumDiscFiles(const fs::path& root, std::string_view folder, std::string_view extension, uint32_t& hash,
                      bool* matched)
{
    // `matched` is cleared first, so every early return leaves it false.
    if (matched)
        *matched = false;
    if (root.empty())
        return 0;
    const std::optional<fs::path> directory = FindNoCase(root, folder);
    if (!directory)
        return 0;
    struct Entry {
        std::string key;
        uint64_t size;
    };
    std::vector<Entry> entries;
    std::error_code ec;
    for (fs::directory_iterator it(*directory, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The extension is matched without regard to case. A name that is only the extension, such
        // as ".VOB", is skipped.
        if (!platform::ascii::EndsWithNoCase(name, extension) || name.size() == extension.size())
            continue;
        std::error_code sizeError;
        if (!it->is_regular_file(sizeError))
            continue;
        const uint64_t size = it->file_size(sizeError);
        if (sizeError)
            continue;
        // Keys are upper-cased so the sort, and so the hash, do not depend on the case the disc
        // uses.
        entries.push_back({UpperAscii(name), size});
        if (entries.size() >= 4096)
            break;   // a disc of ours holds a few dozen
    }
    // Sorting by name makes the result independent of the directory's listing order. This matters
    // because the rotation makes the hash depend on order.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    uint64_t total = 0;
    for (const Entry& entry : entries) {
        if (matched)
            *matched = true;
        // Only the low 32 bits of a size count. A size whose low 32 bits are zero, including an
        // empty file, leaves the hash unchanged.
        const uint32_t low = static_cast<uint32_t>(entry.size);
        // The hash is rotated left by 3 and then the size is added. Starting from 0 with sizes 10
        // and 20: 10, then 80+20=100.
        if (low != 0)
            hash = ((hash << 3) | (hash >> 29)) + low;
        // The total is capped at the threshold plus one. That still tells whether the total
        // exceeds the threshold, and the caller's sum of two calls cannot overflow.
        total = std::min<uint64_t>(total + entry.size, kDvdIdMinimumTotal + 1);
    }
    return total;
}

int DetectDiscIds(uint32_t bits, uint32_t identities[2], IDriveProbe& probe)
{
    // identities[0] is written only when a disc is counted, but identities[1] is zeroed up front.
    identities[1] = 0;
    std::vector<std::string> drives;
    if (!probe.ListDrives(drives))
        return -1;
    int count = 0;
    for (const std::string& drive : drives) {
        // At most two identities are kept; drives after the second counted disc are not probed.
        if (count >= 2)
            break;
        const DriveFacts facts = probe.Probe(drive);
        uint32_t identity = 0;
        bool counted = false;
        // An audio CD counts only with media present, an audio first track, the audio bit set and
        // an identity other than kNoIdentity.
        if (facts.mediaPresent && facts.firstTrackAudio && (bits & kDetectAudioCd) && facts.mediaIdentity &&
            *facts.mediaIdentity != kNoIdentity) {
            identity = *facts.mediaIdentity;
            counted = true;
        }
        if (!facts.mediaPresent)
            continue;
        // A number in the image file replaces an audio CD identity found for the same drive.
        if (bits & kDetectCdImageFile) {
            const std::optional<uint32_t> number = DecimalIdentity(ReadIdLine(facts.files, kCdImageFile));
            if (number && *number != kNoIdentity) {
                identity = *number;
                counted = true;
            }
        }
        // The DVD checks run only when nothing was counted yet and the first track is not audio.
        if (!counted && !facts.firstTrackAudio && (bits & (kDetectDvd | kDetectDvdIdFile))) {
            uint32_t videoHash = 0, audioHash = 0;
            bool audioMatched = false;
            uint64_t total = SumDiscFiles(facts.files, kVideoFolder, kVideoExtension, videoHash);
            total += SumDiscFiles(facts.files, kAudioFolder, kAudioExtension, audioHash, &audioMatched);
            if (total != 0) {
                if (bits & kDetectDvd) {
                    // The audio-file hash is preferred whenever any audio file matched; otherwise
                    // the video hash is used.
                    identity = audioMatched ? audioHash : videoHash;
                    counted = true;
                }
                // A disc.id number replaces the hash. With only the disc.id bit set, a DVD counts
                // only through that file.
                if (total > kDvdIdMinimumTotal && (bits & kDetectDvdIdFile)) {
                    if (const std::optional<uint32_t> number = DvdIdentity(ReadIdLine(facts.files, kDvdIdFile))) {
                        identity = *number;
                        counted = true;
                    }
                }
            }
        }
        // A drive that yields no identity takes no slot.
        if (counted)
            identities[count++] = identity;
    }
    return count;
}

} // namespace viewer
