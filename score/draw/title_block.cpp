/*
 * Lays out and draws a score's title page and its running page header and footer on a device
 * context, and works out how a document page is scaled and placed on a printer. DrawTitleBlock
 * walks the kRows table top to bottom: each row's getter turns document info into one line of
 * text, and its drawer, or a plain centred TextOut, prints it. BlockContext::pending carries the
 * unread rest of a multi-line value from one row to the continuation row right after it.
 * PrintFontCache switches between the styles of the print face and puts the surface's own font
 * back when it goes out of scope, before RestoreDC. PrintTitlePage and PrintPageHeader build a
 * printer context on a surface and call the drawing functions with the mapping those functions
 * expect.
 */
#include "score/draw/title_block.h"

#include "score/document/mtdfile.h"
#include "resources/string_ids.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace score {

namespace gfx = platform::gfx;

namespace {

// Info keys that the rows and the header look up through MtdFile::GetInfo.
constexpr uint32_t kTagSourceAlbum = MakeTag("Isal");
constexpr uint32_t kTagProduct = MakeTag("IPRD");
constexpr uint32_t kTagAlbum = MakeTag("Ial0");
constexpr uint32_t kTagSubtitle = MakeTag("Isnm");
constexpr uint32_t kTagOpus = MakeTag("Iops");
constexpr uint32_t kTagLyricist = MakeTag("Ilyr");
constexpr uint32_t kTagArranger = MakeTag("Iarr");
constexpr uint32_t kTagInstruments = MakeTag("Iins");
constexpr uint32_t kTagPublisher = MakeTag("ISRC");
constexpr uint32_t kTagCopyright = MakeTag("ICOP");
constexpr uint32_t kTagSponsor = MakeTag("Ispo");
constexpr uint32_t kTagSponsorLabel = MakeTag("Ispb");
constexpr uint32_t kTagSponsorText = MakeTag("Isps");
constexpr uint32_t kTagLicensee = MakeTag("Iclt");
constexpr uint32_t kTagLicence = MakeTag("Ilic");
constexpr uint32_t kTagFor = MakeTag("Ifor");

// Row positions are laid out for a page of kFullPageHeight twips; TitleBlockY scales them down on
// shorter pages, and pages under kShortPageHeight also lose 360 twips of height in DrawTitleBlock.
constexpr int32_t kFullPageHeight = 15307;
constexpr int32_t kShortPageHeight = 12240;
// Least distance TitleBlockY keeps between a row and the one above it, so scaled positions never
// make lines overlap.
constexpr int32_t kMinLineGap = 280;
// Height of the distributor's mark glyph, which stands above its baseline.
constexpr int32_t kMarkSize = 941;
// Face names: the print face gets " Bold", " Italic" or " Bold Italic" appended by
// PrintFontCache::Select; the judge face is used only for the diagonal label.
constexpr const char* kPrintFace = "Times New Roman";
constexpr const char* kJudgeFace = "Arial Bold";
constexpr const char* kChordFace = "Zeph";
// The mark glyph drawn in the document's first font, with the other code point used when that
// font's face is kChordFace.
constexpr char32_t kMarkCharacter = 129;
constexpr char32_t kChordMarkCharacter = 506;
// Single Windows-1252 bytes that SourceLine puts around the source name.
constexpr uint8_t kOpenQuote = 147, kCloseQuote = 148;

// Resource text (UTF-8) as the Windows-1252 bytes the drawing takes.
std::string Resource(StringResources resources, unsigned id, size_t limit = std::string::npos)
{
    // No resource callback or an id of 0 gives an empty string, which callers treat as "no label".
    const char* text = resources && id ? resources(id) : nullptr;
    std::string out;
    if (!text)
        return out;
    // `limit` counts output bytes, so a cut never splits a converted character.
    for (size_t i = 0; text[i] && out.size() < limit; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if ((c & 0xE0) == 0xC0 && text[i + 1]) {
            unsigned code = (c & 0x1Fu) << 6 | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
            out.push_back(code < 0x100 ? static_cast<char>(code) : '?');
            ++i;
        } else if ((c & 0xC0) == 0x80) {
            continue;
        } else {
            out.push_back('?');
        }
    }
    return out;
}

// Returns `text` shortened to at most `limit` bytes; shorter text is returned unchanged.
std::string Cut(std::string text, size_t limit)
{
    if (text.size() > limit)
        text.resize(limit);
    return text;
}

// First line of a value (a carriage return before the line feed dropped);
// `rest` receives what follows the line feed, nullptr when nothing does.
std::string FirstLine(const char* value, const char** rest)
{
    const char* end = std::strchr(value, '\n');
    std::string line = end ? std::string(value, end) : std::string(value);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // `rest` stays nullptr when the line feed is the value's last character, so a trailing newline
    // never produces an empty continuation line.
    if (rest)
        *rest = end && end[1] ? end + 1 : nullptr;
    return Cut(line, kMaxRowText);
}

struct BlockContext;
struct TitleBlockRow;
using Getter = bool (*)(BlockContext& context, const TitleBlockRow& row, std::string* text);
using Drawer = void (*)(BlockContext& context, const TitleBlockRow& row, const std::string& text, int32_t x,
                        int32_t y);

// One row of the title block: `position` greater than 0 is a target y on the full-height page, and
// less than 0 is the spacing added before each line the row draws.
struct TitleBlockRow {
    int32_t position;
    uint32_t key; // a tag or a string id
    int style;
    int32_t size;
    Getter getter;
    Drawer drawer;
    bool continues; // takes over the value an earlier row left
};

// State shared by all getters during one DrawTitleBlock pass; `pendingNames` tells whether
// `pending` holds the rest of a name list (read by ContinueNames) or of plain lines (read by
// ContinueLines).
struct BlockContext {
    const MtdFile& document;
    gfx::DeviceContext& dc;
    StringResources resources;
    PrintFontCache& fonts;
    const char* pending = nullptr; // the rest of a multi-line value
    bool pendingNames = false;
};

bool TagLine(BlockContext& c, const TitleBlockRow& row, std::string* text)
{
    const char* value = c.document.GetInfo(row.key);
    // The check on `pending` makes the second turn of DrawTitleBlock's loop fail, so this row
    // draws one line and leaves the rest of the value to the continuation row after it.
    if (c.pending || !value)
        return false;
    *text = FirstLine(value, &c.pending);
    c.pendingNames = false;
    return true;
}

bool OpusLine(BlockContext& c, const TitleBlockRow& row, std::string* text)
{
    if (!TagLine(c, row, text))
        return false;
    // Only a value starting with a digit gets the opus word in front, e.g. "12" becomes the
    // resource text followed by " 12".
    if (!text->empty() && (*text)[0] >= '0' && (*text)[0] <= '9')
        *text = Cut(Resource(c.resources, platform::kIdsOpus) + " " + *text, kMaxRowText);
    return true;
}

bool ContinueLines(BlockContext& c, const TitleBlockRow&, std::string* text)
{
    // Takes only plain lines; names left by NameList stay for ContinueNames. Each call consumes
    // one line, and DrawTitleBlock repeats it until `pending` is empty.
    if (!c.pending || c.pendingNames)
        return false;
    *text = FirstLine(c.pending, &c.pending);
    return true;
}

bool SourceLine(BlockContext& c, const TitleBlockRow&, std::string* text)
{
    const char* subtitle = c.document.GetInfo(kTagSubtitle);
    for (uint32_t tag : {kTagSourceAlbum, kTagProduct, kTagAlbum}) {
        const char* value = c.document.GetInfo(tag);
        // A source tag whose text already appears inside the subtitle is skipped, and the next tag
        // in the order shown is tried.
        if (!value || (subtitle && std::strstr(subtitle, value)))
            continue;
        std::string from = Resource(c.resources, platform::kIdsFrom);
        // Room left after the "from" word, so the whole line is from + space + two quotes + at
        // most `room` bytes, 127 bytes in all while the word is shorter than 124.
        size_t room = from.size() < 124 ? 124 - from.size() : 0;
        const char* end = std::strchr(value, '\n');
        std::string source = end ? std::string(value, end) : std::string(value);
        *text = from + " " + static_cast<char>(kOpenQuote) + Cut(source, room) + static_cast<char>(kCloseQuote);
        return true;
    }
    return false;
}

bool LabelIfTag(BlockContext& c, const TitleBlockRow& row, std::string* text)
{
    // The "by" label needs an artist; any other label row, such as the published-under one, needs
    // the publisher tag. An empty resource string draws nothing.
    uint32_t condition = row.key == platform::kIdsBy ? kInfoArtist : kTagPublisher;
    if (!c.document.GetInfo(condition))
        return false;
    *text = Cut(Resource(c.resources, row.key), kMaxRowText);
    return !text->empty();
}

bool NameList(BlockContext& c, const TitleBlockRow& row, std::string* text)
{
    const char* value = c.document.GetInfo(row.key);
    if (c.pending || !value)
        return false;
    unsigned label = 0;
    // A lyricist identical to the artist is not repeated. The artist row itself gets no label (id
    // 0).
    if (row.key == kTagLyricist) {
        const char* artist = c.document.GetInfo(kInfoArtist);
        if (artist && std::strcmp(artist, value) == 0)
            return false;
        label = platform::kIdsLyricsBy;
    } else if (row.key == kTagArranger) {
        label = platform::kIdsArrangedBy;
    }
    // FormatNameList writes the first line of names and returns where the remaining names start,
    // nullptr when all fit.
    c.pending = FormatNameList(value, text, c.resources, label);
    c.pendingNames = true;
    return true;
}

bool ContinueNames(BlockContext& c, const TitleBlockRow&, std::string* text)
{
    if (!c.pending || !c.pendingNames)
        return false;
    // Later lines of a list are formatted with the "and" label, which FormatNameList prints only
    // in front of a lone last name.
    c.pending = FormatNameList(c.pending, text, c.resources, platform::kIdsAnd);
    return true;
}

// Instrumentation and licensee: one line only; the instrumentation cut at its first ':'.
bool SingleLine(BlockContext& c, const TitleBlockRow& row, std::string* text)
{
    const char* value = c.document.GetInfo(row.key);
    if (c.pending || !value)
        return false;
    const char* rest = nullptr;
    *text = FirstLine(value, &rest);
    if (row.key == kTagInstruments) {
        // An instrumentation spanning several lines is left out; a single line followed by a
        // trailing newline is still accepted, since `rest` is then nullptr.
        if (std::strchr(value, '\n') && rest)
            return false;
        if (size_t colon = text->find(':'); colon != std::string::npos)
            text->resize(colon);
    }
    return true;
}

// Header counterpart of the instrumentation case in SingleLine: the first line only, cut at its
// first ':', or false when the value has further lines or is absent.
bool InstrumentLine(const MtdFile& document, std::string* text)
{
    const char* value = document.GetInfo(kTagInstruments);
    if (!value)
        return false;
    const char* rest = nullptr;
    *text = FirstLine(value, &rest);
    if (rest)
        return false;
    if (size_t colon = text->find(':'); colon != std::string::npos)
        text->resize(colon);
    return true;
}

void DrawWithLabel(BlockContext& c, const TitleBlockRow& row, const std::string& text, int32_t x, int32_t y)
{
    // Label id by row: instrumentation, sponsor, and otherwise the licensee's "authorized for"
    // text.
    unsigned label = row.key == kTagInstruments ? platform::kIdsFor
        : row.key == kTagSponsor                ? platform::kIdsBroughtBy
                                                : platform::kIdsAuthorizedFor;
    std::string labelText;
    // The sponsor tag's own label, when present, overrides the resource text; DrawLabelledText
    // falls back to `label` when `labelText` is nullptr.
    if (row.key == kTagSponsor)
        if (const char* sponsorLabel = c.document.GetInfo(kTagSponsorLabel))
            labelText = Cut(FirstLine(sponsorLabel, nullptr), kMaxLabelText);
    DrawLabelledText(c.dc, c.resources, text, x, y, row.size, true, label, row.style, c.fonts,
                     labelText.empty() ? nullptr : labelText.c_str());
}

constexpr int R = kTitleStyleRegular, B = kTitleStyleBold, I = kTitleStyleItalic, BI = kTitleStyleBoldItalic;

// Rows in drawing order; each row marked as continuing follows the row whose multi-line value it
// finishes, and that order is required because any other row clears `pending`.
const TitleBlockRow kRows[22] = {
    {1680, 0, I, 210, SourceLine, nullptr, false},
    {2160, kInfoTitle, B, 352, TagLine, nullptr, false},
    {-320, 0, R, 210, ContinueLines, nullptr, true},
    {-320, kTagSubtitle, I, 210, TagLine, nullptr, false},
    {-320, 0, R, 210, ContinueLines, nullptr, true},
    {-320, kTagOpus, I, 210, OpusLine, nullptr, false},
    {-600, platform::kIdsBy, R, 210, LabelIfTag, nullptr, false},
    {-640, kInfoArtist, R, 210, NameList, nullptr, false},
    {-280, 0, R, 210, ContinueNames, nullptr, true},
    {-640, kTagLyricist, R, 210, NameList, nullptr, false},
    {-280, 0, R, 210, ContinueNames, nullptr, true},
    {-640, kTagArranger, R, 210, NameList, nullptr, false},
    {-280, 0, R, 210, ContinueNames, nullptr, true},
    {-720, kTagInstruments, B, 230, SingleLine, DrawWithLabel, false},
    {7000, platform::kIdsPublishedUnder, R, 210, LabelIfTag, nullptr, false},
    {-600, kTagPublisher, R, 246, TagLine, nullptr, false},
    {-350, 0, R, 246, ContinueLines, nullptr, true},
    {9600, kTagCopyright, R, 158, TagLine, nullptr, false},
    {-210, 0, R, 158, ContinueLines, nullptr, true},
    {11100, kTagSponsor, B, 250, SingleLine, DrawWithLabel, false},
    {-300, kTagSponsorText, I, 210, TagLine, nullptr, false},
    {12300, kTagLicensee, BI, 250, SingleLine, DrawWithLabel, false},
};

std::string UpperName(std::string_view name)
{
    std::string out;
    for (char ch : name) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c == '\r')
            continue;
        // Upper-cases ASCII letters and the Latin-1 range 224 to 254 by subtracting 32, skipping
        // 247; carriage returns are dropped.
        if ((c >= 'a' && c <= 'z') || (c >= 224 && c <= 254 && c != 247))
            c = static_cast<unsigned char>(c - 32);
        out.push_back(static_cast<char>(c));
    }
    // "Surname, Given" prints as "GIVEN SURNAME".
    if (size_t comma = out.find(','); comma != std::string::npos) {
        size_t given = comma + 1;
        while (given < out.size() && out[given] == ' ')
            ++given;
        // Only the first comma counts, and leading blanks after it are skipped: "Smith,  John"
        // becomes "JOHN SMITH".
        out = out.substr(given) + " " + out.substr(0, comma);
    }
    return out;
}

