// The texts that name a piece's recordings.
#include "app/recording_texts.h"

#include "platform/resources.h"
#include "score/model/scoremodel.h"
#include "score/model/scoreservices.h"

#include <charconv>
#include <cstdio>

using score::FindSource;
using score::ScoreModel;

namespace app {

namespace {

// Builds a piece-information tag from a stem and one character: stem "Ial" with '3' gives "Ial3".
std::string Tag(const char* stem, char last)
{
    return std::string(stem) + last;
}

// Without a lookup function every tag counts as absent, so each description and count below comes
// out empty or 0.
std::optional<std::string> Info(const PieceInfoLookup& info, const std::string& tag)
{
    return info ? info(tag.c_str()) : std::nullopt;
}

// The leading decimal digits of `text`; 0 without any or when they overflow.
uint32_t LeadingNumber(std::string_view text)
{
    // Only the leading run of digits counts: "12 discs" gives 12, "x12" gives 0, and from_chars
    // reports out of range past 4294967295, which also turns into 0.
    size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
        ++digits;
    uint32_t value = 0;
    if (digits == 0 || std::from_chars(text.data(), text.data() + digits, value).ec != std::errc())
        return 0;
    return value;
}

// The lines of `text` joined with ", "; a last line without a break counts too.
std::string JoinLines(std::string_view text)
{
    // A final '\n' ends the loop without adding an empty entry, so "3\n4\n" gives "3, 4", while a
    // blank line in the middle still adds one: "3\n\n4" gives "3, , 4".
    std::string joined;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        // The carriage return of a CRLF break is dropped so it doesn't end up inside the joined
        // text.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!joined.empty())
            joined += ", ";
        joined += line;
        start = end + 1;
    }
    return joined;
}

} // namespace

std::string DescribeRecording(const PieceInfoLookup& info, const ScoreModel* model, int n)
{
    // Any other n would make the tag character something other than a digit, so it is refused
    // before any lookup.
    if (n < 0 || n >= kMaxRecordings)
        return {};
    const char digit = static_cast<char>('0' + n);
    const std::optional<std::string> album = Info(info, Tag("Ial", digit));
    // The album tag alone decides whether recording n exists; without it the artist, title and
    // track tags are never consulted.
    if (!album)
        return {};
    std::string text = "\n" + *album;
    if (const auto artist = Info(info, Tag("Iac", digit)))
        text += "\n" + *artist;
    const std::optional<std::string> title = Info(info, Tag("Iat", digit));
    if (title)
        text += "\n" + *title;
    // The UPC tags run from "Iaup" on: the letter after "o" for recording 0.
    if (const auto upc = Info(info, Tag("Iau", static_cast<char>(0x70 + n))); upc && (!title || *upc != *title))
        text += "\nUPC# " + *upc;
    if (const auto tracks = Info(info, Tag("Icu", digit))) {
        const std::string list = JoinLines(*tracks);
        const auto discText = Info(info, Tag("Idi", digit));
        // A missing or non-numeric "Idi" gives disc 0, which is printed the same way as disc 1.
        const uint32_t disc = discText ? LeadingNumber(*discText) : 0;
        // Nothing is added when there is neither a disc number nor any track text, e.g. an empty
        // "Icu" with no "Idi".
        if (disc != 0 || !list.empty()) {
            // Disc 0 or 1 with tracks "3\n4" gives "Track 3, 4"; disc 2 gives "Disc 2, Track 3,
            // 4".
            if (disc < 2) {
                text += "\nTrack " + list;
            } else {
                char line[32];
                std::snprintf(line, sizeof line, "\nDisc %u, Track ", disc);
                text += line + list;
            }
        }
    } else if (model && model->timingSources.size() > static_cast<size_t>(n)) {
        // With no track tag, the track is timing source n's sourceValue, provided the model has
        // more than n sources.
        text += "\nTrack " + std::to_string(model->timingSources[static_cast<size_t>(n)].sourceValue);
    }
    return text;
}

std::string UndescribedRecording(const PieceInfoLookup& info)
{
    const auto product = Info(info, "IPRD");
    return product ? *product : platform::ResourceText(platform::kIdsUnknownRecording);
}

int RecordingCount(const PieceInfoLookup& info)
{
    int count = 0;
    // Counting stops at the first missing album tag, so recordings after a gap are not counted.
    while (count < kMaxRecordings && Info(info, Tag("Ial", static_cast<char>('0' + count))))
        ++count;
    return count;
}

std::string RecordingList(const PieceInfoLookup& info, const ScoreModel* model)
{
    std::string list;
    int count = 0;
    for (int n = 0; n < kMaxRecordings; ++n) {
        const std::string description = DescribeRecording(info, model, n);
        // An empty description ends the list, matching RecordingCount's stop at the first gap.
        if (description.empty())
            break;
        // Each description already starts with "\n", so this extra break leaves an empty line
        // between recordings.
        if (count++ > 0)
            list += "\n";
        list += description;
    }
    if (list.empty())
        return UndescribedRecording(info);
    // A single recording keeps its leading break; with several, only the very first break is
    // removed.
    if (count >= 2)
        list.erase(0, 1);
    return list;
}

uint32_t RecordingKey(const PieceInfoLookup& info)
{
    // A missing key and a key without leading digits both give 0.
    const auto key = Info(info, "Iuid");
    return key ? LeadingNumber(*key) : 0;
}

bool HasRecordingSource(const ScoreModel* model)
{
    // A null model is refused before the call, and a negative result from FindSource counts as no
    // recording source.
    return model && FindSource(0, model, nullptr) >= 0;
}

} // namespace app
