// Building readable file names from piece information, one character (not
// one byte) at a time, so that a name never carries a path part or half a
// character.
#include "library/download_file_name.h"

#include "common/text_routines.h"
#include "platform/ascii_text.h"
#include "score/document/mtdfile.h"

#include <cstring>
#include <optional>

namespace library {

using score::MtdFile;

namespace {

// The four-character INFO tag of a text such as "INAM".
uint32_t InfoTag(const char* text)
{
    // The characters are packed with the first in the lowest byte, and packing stops at a NUL. For
    // example, "INAM" puts 'I' in bits 0 to 7.
    uint32_t tag = 0;
    for (int i = 0; i < 4 && text[i]; ++i)
        tag |= static_cast<uint32_t>(static_cast<unsigned char>(text[i])) << (8 * i);
    return tag;
}

// Decodes the UTF-8 character at text[i]; an invalid byte stands alone.
char32_t NextCharacter(std::string_view text, std::size_t i, std::size_t& length)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    // Lead bytes 0x80 to 0xC1 give n of 0 and become U+FFFD, one byte long, as does a sequence
    // running past the end of the text. For example, C3 A9 decodes as (0xC3 & 0x1F) << 6 | 0x29,
    // which is U+00E9.
    std::size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (n == 0 || i + n > text.size()) {
        length = 1;
        return 0xFFFD;
    }
    char32_t value = n == 1 ? lead : lead & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) {
            length = 1;
            return 0xFFFD;
        }
        value = value << 6 | (next & 0x3F);
    }
    length = n;
    return value;
}

bool IsWordEnd(char32_t c)
{
    switch (c) {
    // A word ends at any of these characters, which include the path and drive characters and the
    // curly quotation marks. An apostrophe is missing here: it does not end a word, but it is
    // skipped before a word starts.
    case ' ': case ',': case '-': case '\t': case '\\': case '/': case ':': case '*': case '?': case '"':
    case '>': case '|': case ';': case '[': case ']': case '(': case ')': case '.': case '!': case '\r':
    case '\n': case 0x201C: case 0x201D:
        return true;
    default:
        return false;
    }
}

bool IsSeparator(char32_t c)
{
    return c == '\'' || IsWordEnd(c);
}

bool IsControl(char32_t c)
{
    // C0 and C1 controls, DEL and the replacement character for invalid bytes are all dropped from
    // names.
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0xFFFD;
}

struct Character {
    std::size_t at;
    std::size_t length;
    char32_t value;
};

std::optional<std::string> Info(const MtdFile& score, const char* tag)
{
    const char* text = score.GetInfo(InfoTag(tag));
    if (!text)
        return std::nullopt;
    // Info texts are Windows-1252, so they are converted to UTF-8 before any character is counted.
    // An absent tag gives no value.
    return common::Windows1252ToUtf8(text);
}

// Adds the words of `text` one after the other while they fit.
void AppendWords(std::string& name, std::string_view text, std::size_t limit)
{
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t behind = AppendFileNameWord(name, text.substr(at), limit);
        if (behind == kNoWord)
            return;
        at += behind;
    }
}

void AppendArtist(std::string& name, const std::string& text, bool fromArtistTag)
{
    const std::size_t comma = text.find(',');
    std::string_view words = text;
    if (fromArtistTag) {
        // "Last, First" names the artist by the part before the comma; a list
        // of lines gives only its first word.
        if (comma != std::string::npos && text.find('\n') > comma) {
            words = words.substr(0, comma);
        } else {
            AppendFileNameWord(name, text, kFileNameArtistTitleLimit);
            words = {};
        }
    } else if (comma != std::string::npos) {
        // A comma is kept when " and " follows it somewhere, so the whole text is used. Otherwise,
        // only the part before the first comma is used.
        bool joined = false;
        for (std::size_t i = comma + 1; i < text.size() && !joined; ++i)
            joined = text[i] == ' ' && text.compare(i, 5, " and ") == 0;
        if (!joined)
            words = words.substr(0, comma);
    }
    AppendWords(name, words, kFileNameArtistTitleLimit);
    AppendFileNameSeparator(name, kFileNameArtistTitleLimit);
}

void AppendTitle(std::string& name, const std::string& title)
{
    std::size_t at = AppendFileNameWord(name, title, kFileNameArtistTitleLimit);
    // The name equals a lone article only when nothing came before the title, so a leading article
    // is dropped only when there is no artist part.
    if (name == "A" || name == "An" || name == "The")
        name.clear();
    while (at != kNoWord && at < title.size()) {
        if (std::string_view(title).substr(at) == ".mtd")
            break;
        const std::size_t behind = AppendFileNameWord(name, std::string_view(title).substr(at), kFileNameArtistTitleLimit);
        if (behind == kNoWord)
            break;
        at += behind;
    }
}

std::string KeyWord(const std::string& key, const std::optional<std::string>& productNumber)
{
    const std::size_t blank = key.find(' ');
    // The key letter is the text before the first blank, at most two bytes, and the mode adds 'M'
    // or 'm'. For example, "F# Minor" with product "AB_12" gives "F#m" and then "F#m_12", stopping
    // at 8 bytes.
    std::string word = key.substr(0, std::min<std::size_t>(2, std::min(blank, key.size())));
    if (blank != std::string::npos) {
        std::size_t rest = key.find_first_not_of(' ', blank);
        const std::string_view mode = rest == std::string::npos ? std::string_view() : std::string_view(key).substr(rest);
        if (platform::ascii::EqualsNoCase(mode, "Major"))
            word += 'M';
        else if (platform::ascii::EqualsNoCase(mode, "Minor"))
            word += 'm';
    }
    if (productNumber) {
        const std::size_t underscore = productNumber->find('_');
        for (std::size_t i = underscore; i != std::string::npos && i < productNumber->size() && word.size() < 8; ++i)
            word += (*productNumber)[i];
    }
    return word;
}

} // namespace