// The text from `start` up to its next line feed, or to the end; it views the caller's buffer
// without copying it.
std::string_view LineAt(const char* start)
{
    const char* end = std::strchr(start, '\n');
    return end ? std::string_view(start, static_cast<size_t>(end - start)) : std::string_view(start);
}

} // namespace

// ---- fonts ----

PrintFontCache::~PrintFontCache()
{
    // Puts back the font that was selected before the first Select, so the surface never keeps a
    // font this cache made.
    if (selected_ && original_)
        dc_.SelectFont(original_);
}

void PrintFontCache::Select(int style, int32_t size)
{
    // Repeating the current style and size skips creating a new font.
    if (style == style_ && size == size_)
        return;
    static constexpr const char* kSuffixes[4] = {"", " Bold", " Italic", " Bold Italic"};
    gfx::LogFont description;
    // A negative height asks for that character height rather than cell height, in the context's
    // logical units.
    description.height = -size;
    description.faceName = std::string(kPrintFace) + kSuffixes[std::clamp(style, 0, 3)];
    gfx::FontHandle replaced = dc_.SelectFont(gfx::CreateFontIndirect(description));
    // Only the first replacement records the original font; later ones replace this cache's own
    // fonts.
    if (!selected_) {
        original_ = replaced;
        selected_ = true;
    }
    style_ = style;
    size_ = size;
}

