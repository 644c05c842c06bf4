// Building the name offered when a document is saved.
#include "viewer_control/save_name.h"

#include "library/download_file_name.h"
#include "platform/ascii_text.h"
#include "score/file/chunkio.h"
#include "viewer_control/tag_parameters.h"

#include <cstring>
#include <string_view>

using library::AppendFileNameSeparator;
using library::AppendFileNameWord;
using score::MakeTag;

namespace viewer {

DocumentKind KindOfDocument(const score::MtdFile& reader)
{
    // The trial flag wins over any page count.
    if (reader.PageTable().flags & kPageTableTrial)
        return kDocumentTrial;
    const char* pages = reader.GetInfo(MakeTag("Ipag"));
    if (!pages)
        return kDocumentFree;
    int32_t declared = reader.PageSlotCount();
    // The page count must be positive and equal the declared slot count. For example, "12" with 12
    // slots is full, but "12" with 3 slots, or "0", is a sample.
    return AsciiToInt(pages) > 0 && AsciiToInt(pages) == declared ? kDocumentFull : kDocumentSample;
}

std::string SuggestedSaveName(const InfoLookup& info, std::string title)
{
    std::string name;
    constexpr size_t kPeopleTitleLimit = 48, kInstrumentLimit = 64;
    // Feeds the text word by word. It stops when AppendFileNameWord returns 0 or a position at or
    // past the text's end.
    auto appendWords = [&](std::string_view text, size_t limit) {
        while (!text.empty()) {
            size_t next = AppendFileNameWord(name, text, limit);
            if (next == 0 || next >= text.size())
                break;
            text = text.substr(next);
        }
    };
    // People are taken from Imgp first, then IART, then Imgn; an empty value counts as missing.
    const char* people = info(MakeTag("Imgp"));
    bool art = false;
    if (!people || !*people) {
        people = info(MakeTag("IART"));
        art = people && *people;
        if (!art)
            people = info(MakeTag("Imgn"));
    }
    if (people && *people) {
        std::string_view text = people;
        size_t comma = text.find(',');
        // For IART, only the part before the first comma is used when that comma comes before any
        // line feed. Otherwise a single word of the whole text is taken.
        if (art) {
            size_t feed = text.find('\n');
            if (comma != std::string_view::npos && (feed == std::string_view::npos || comma < feed))
                appendWords(text.substr(0, comma), kPeopleTitleLimit);
            else
                AppendFileNameWord(name, text, kPeopleTitleLimit);
        } else if (comma != std::string_view::npos) {
            // For the other tags, the part after the comma is checked without case for " and ".
            // When found, the whole text is used; otherwise only the part before the comma.
            std::string rest(text.substr(comma + 1));
            for (auto& c : rest)
                c = platform::ascii::ToLower(c);
            appendWords(rest.find(" and ") != std::string::npos ? text : text.substr(0, comma), kPeopleTitleLimit);
        } else {
            appendWords(text, kPeopleTitleLimit);
        }
        // A separator ends the people part, so it appears only when people were found.
        AppendFileNameSeparator(name, kPeopleTitleLimit);
    }
    // A ".mtd" ending, in any case, is dropped from the title.
    if (platform::ascii::EndsWithNoCase(title, ".mtd"))
        title.resize(title.size() - 4);
    size_t before = name.size();
    std::string_view rest = title;
    size_t next = AppendFileNameWord(name, rest, kPeopleTitleLimit);
    std::string first = name.substr(before);
    // Only the exact spellings "A", "An" and "The" are dropped as a leading article. For example,
    // "The Swan.mtd" yields "Swan".
    if (first == "A" || first == "An" || first == "The")
        name.resize(before);
    if (next > 0 && next < rest.size())
        appendWords(rest.substr(next), kPeopleTitleLimit);
    const char* instruments = info(MakeTag("Iins"));
    // Instruments are used only when the value is a single line; at most two words are taken.
    if (instruments && *instruments && !std::strchr(instruments, '\n')) {
        AppendFileNameSeparator(name, kInstrumentLimit);
        std::string_view text = instruments;
        size_t after = AppendFileNameWord(name, text, kInstrumentLimit);
        // `after` is where the first word ended: a blank there brings in the second.
        if (after < text.size() && text[after] == ' ')
            AppendFileNameWord(name, text.substr(after), kInstrumentLimit);
    }
    // With no people, title or instrument words, the name is "Music".
    if (name.empty())
        name = "Music";
    return name;
}

} // namespace viewer
