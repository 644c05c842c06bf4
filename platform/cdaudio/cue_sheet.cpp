// Checking a cue sheet line by line, and writing the sheet libcdio reads.
#include "platform/cdaudio/cue_sheet.h"

#include "platform/ascii_text.h"

#include <array>
#include <charconv>
#include <cstdio>

namespace platform::cdaudio {

using ascii::TrimBlanks;

namespace {

// A UTF-8 byte order mark. Parse drops it from the front of the text before splitting lines, so
// the first keyword is still recognized.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The modes a TRACK line may name. Parse keeps the matched word as the track's mode and Render
// writes it back unchanged, so only these words reach the rendered sheet.
constexpr std::array<std::string_view, 7> kTrackModes = {
    "AUDIO", "MODE1/2048", "MODE1/2352", "MODE2/2048", "MODE2/2324", "MODE2/2336", "MODE2/2352",
};
// CD-TEXT keywords whose value must be one text field. Only a TITLE before the first TRACK is
// kept; the others are checked and then dropped.
constexpr std::array<std::string_view, 12> kTextKeywords = {
    "TITLE", "PERFORMER", "SONGWRITER", "COMPOSER", "ARRANGER", "MESSAGE",
    "DISC_ID", "GENRE", "TOC_INFO1", "TOC_INFO2", "UPC_EAN", "SIZE_INFO",
};
// Every word after FLAGS must be one of these. They are checked only and not kept.
constexpr std::array<std::string_view, 5> kTrackFlags = {"DCP", "4CH", "PRE", "SCMS", "DATA"};

// Linear search with an exact, case-sensitive match, so "audio" is not a known mode.
template <std::size_t N>
bool OneOf(const std::array<std::string_view, N>& words, std::string_view word)
{
    for (std::string_view candidate : words)
        if (candidate == word)
            return true;
    return false;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool AllDigits(std::string_view text)
{
    for (char c : text)
        if (!IsDigit(c))
            return false;
    return true;
}

// ISRC characters: ASCII digits and letters of either case, independent of locale.
bool IsAlphanumeric(char c)
{
    return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Takes the next blank-separated word off the front of `rest`.
std::string_view NextWord(std::string_view& rest)
{
    rest = TrimBlanks(rest);
    std::size_t end = 0;
    while (end < rest.size() && !IsBlank(rest[end]))
        ++end;
    std::string_view word = rest.substr(0, end);
    // The remainder is trimmed on both sides, so callers can test rest.empty() for "nothing else
    // on the line". For example, "TRACK 01 AUDIO  " leaves rest empty after the mode.
    rest = TrimBlanks(rest.substr(end));
    return word;
}

// A number of one to `maxDigits` decimal digits.
std::optional<int> SmallNumber(std::string_view text, std::size_t maxDigits)
{
    // The digit check comes before from_chars, so for the two-digit callers here the conversion
    // cannot fail and its result is not checked. With maxDigits 2, "", "+1" and "123" all give
    // nullopt.
    if (text.empty() || text.size() > maxDigits || !AllDigits(text))
        return std::nullopt;
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// "mm:ss:ff" in sectors.
std::optional<int32_t> Position(std::string_view text)
{
    int parts[3] = {};
    for (int i = 0; i < 3; ++i) {
        // The first two fields end at a colon and the last runs to the end of the text. A fourth
        // ":xx" therefore lands in the last field and fails its digit check.
        const std::size_t colon = i < 2 ? text.find(':') : text.size();
        if (colon == std::string_view::npos)
            return std::nullopt;
        const auto value = SmallNumber(text.substr(0, colon), 2);
        if (!value)
            return std::nullopt;
        parts[i] = *value;
        text.remove_prefix(i < 2 ? colon + 1 : colon);
    }
    // Seconds must be under 60 and frames under 75 (frames per second); minutes may go up to
    // kMaxCueMinutes.
    if (parts[0] > kMaxCueMinutes || parts[1] >= 60 || parts[2] >= 75)
        return std::nullopt;
    // A minute is 4500 sectors (60 × 75). Example: "03:22:10" gives 13500 + 1650 + 10 = 15160.
    return int32_t(parts[0] * 4500 + parts[1] * 75 + parts[2]);
}

// A text field: one "quoted" string, or the rest of the line without quotes.
// Sets `after` to what follows a quoted string.
std::optional<std::string_view> TextField(std::string_view rest, std::string_view& after)
{
    rest = TrimBlanks(rest);
    // Cleared so that an unquoted field reports nothing after it; the whole rest of the line is
    // its value.
    after = {};
    if (!rest.empty() && rest.front() == '"') {
        const std::size_t close = rest.find('"', 1);
        if (close == std::string_view::npos)
            return std::nullopt;
        std::string_view value = rest.substr(1, close - 1);
        after = rest.substr(close + 1);
        // A closing quote must be followed by a blank or the end of the line, so "Title"x is
        // refused rather than split.
        if (!after.empty() && !IsBlank(after.front()))
            return std::nullopt;
        after = TrimBlanks(after);
        if (value.find('\t') != std::string_view::npos)
            return std::nullopt;
        return value;
    }
    // Quotes are refused anywhere in an unquoted value. No accepted value can therefore hold a
    // double quote, which keeps Render's quoted TITLE line a single field.
    if (rest.find('"') != std::string_view::npos)
        return std::nullopt;
    return rest;
}

// The state of the sheet between lines.
struct Reader {
    // Set only by Fail. Parse copies it to the caller's problem.
    std::string problem;
    bool haveFile = false;
    bool trackHasStart = false;  // the current track has its INDEX 01
    // Stays -1 until the current track's first INDEX. After that, each INDEX number must be higher
    // than it.
    int lastIndex = -1;          // of the current track
    // TRACK does not reset this, so index positions may not go backwards anywhere in the sheet.
    int32_t lastPosition = 0;    // of any index so far

    bool Fail(std::size_t line, const char* what)
    {
        problem = "line " + std::to_string(line) + ": " + what;
        return false;
    }
};

} // namespace

std::optional<CueSheet> CueSheet::Parse(std::string_view text, std::string& problem)
{
    if (text.size() > kMaxCueSheetBytes) {
        problem = "the cue sheet is too long";
        return std::nullopt;
    }
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        text.remove_prefix(kByteOrderMark.size());

    CueSheet sheet;
    Reader reader;
    // Checks one line against the sheet so far and records FILE, TRACK, INDEX 01 and the disc
    // TITLE into sheet. Returning false stops parsing at the first bad line.
    auto check = [&](std::size_t number, std::string_view line) -> bool {
        if (line.size() > kMaxCueLineLength)
            return reader.Fail(number, "the line is too long");
        for (char c : line)
            if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F)
                return reader.Fail(number, "a control character");
        std::string_view rest = line;
        const std::string_view keyword = NextWord(rest);
        // A track is open from the first TRACK line on. CATALOG and FILE must come before it;
        // INDEX, FLAGS, ISRC and gaps must come after it.
        const bool inTrack = !sheet.tracks_.empty();
        // Blank lines and remarks are skipped without looking at the rest of the line.
        if (keyword.empty() || keyword == "REM")
            return true;
        if (keyword == "CATALOG") {
            if (inTrack)
                return reader.Fail(number, "CATALOG inside a track");
            const std::string_view digits = NextWord(rest);
            // Exactly one word of 13 digits with nothing after it. The value itself is not kept.
            if (digits.size() != 13 || !AllDigits(digits) || !rest.empty())
                return reader.Fail(number, "CATALOG needs 13 digits");
            return true;
        }
        if (keyword == "FILE") {
            if (reader.haveFile)
                return reader.Fail(number, "a second FILE");
            if (inTrack)
                return reader.Fail(number, "FILE after the first TRACK");
            std::string_view after;
            std::optional<std::string_view> name;
            // A quoted name may contain blanks; otherwise the name is the next word. In both cases
            // the type must follow.
            if (!TrimBlanks(rest).empty() && TrimBlanks(rest).front() == '"') {
                name = TextField(rest, after);
            } else {
                after = rest;
                name = NextWord(after);
            }
            if (!name || name->empty())
                return reader.Fail(number, "FILE without a file name");
            if (NextWord(after) != "BINARY" || !after.empty())
                return reader.Fail(number, "FILE needs the type BINARY");
            sheet.dataFile_ = std::string(*name);
            reader.haveFile = true;
            return true;
        }
        if (keyword == "TRACK") {
            if (!reader.haveFile)
                return reader.Fail(number, "TRACK before FILE");
            // A new TRACK closes the previous track, which must already have its INDEX 01.
            if (inTrack && !reader.trackHasStart)
                return reader.Fail(number, "a track without INDEX 01");
            const auto trackNumber = SmallNumber(NextWord(rest), 2);
            // Numbers run on one by one. With tracks 1 and 2 read, only "03" or "3" is accepted
            // next.
            const int expected = inTrack ? sheet.tracks_.back().number + 1 : kFirstCueTrack;
            if (!trackNumber || *trackNumber != expected || *trackNumber > kMaxTracks)
                return reader.Fail(number, "track numbers must run 1, 2, 3 ... up to 99");
            const std::string_view mode = NextWord(rest);
            if (!OneOf(kTrackModes, mode) || !rest.empty())
                return reader.Fail(number, "an unknown track mode");
            // The start stays 0 until this track's INDEX 01 sets it.
            sheet.tracks_.push_back({*trackNumber, std::string(mode), 0});
            reader.trackHasStart = false;
            reader.lastIndex = -1;
            return true;
        }
        if (keyword == "INDEX") {
            if (!inTrack)
                return reader.Fail(number, "INDEX outside a track");
            const auto index = SmallNumber(NextWord(rest), 2);
            const auto position = Position(NextWord(rest));
            if (!index || !position || !rest.empty())
                return reader.Fail(number, "INDEX needs a number and mm:ss:ff");
            // A track's first INDEX must be 00 or 01, and each later one must be higher than the
            // last. So INDEX 01 followed by INDEX 00 fails.
            if (*index <= reader.lastIndex || (reader.lastIndex < 0 && *index > 1))
                return reader.Fail(number, "index numbers out of order");
            // The position is compared with the last index of any track, not just the current one.
            if (*position < reader.lastPosition)
                return reader.Fail(number, "an index before the one above it");
            if (*index == 1) {
                // INDEX 01 must be strictly after the previous track's start. lastPosition rules
                // out only earlier positions, so the equal case is caught here. Example: if track
                // 1 starts at 00:00:00, track 2's INDEX 01 at 00:00:00 fails.
                if (sheet.tracks_.size() > 1 && *position <= sheet.tracks_[sheet.tracks_.size() - 2].start)
                    return reader.Fail(number, "a track that starts where the one before it starts");
                sheet.tracks_.back().start = *position;
                reader.trackHasStart = true;
            }
            reader.lastIndex = *index;
            reader.lastPosition = *position;
            return true;
        }
        if (keyword == "FLAGS") {
            if (!inTrack)
                return reader.Fail(number, "FLAGS outside a track");
            if (rest.empty())
                return reader.Fail(number, "FLAGS without a flag");
            // Each remaining word must be a known flag; repeated flags pass.
            while (!rest.empty())
                if (!OneOf(kTrackFlags, NextWord(rest)))
                    return reader.Fail(number, "an unknown flag");
            return true;
        }
        if (keyword == "ISRC") {
            if (!inTrack)
                return reader.Fail(number, "ISRC outside a track");
            const std::string_view code = NextWord(rest);
            bool good = code.size() == 12 && rest.empty();
            for (char c : code)
                good = good && IsAlphanumeric(c);
            // Fail runs only when good is false, because || stops at a true left side.
            return good || reader.Fail(number, "ISRC needs 12 letters and digits");
        }
        if (keyword == "PREGAP" || keyword == "POSTGAP") {
            if (!inTrack)
                return reader.Fail(number, "a gap outside a track");
            // The gap is checked only and not kept, so Render writes no gaps.
            if (!Position(NextWord(rest)) || !rest.empty())
                return reader.Fail(number, "a gap needs mm:ss:ff");
            return true;
        }
        if (OneOf(kTextKeywords, keyword)) {
            std::string_view after;
            const auto value = TextField(rest, after);
            if (!value || !after.empty())
                return reader.Fail(number, "a text field that is not one string");
            // A TITLE inside a track is not kept. A later disc TITLE replaces an earlier one.
            if (keyword == "TITLE" && !inTrack)
                sheet.title_ = std::string(*value);
            return true;
        }
        return reader.Fail(number, "an unknown keyword");
    };

    std::size_t number = 0;
    std::size_t from = 0;
    // Lines end at '\n'. A text ending in '\n' yields no empty last line, because the loop stops
    // once from reaches the size.
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(from, end - from);
        // A '\r' just before the '\n' is dropped so CRLF sheets parse. A '\r' anywhere else is a
        // control character and fails.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!check(++number, line)) {
            problem = reader.problem;
            return std::nullopt;
        }
        from = end + 1;
    }
    if (!reader.haveFile) {
        problem = "no FILE line";
        return std::nullopt;
    }
    // No later TRACK line closes the last track, so its INDEX 01 is checked here.
    if (sheet.tracks_.empty() || !reader.trackHasStart) {
        problem = sheet.tracks_.empty() ? "no tracks" : "the last track has no INDEX 01";
        return std::nullopt;
    }
    return sheet;
}

std::string CueSheet::Render(const std::string& dataName) const
{
    std::string sheet;
    // Parse never accepts a title that holds a double quote, so wrapping it in quotes gives one
    // text field.
    if (!title_.empty())
        sheet += "TITLE \"" + title_ + "\"\n";
    // dataName is written as given; the name read from the sheet's FILE line is not used here.
    sheet += "FILE \"" + dataName + "\" BINARY\n";
    for (const CueTrack& track : tracks_) {
        char lines[96];
        // Each track becomes one TRACK line and one INDEX 01 line; other indexes, gaps, flags and
        // ISRC are left out. Example: start 15160 gives 15160/4500 = 3, 15160/75 % 60 = 22 and
        // 15160 % 75 = 10, so "03:22:10". Parse caps minutes and track numbers at 99, so each
        // field fits in two digits.
        std::snprintf(lines, sizeof lines, "  TRACK %02d %s\n    INDEX 01 %02d:%02d:%02d\n", track.number,
                      track.mode.c_str(), int(track.start / 4500), int(track.start / 75 % 60), int(track.start % 75));
        sheet += lines;
    }
    return sheet;
}

std::optional<std::filesystem::path> CueDataFilePath(const std::filesystem::path& cue, const std::string& name)
{
    // Names starting with '/' and names holding any backslash are refused before the name is split
    // into parts.
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos)
        return std::nullopt;
    std::filesystem::path relative;
    // Parts are copied over except empty ones, "." and "/". So "disc//./image.bin" becomes
    // "disc/image.bin", and a ".." anywhere refuses the whole name.
    for (const auto& part : std::filesystem::path(name)) {
        if (part == "..")
            return std::nullopt;
        if (part.empty() || part == "." || part == "/")
            continue;
        relative /= part;
    }
    // Reached for names such as "." or "./" that leave no part after skipping.
    if (relative.empty())
        return std::nullopt;
    // The result is relative to the folder holding the cue sheet. For example, "/x/y/disc.cue"
    // with "image.bin" gives "/x/y/image.bin".
    return cue.parent_path() / relative;
}

} // namespace platform::cdaudio