// ---- helpers ----

int32_t MillimetresToTwips(int32_t millimetres)
{
    // Approximately 1440 / 25.4 twips per millimetre, rounded: 10 mm gives (5669280 + 5000) /
    // 10000 = 567 twips.
    return static_cast<int32_t>((static_cast<int64_t>(millimetres) * 566928 + 5000) / 10000);
}

int32_t PixelsToTwips(int32_t pixels, int32_t dpi)
{
    // A dpi of 0 leaves the value unconverted instead of dividing by zero.
    if (dpi == 0)
        return pixels;
    // Rounds to nearest: 300 pixels at 600 dpi gives (432000 + 300) / 600 = 720 twips.
    return static_cast<int32_t>((static_cast<int64_t>(pixels) * 1440 + dpi / 2) / dpi);
}

gfx::Size PhysicalPageExtent(const gfx::DeviceContext& dc)
{
    return {MillimetresToTwips(dc.GetDeviceCaps(gfx::HORZSIZE)), MillimetresToTwips(dc.GetDeviceCaps(gfx::VERTSIZE))};
}

int32_t LeftPrintMargin(const gfx::DeviceContext& dc)
{
    // The printer's unprintable left offset in twips, but never less than 360 twips.
    return std::max(360, PixelsToTwips(dc.GetDeviceCaps(gfx::PHYSICALOFFSETX), dc.GetDeviceCaps(gfx::LOGPIXELSX)));
}