std::size_t AppendFileNameWord(std::string& name, std::string_view text, std::size_t limit)
{
    std::size_t i = 0;
    std::size_t length = 0;
    // Leading separators and controls are skipped first. A text with nothing else gives kNoWord.
    while (i < text.size()) {
        const char32_t c = NextCharacter(text, i, length);
        if (!IsSeparator(c) && !IsControl(c))
            break;
        i += length;
    }
    if (i >= text.size())
        return kNoWord;

    std::vector<Character> word;
    std::size_t wordBytes = 0;
    std::size_t end = i;
    while (end < text.size()) {
        const char32_t c = NextCharacter(text, end, length);
        if (IsWordEnd(c))
            break;
        if (!IsControl(c)) {
            word.push_back({end, length, c});
            wordBytes += length;
        }
        end += length;
    }
    // wordBytes still counts apostrophes that will be dropped, so a word is added only when it
    // fits at its full length, below limit.
    if (word.empty() || name.size() + wordBytes > limit - 1)
        return kNoWord;

    for (std::size_t k = 0; k < word.size(); ++k) {
        const Character& c = word[k];
        if (c.value == '\'' && word.size() - k - 1 < 2)
            continue; // "Don't" becomes "Dont"; "Rock'n'roll" keeps both
        if (c.length == 1) {
            char byte = text[c.at];
            if (k == 0 && byte >= 'a' && byte <= 'z')
                byte = static_cast<char>(byte - 'a' + 'A');
            else if (k > 0 && byte >= 'A' && byte <= 'Z')
                byte = static_cast<char>(byte - 'A' + 'a');
            name.push_back(byte);
        } else {
            name.append(text.substr(c.at, c.length));
        }
    }
    // The returned offset is the byte where the word ended in `text`, so callers can continue from
    // there.
    return end;
}

void AppendFileNameSeparator(std::string& name, std::size_t limit)
{
    // The dash is added only while at least three bytes remain below the limit. For example, with
    // limit 40, a name of 36 bytes gets a dash and a name of 37 does not.
    if (limit >= 3 && name.size() < limit - 3)
        name += '-';
}

bool IsSafeProductFileName(std::string_view productNumber)
{
    // Only ASCII letters, digits, '_' and '-' pass, so a product number can never add a directory,
    // a dot or an extension to a path.
    if (productNumber.empty() || productNumber.size() > kMaxProductFileNameLength)
        return false;
    for (char c : productNumber) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != '_' && c != '-')
            return false;
    }
    return true;
}

std::string MakeDownloadFileName(const MtdFile* score)
{
    if (!score)
        return {};
    const MtdFile& s = *score;
    std::string name;

    // The artist part comes from the first of these three tags present. Only the IART text is read
    // with the artist-tag rules.
    if (auto performer = Info(s, "Imgp"))
        AppendArtist(name, *performer, false);
    else if (auto artist = Info(s, "IART"))
        AppendArtist(name, *artist, true);
    else if (auto composer = Info(s, "Imgn"))
        AppendArtist(name, *composer, false);

    auto title = Info(s, "INAM");
    if (!title)
        title = Info(s, "Isec");
    if (title)
        AppendTitle(name, *title);

    // Instruments are used only when the text is a single line. A second word is added only when a
    // space directly follows the first.
    if (auto instruments = Info(s, "Iins"); instruments && instruments->find('\n') == std::string::npos) {
        AppendFileNameSeparator(name, kFileNameInstrumentLimit);
        const std::size_t behind = AppendFileNameWord(name, *instruments, kFileNameInstrumentLimit);
        if (behind != kNoWord && behind < instruments->size() && (*instruments)[behind] == ' ')
            AppendFileNameWord(name, std::string_view(*instruments).substr(behind), kFileNameInstrumentLimit);
    }

    const auto productNumber = Info(s, "Ippn");
    if (auto key = Info(s, "Iton")) {
        AppendFileNameSeparator(name, kFileNameKeyLimit);
        AppendFileNameWord(name, KeyWord(*key, productNumber), kFileNameKeyLimit);
    }

    // A name made only of dashes, or an empty name, falls back to a safe product number. Without
    // one, the result is empty.
    if (name.find_first_not_of('-') == std::string::npos) {
        if (!productNumber || !IsSafeProductFileName(*productNumber))
            return {};
        name = *productNumber;
    }
    // Without the Ippt tag, the name has no extension. A type beginning with 'g' or 'G' gives
    // ".fsx", and any other type gives ".mtd".
    if (auto type = Info(s, "Ippt"))
        name += !type->empty() && ((*type)[0] == 'g' || (*type)[0] == 'G') ? ".fsx" : ".mtd";
    return name;
}

std::filesystem::path MakeDistinctFileName(const std::filesystem::path& path, std::string_view productNumber)
{
    if (!IsSafeProductFileName(productNumber))
        return {};
    // The product number goes between the stem and the extension in the same directory. For
    // example, "dir/song.mtd" with "AB_1" gives "dir/song_AB_1.mtd". An unsafe number or a name
    // longer than kMaxFileNameBytes gives an empty path.
    std::string fileName = path.stem().string();
    fileName += '_';
    fileName += productNumber;
    fileName += path.extension().string();
    if (fileName.size() > kMaxFileNameBytes)
        return {};
    return path.parent_path() / fileName;
}

} // namespace library