int32_t TitleBlockY(int32_t previousY, int32_t wantedY, int32_t pageHeight)
{
    int64_t wanted = wantedY;
    // Scales the wanted position by the page's share of the full height: 12800 on a 12240-twip
    // page gives 10235.
    if (pageHeight < kFullPageHeight)
        wanted = (wanted * pageHeight + kFullPageHeight / 2) / kFullPageHeight;
    // Works in 64 bits so that large positions times page height cannot overflow.
    return static_cast<int32_t>(std::max<int64_t>(wanted, static_cast<int64_t>(previousY) + kMinLineGap));
}

// Formats up to the first two names of a newline-separated list into `out` and returns where the
// following names start. With an unlabelled list of three names, the first call writes "A, B" and
// returns C, and the continuation writes "and C"; with a label and three names it writes "LABEL
// A," and the continuation writes "B and C".
const char* FormatNameList(const char* list, std::string* out, StringResources resources, unsigned labelId)
{
    out->clear();
    if (!list)
        return nullptr;
    const char* starts[4] = {list, nullptr, nullptr, nullptr};
    int count = 1;
    // Counts at most four line starts; a line feed at the very end adds no empty name.
    for (const char* p = list; count < 4;) {
        const char* feed = std::strchr(p, '\n');
        if (!feed || !feed[1])
            break;
        p = feed + 1;
        starts[count++] = p;
    }
    std::string label = labelId ? Resource(resources, labelId, kMaxLabelText) : std::string();
    bool andLabel = labelId == platform::kIdsAnd;
    std::string andWord = Resource(resources, platform::kIdsAnd, kMaxLabelText);
    if (andWord.empty())
        andWord = "and";
    const char* rest = nullptr;
    // The "and" label is printed only when it precedes a single remaining name.
    if (!label.empty() && (!andLabel || count == 1))
        *out = label + " ";
    if (!label.empty() && !andLabel && count == 3) {
        *out += UpperName(LineAt(starts[0])) + ",";
        rest = starts[1];
    } else {
        *out += UpperName(LineAt(starts[0]));
        // Two names are joined with the "and" word, which falls back to "and" when its resource is
        // empty; three or more are comma-joined, with a trailing comma when at least four lines
        // were seen.
        if (count == 2) {
            *out += " " + andWord + " " + UpperName(LineAt(starts[1]));
        } else if (count >= 3) {
            *out += ", " + UpperName(LineAt(starts[1]));
            if (count >= 4)
                *out += ",";
            rest = starts[2];
        }
    }
    *out = Cut(*out, kMaxRowText);
    return rest;
}

std::unique_ptr<std::string> BuildCopyrightNotice(const MtdFile& document, StringResources resources)
{
    const char* publisher = document.GetInfo(kTagPublisher);
    std::string holder = publisher ? std::string(publisher) : Resource(resources, platform::kIdsThePublisher);
    const char* licence = document.GetInfo(kTagLicence);
    // The file's licence text is the pattern, cut to kMaxNoticePattern; otherwise the resource
    // notice. An empty pattern means no notice at all.
    std::string pattern = licence ? Cut(licence, kMaxNoticePattern) : Resource(resources, platform::kIdsNotice);
    if (pattern.empty())
        return nullptr;
    // The pattern is text of the file: its "%s" is replaced, nothing else is interpreted.
    if (size_t at = pattern.find("%s"); at != std::string::npos)
        pattern.replace(at, 2, holder);
    return std::make_unique<std::string>(std::move(pattern));
}

std::string GetDistributorName(const MtdFile& document, StringResources)
{
    const char* popular = document.GetInfo(kInfoDistributor);
    std::string name = popular ? std::string(popular) : std::string(kDistributorText);
    if (size_t blank = name.find(' '); blank != std::string::npos)
        name.resize(blank);
    if (name.compare(0, 4, "www.") == 0)
        name.erase(0, 4);
    return name;
}

void DrawLabelledText(gfx::DeviceContext& dc, StringResources resources, const std::string& text, int32_t x,
                      int32_t y, int32_t size, bool centred, unsigned labelId, int style, PrintFontCache& fonts,
                      const char* labelText)
{
    std::string label = labelText && *labelText ? Cut(labelText, kMaxLabelText)
                                                : Resource(resources, labelId, kMaxLabelText);
    // Without label text nothing is drawn, not even `text`.
    if (label.empty())
        return;
    label += " ";
    fonts.Select(style, size);
    int32_t textWidth = dc.GetTextExtent(text).cx;
    fonts.Select(kTitleStyleRegular, size);
    int32_t labelWidth = dc.GetTextExtent(label).cx;
    // Centred, the label and text together straddle `x`; otherwise they end at `x`. The widths are
    // measured in the fonts each part is drawn in.
    int32_t x0 = centred ? x - (textWidth / 2 + labelWidth / 2) : x - (textWidth + labelWidth);
    unsigned align = dc.SetTextAlign(gfx::TA_LEFT | gfx::TA_BOTTOM);
    dc.TextOut(x0, y, label);
    fonts.Select(style, size);
    dc.TextOut(x0 + labelWidth, y, text);
    dc.SetTextAlign(align);
}

void DrawMarkGlyph(const MtdFile& document, gfx::DeviceContext& dc, int32_t x, int32_t y, int32_t size)
{
    const FontDescription& first = document.GetFont(0);
    gfx::LogFont description;
    description.height = -size;
    description.weight = first.lfWeight;
    description.italic = first.lfItalic != 0;
    description.charSet = first.lfCharSet;
    description.pitchAndFamily = first.lfPitchAndFamily;
    description.faceName.assign(first.lfFaceName, strnlen(first.lfFaceName, sizeof first.lfFaceName));
    // The glyph follows the document's first font: weight, italics, character set and face are
    // copied, and the size comes from the caller.
    char32_t mark = description.faceName == kChordFace ? kChordMarkCharacter : kMarkCharacter;
    gfx::FontHandle previous = dc.SelectFont(gfx::CreateFontIndirect(description));
    dc.TextOutW(x, y, std::u32string(1, mark));
    // The font made here stays selected when no previous font was returned.
    if (previous)
        dc.SelectFont(previous);
}

void DrawTitleBlock(const MtdFile& document, gfx::DeviceContext& dc, StringResources resources,
                    const gfx::DeviceContext* measuring)
{
    int saved = dc.SaveDC();
    dc.SetTextAlign(gfx::TA_CENTER | gfx::TA_BOTTOM);
    dc.SetBkMode(gfx::TRANSPARENT);
    // A separate measuring context supplies the page size when the drawing context has no physical
    // size of its own.
    gfx::Size extent = PhysicalPageExtent(measuring ? *measuring : dc);
    int32_t width = extent.cx, height = extent.cy;
    if (height < kShortPageHeight)
        height -= 360;
    int32_t centre = width / 2;
    int32_t y = 0;
    {
        // Inner scope so that PrintFontCache restores the original font before RestoreDC runs.
        PrintFontCache fonts(dc);
        BlockContext context{document, dc, resources, fonts};
        for (const TitleBlockRow& row : kRows) {
            // A value's further lines belong to the row right after it; any
            // other row starts afresh, so that one long value never hides
            // the rows below it.
            if (!row.continues)
                context.pending = nullptr;
            // A positive position moves y even when the row then draws nothing; negative spacing
            // below is added only for lines actually drawn.
            if (row.position > 0)
                y = TitleBlockY(y, row.position, height);
            // At most 64 lines per row, whatever a getter keeps leaving in `pending`.
            for (int guard = 0; guard < 64; ++guard) {
                std::string text;
                if (!row.getter(context, row, &text))
                    break;
                if (row.position < 0)
                    y -= row.position;
                if (row.drawer) {
                    row.drawer(context, row, text, centre, y);
                } else {
                    fonts.Select(row.style, row.size);
                    dc.TextOut(centre, y, text);
                }
                if (!context.pending)
                    break;
            }
        }

        dc.SetTextAlign(gfx::TA_LEFT | gfx::TA_BOTTOM);
        if (std::unique_ptr<std::string> notice = BuildCopyrightNotice(document, resources)) {
            fonts.Select(kTitleStyleRegular, 172);
            // The notice names the rights holder as written: an "&" in it is
            // text, not a mnemonic prefix.
            const unsigned format = gfx::DT_WORDBREAK | gfx::DT_NOCLIP | gfx::DT_EXTERNALLEADING | gfx::DT_NOPREFIX;
            int32_t top = TitleBlockY(y + 600, 11000, height);
            gfx::Rect measured{1440, top, width - 1440, top + 2400};
            // DT_CALCRECT only measures and returns the text height; a negative result counts as
            // 0.
            const int32_t noticeHeight = std::max(dc.DrawText(*notice, &measured, format | gfx::DT_CALCRECT), 0);
            // When the rows above have pushed a long notice down onto the
            // distributor's mark, the notice moves up into the free space.
            const int32_t markTop = TitleBlockY(top, 12800, height) - kMarkSize;
            if (top + noticeHeight > markTop)
                top = std::max(y + kMinLineGap, markTop - noticeHeight);
            gfx::Rect box{1440, top, width - 1440, top + 2400};
            dc.DrawText(*notice, &box, format);
            // Still no room: the distributor goes below the notice.
            y = std::max(top, top + noticeHeight + kMarkSize - kMinLineGap);
        }
        y = TitleBlockY(y, 12800, height);
        fonts.Select(kTitleStyleRegular, 280);
        std::string distributor = GetDistributorName(document, resources);
        int32_t x = centre - dc.GetTextExtent(distributor).cx / 2;
        // The name is centred on its own width, then moved 200 twips right, with the mark 200
        // twips left of that centre and 700 twips higher.
        dc.TextOut(x + 200, y + 700, distributor);
        DrawMarkGlyph(document, dc, x - 200, y, kMarkSize);
    }
    dc.RestoreDC(saved);
}

// Draws the footer, the part and title line, licensee, copy label and, on a judge's copy, a
// diagonal label. Without `printer`, it sets MM_TWIPS itself with origins 0, so y is negative down
// the page.
void DrawPageHeader(const MtdFile& document, gfx::DeviceContext& dc, StringResources resources,
                    const gfx::DeviceContext* printer, const PageHeaderInfo& info)
{
    int saved = dc.SaveDC();
    // Only in this case is the mapping changed; a caller passing a printer keeps its own mapping.
    if (!printer) {
        dc.SetViewportOrg(0, 0);
        dc.SetWindowOrg(0, 0);
        dc.SetMapMode(gfx::MM_TWIPS);
    }
    dc.SetTextColor(gfx::kBlack);
    dc.SetBkColor(gfx::kWhite);
    dc.SetBkMode(gfx::TRANSPARENT);
    dc.SetTextAlign(gfx::TA_LEFT | gfx::TA_BOTTOM);
    gfx::Size extent = PhysicalPageExtent(printer ? *printer : dc);
    int32_t W = extent.cx, H = extent.cy;
    // The layout is measured with y growing upward from the page's top; the
    // printer's mapping runs downward, so its y values are mirrored there and
    // every line stays on the page.
    auto Y = [printer](int32_t up) { return printer ? -up : up; };
    {
        PrintFontCache fonts(dc);
        // Footer.
        fonts.Select(kTitleStyleRegular, 194);
        std::string site = Cut(kFooterSiteText, 31);
        if (printer) {
            int32_t margin = LeftPrintMargin(*printer);
            // Footer text sits at the page bottom and the small mark 429 twips higher, both
            // measured from the printer's left margin.
            dc.TextOut(margin + 250, Y(-H), site);
            DrawMarkGlyph(document, dc, margin, Y(429 - H), 565);
        } else {
            dc.TextOut(360 + 250, 20 - H, site);
            DrawMarkGlyph(document, dc, LeftPrintMargin(dc), -H - 409, 565);
        }

        // Part and title line.
        int32_t y = Y(-static_cast<int32_t>(info.titleLineOffset));
        int32_t margin = LeftPrintMargin(printer ? *printer : dc);
        int32_t x = 0;
        bool instrumentDrawn = false;
        const char* forText = document.GetInfo(kTagFor);
        std::string forValue = forText ? forText : "";
        auto endsWith = [&](std::string_view suffix) {
            return forValue.size() >= suffix.size()
                && forValue.compare(forValue.size() - suffix.size(), suffix.size(), suffix) == 0;
        };
        std::string instruments;
        // The instrument line is drawn only for parts and accompaniments; the length test needs at
        // least one character before " Accompaniment".
        if ((endsWith(" Part") || (forValue.size() >= 15 && endsWith(" Accompaniment")))
            && InstrumentLine(document, &instruments)) {
            fonts.Select(kTitleStyleBold, 194);
            dc.SetTextAlign(gfx::TA_LEFT | gfx::TA_TOP);
            dc.TextOut(margin, y, instruments);
            instrumentDrawn = true;
            if (info.titleLine)
                x = margin + dc.GetTextExtent(instruments).cx;
        }
        const char* title = document.GetInfo(kInfoTitle);
        if (info.titleLine && title) {
            fonts.Select(kTitleStyleBold, 194);
            dc.SetTextAlign(gfx::TA_LEFT | gfx::TA_TOP);
            std::string line = FirstLine(title, nullptr);
            int32_t titleX = (W - dc.GetTextExtent(line).cx) / 2;
            // The title is centred, but never starts less than 240 twips right of the instrument
            // line or of the left edge.
            titleX = std::max(titleX, (instrumentDrawn ? x : 0) + 240);
            dc.TextOut(titleX, y, line);
        }
        dc.SetTextAlign(gfx::TA_LEFT | gfx::TA_BOTTOM);

        // Licensee.
        if (const char* licensee = document.GetInfo(kTagLicensee)) {
            std::string label = Resource(resources, platform::kIdsAuthorizedFor, kMaxLabelText);
            // Right-aligned to end 30 twips from the right edge, since DrawLabelledText is called
            // with `centred` false.
            DrawLabelledText(dc, resources, FirstLine(licensee, nullptr), W - 30, Y(1 - H), 194, false,
                             platform::kIdsAuthorizedFor, kTitleStyleBoldItalic, fonts, label.c_str());
        }

        // Copy label.
        if (info.kind != 0) {
            // Kind 3 and 4 have their own words; every other non-zero kind prints the generic copy
            // word, followed by the number and "of" total when those are non-zero.
            unsigned id = info.kind == 3   ? platform::kIdsStudentCopy
                          : info.kind == 4 ? platform::kIdsJudgeCopy
                                           : platform::kIdsCopy;
            std::string label = Resource(resources, id);
            if (info.copyNumber != 0)
                label += " " + std::to_string(info.copyNumber);
            if (info.copyTotal != 0)
                label += " " + Resource(resources, platform::kIdsOf) + " " + std::to_string(info.copyTotal);
            fonts.Select(kTitleStyleBold, 194);
            dc.SetTextAlign(gfx::TA_RIGHT | gfx::TA_BOTTOM);
            dc.TextOut(W - 30, Y(201 - H), label);
        }
    }

    // Diagonal label of a judge's copy.
    if (info.kind == 4 && info.judgeLabel) {
        gfx::LogFont description;
        description.faceName = kJudgeFace;
        description.height = 2048;
        // Escapement and orientation are in tenths of a degree, so the label runs at 45 degrees
        // downward.
        description.escapement = description.orientation = -450;
        gfx::FontHandle previous = dc.SelectFont(gfx::CreateFontIndirect(description));
        // Light grey, so the label shows behind the page without hiding it.
        dc.SetTextColor(gfx::Rgb(228, 228, 228));
        dc.SetTextAlign(gfx::TA_CENTER | gfx::TA_BASELINE);
        dc.TextOut(W / 2, Y(-H / 2), Resource(resources, platform::kIdsJudgeCopy));
        dc.SelectFont(previous);
    }
    dc.RestoreDC(saved);
}

// ---- printing to a file ----

namespace {

// A printer-flagged context on the surface with the same dpi on both axes; it may be null, which
// the callers check.
std::unique_ptr<gfx::DeviceContext> PrinterContext(gfx::Surface& pdf, int dpi)
{
    gfx::DeviceInfo info;
    info.dpiX = info.dpiY = dpi;
    info.printer = true;
    return gfx::DeviceContext::ForSurface(pdf, info);
}

} // namespace

// Fails when the document has no title or no context can be made for the surface.
bool PrintTitlePage(const MtdFile& document, gfx::Surface& pdf, int dpi, StringResources resources)
{
    if (!document.GetInfo(kInfoTitle))
        return false;
    std::unique_ptr<gfx::DeviceContext> dc = PrinterContext(pdf, dpi);
    if (!dc)
        return false;
    // Twips, y growing downward, as the print path maps a page.
    dc->SetMapMode(gfx::MM_TWIPS);
    // Switching from MM_TWIPS to MM_ANISOTROPIC keeps the twips extents; negating the window's y
    // extent then makes y grow downward.
    dc->SetMapMode(gfx::MM_ANISOTROPIC);
    gfx::Size window = dc->GetWindowExt();
    dc->SetWindowExt(window.cx, -window.cy);
    DrawTitleBlock(document, *dc, resources, nullptr);
    return true;
}

// Passes no printer, so DrawPageHeader sets MM_TWIPS on the new context.
void PrintPageHeader(const MtdFile& document, gfx::Surface& pdf, int dpi, StringResources resources,
                     const PageHeaderInfo& info)
{
    if (std::unique_ptr<gfx::DeviceContext> dc = PrinterContext(pdf, dpi))
        DrawPageHeader(document, *dc, resources, nullptr, info);
}

// ---- print scale ----

namespace {

// A positive ratio compared by cross-multiplication, which keeps exact values without division;
// both denominators must be positive.
struct Fraction {
    int64_t numerator = 1, denominator = 1;
    // This ratio is above n / d.
    bool IsAbove(int64_t n, int64_t d) const { return n * denominator < numerator * d; }
};

} // namespace

// Finds the ratio that fits a document page onto the printer's paper, plus where to place it. Mode
// 2 only fits the page to the paper, mode 1 also checks the width with margins, and any other mode
// checks only the height.
PrintScale GetPrintScale(const MtdFile& document, const gfx::DeviceContext& printer, int mode, bool force)
{
    PrintScale result;
    int dpiX = printer.GetDeviceCaps(gfx::LOGPIXELSX), dpiY = printer.GetDeviceCaps(gfx::LOGPIXELSY);
    int64_t printableW = PixelsToTwips(printer.GetDeviceCaps(gfx::PHYSICALWIDTH), dpiX);
    int64_t printableH = PixelsToTwips(printer.GetDeviceCaps(gfx::PHYSICALHEIGHT), dpiY);
    result.printerOffsetX = -printer.GetDeviceCaps(gfx::PHYSICALOFFSETX);
    result.printerOffsetY = -printer.GetDeviceCaps(gfx::PHYSICALOFFSETY);
    int64_t pageW = document.GetPageWidth(), pageH = document.GetPageHeight();
    Fraction scale;
    bool scaled = false;
    // Scaling happens only when the page is larger than the paper or `force` is set; zero or
    // negative page sizes never scale.
    if (pageW > 0 && pageH > 0 && (pageW > printableW || pageH > printableH || force)) {
        scaled = true;
        // Picks the smaller of the two ratios: width/pageW is smaller exactly when printableW ×
        // pageH < printableH × pageW.
        if (printableW * pageH < printableH * pageW)
            scale = {printableW, pageW};
        else
            scale = {printableH, pageH};
    }
    const PageInfo& page = document.PageInformation();
    // The leading margin plus whatever trailing margin the printed area leaves, never negative.
    auto margins = [](int64_t extent, int64_t start, int64_t area) {
        int64_t after = extent - start - area;
        return start + (after > 0 ? after : 0);
    };
    if (mode != 2 && pageW > 0 && pageH > 0) {
        if (mode == 1) {
            int64_t available = MillimetresToTwips(printer.GetDeviceCaps(gfx::HORZSIZE))
                + PixelsToTwips(printer.GetDeviceCaps(gfx::PHYSICALOFFSETX), dpiX);
            int64_t needed = pageW + margins(pageW, page.areaLeft, page.areaWidth);
            // A margin check only shrinks the scale further, never enlarges it.
            if (available < needed && needed > 0 && scale.IsAbove(available, needed)) {
                scale = {available, needed};
                scaled = true;
            }
        }
        int64_t available = MillimetresToTwips(printer.GetDeviceCaps(gfx::VERTSIZE))
            + PixelsToTwips(printer.GetDeviceCaps(gfx::PHYSICALOFFSETY), dpiY);
        // 40 extra twips of height are needed beyond the page and its margins.
        int64_t needed = pageH + margins(pageH, page.areaTop, page.areaHeight) + 40;
        if (available < needed && needed > 0 && scale.IsAbove(available, needed)) {
            scale = {available, needed};
            scaled = true;
        }
    }
    auto offset = [&](int64_t printable, int64_t extent) {
        if (!scaled)
            return static_cast<int32_t>(printable - extent);
        // Scaled extent rounded to nearest: 16000 at 12000/16000 gives (384000000 + 16000) / 32000
        // = 12000.
        int64_t placed = (extent * scale.numerator * 2 + scale.denominator) / (2 * scale.denominator);
        return static_cast<int32_t>(std::max<int64_t>(printable - placed, 0));
    };
    result.offsetX = offset(printableW, pageW);
    result.offsetY = offset(printableH, pageH);
    // Clamped to at least 1 and to the int32 range, so the caller never divides by zero.
    result.numerator = static_cast<int32_t>(std::clamp<int64_t>(scale.numerator, 1, INT32_MAX));
    result.denominator = static_cast<int32_t>(std::clamp<int64_t>(scale.denominator, 1, INT32_MAX));
    return result;
}

bool IsPageRotated(const MtdFile& document, const gfx::DeviceContext& printer)
{
    int64_t printableW = PixelsToTwips(printer.GetDeviceCaps(gfx::PHYSICALWIDTH), printer.GetDeviceCaps(gfx::LOGPIXELSX));
    int64_t printableH = PixelsToTwips(printer.GetDeviceCaps(gfx::PHYSICALHEIGHT), printer.GetDeviceCaps(gfx::LOGPIXELSY));
    bool pageLandscape = document.GetPageHeight() < document.GetPageWidth();
    bool paperLandscape = printableH < printableW;
    // Rotated when the page and the paper differ in orientation; a square page or paper counts as
    // portrait.
    return pageLandscape != paperLandscape;
}

} // namespace score
