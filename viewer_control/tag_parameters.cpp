// Reading the OBJECT tag's PARAMs.
#include "viewer_control/tag_parameters.h"

#include "platform/ascii_text.h"

#include <cstring>

namespace viewer {

namespace {

// The order must match kParamNames index for index, since the lookup index is used directly as the
// case label.
enum Param {
    kFit, kBgColor, kText, kFocal, kColorBar, kGap, kEdge, kBar, kMenu, kPage, kX, kY, kDlr, kPop, kTsf, kCid,
    kSes, kAgt, kPpn, kMin, kEco, kShr, kSrc, kDwn, kGet, kMat, kLog, kPly, kCrt, kSav, kDid, kFcd, kFullScreen,
    kParamCount
};

// Matched without case, so "fullscreen" also accepts "FULLSCREEN".
constexpr const char* kParamNames[kParamCount] = {
    "FIT", "BGCOLOR", "TEXT", "FOCAL", "COLORBAR", "GAP", "EDGE", "BAR", "MENU", "PAGE", "X", "Y", "DLR",
    "POP", "TSF", "CID", "SES", "AGT", "PPN", "MIN", "ECO", "SHR", "SRC", "DWN", "GET", "MAT", "LOG", "PLY",
    "CRT", "SAV", "DID", "FCD", "fullscreen"};

constexpr const char* kFitNames[] = {"FULL", "PAGE", "WIDE", "HIGH"};
// Even indices mean no and odd ones mean yes, which YesNoIndex relies on.
constexpr const char* kYesNoNames[] = {"NO", "YES", "N", "Y"};
constexpr const char* kShareNames[] = {"NO", "YES", "SI"};
constexpr const char* kDiscNames[] = {"CD", "CDID", "DVD", "DVDID"};
// One bit for each of the four disc names.
constexpr uint32_t kAllDiscBits = 0xF;

} // namespace

// Returns `count` for a null text or when no name matches without case.
size_t LookupName(const char* text, const char* const* names, size_t count)
{
    if (!text)
        return count;
    for (size_t i = 0; i < count; ++i)
        if (platform::ascii::EqualsNoCase(text, names[i]))
            return i;
    return count;
}

// Gives 1 for YES or Y, and 0 for NO, N, unknown or null text.
int YesNoIndex(const char* text)
{
    size_t index = LookupName(text, kYesNoNames, 4);
    return index < 4 ? static_cast<int>(index & 1) : 0;
}

// Only NO (0) and YES (1) are known here; "Y", "N", other text and null all give 2.
int ThreeWayIndex(const char* text)
{
    size_t index = LookupName(text, kYesNoNames, 2);
    return index < 2 ? static_cast<int>(index) : 2;
}

// Null text gives black. Otherwise an optional '#' must be followed by six hex digits, and
// anything after them is ignored. For example, "#FF8000" gives 255, 128, 0; anything else gives
// -1.
int64_t ParseColor(const char* text, const std::function<uint32_t(uint8_t, uint8_t, uint8_t)>& makeColor)
{
    if (!text)
        return makeColor(0, 0, 0);
    if (*text == '#')
        ++text;
    uint8_t bytes[3] = {};
    for (int i = 0; i < 6; ++i) {
        int digit = platform::ascii::HexDigitValue(text[i]); // a short text stops at its NUL, which is no digit
        if (digit < 0)
            return -1;
        bytes[i / 2] = static_cast<uint8_t>(bytes[i / 2] * 16 + digit);
    }
    return makeColor(bytes[0], bytes[1], bytes[2]);
}

// Skips leading whitespace, takes one sign and then digits up to the first non-digit. For example,
// " -12ab" gives -12 and "99999999999" gives INT32_MAX.
int32_t AsciiToInt(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > INT32_MAX) // atoi's overflow is undefined; the largest value serves
            return negative ? INT32_MIN : INT32_MAX;
    }
    return static_cast<int32_t>(negative ? -value : value);
}

ViewerParams ReadTagParameters(ITagParameters* reader,
                               const std::function<uint32_t(uint8_t, uint8_t, uint8_t)>& makeColor)
{
    ViewerParams params;
    // Without a reader, the defaults are returned with ply set to 1.
    if (!reader) {
        params.ply = 1;
        return params;
    }
    std::string name, value;
    bool hasValue = false;
    while (reader->Next(name, value, hasValue)) {
        // A PARAM without a value passes null, which the yes-no helpers read as 0 and ParseColor
        // reads as black.
        const char* text = hasValue ? value.c_str() : nullptr;
        switch (LookupName(name.c_str(), kParamNames, kParamCount)) {
        case kFit: {
            size_t mode = LookupName(text, kFitNames, 4);
            // An unknown fit name gives kNotGiven, which replaces any earlier FIT.
            params.fit = mode < 4 ? static_cast<int32_t>(mode) : kNotGiven;
            break;
        }
        case kBgColor: {
            int64_t color = ParseColor(text, makeColor);
            // Only malformed text falls back to white here; the text colour falls back to 0, and
            // the focal and bar colours to kNoColor.
            params.background = color < 0 ? kWhite : static_cast<uint32_t>(color);
            break;
        }
        case kText: {
            int64_t color = ParseColor(text, makeColor);
            params.text = color < 0 ? 0 : static_cast<uint32_t>(color);
            break;
        }
        case kFocal: {
            int64_t color = ParseColor(text, makeColor);
            params.focal = color < 0 ? kNoColor : static_cast<uint32_t>(color);
            break;
        }
        case kColorBar: {
            int64_t color = ParseColor(text, makeColor);
            params.colorBar = color < 0 ? kNoColor : static_cast<uint32_t>(color);
            break;
        }
        case kGap: {
            int32_t n = text ? AsciiToInt(text) : 0;
            // Far beyond any page; keeps n x 40 within range.
            if (n < -1000000 || n > 1000000)
                n = 0;
            // The bound keeps n·40 within 32 bits. For example, GAP=5 gives 200.
            params.gap = n * 40;
            break;
        }
        case kEdge: params.edge = YesNoIndex(text) == 1; break;
        case kBar:
            // BAR=YES turns the menu on, but a later MENU=NO turns it off again, since parameters
            // apply in order.
            params.bar = YesNoIndex(text) == 1;
            if (params.bar)
                params.menu = true;
            break;
        case kMenu: params.menu = YesNoIndex(text) == 1; break;
        case kPage: {
            int32_t n = text ? AsciiToInt(text) : 0;
            // PAGE counts from 1, so PAGE=3 gives index 2. A value of 0, a negative value or a
            // missing value gives -1.
            params.page = n > 0 ? n - 1 : -1; // an index below 0 is put right when the document is known
            break;
        }
        case kX: params.x = text ? AsciiToInt(text) : 0; break;
        case kY: params.y = text ? AsciiToInt(text) : 0; break;
        case kDlr: params.dlr = value; break;
        case kPop: params.pop = value; break;
        case kTsf: params.tsf = value; break;
        case kCid: params.cid = value; break;
        case kSes: params.ses = value; break;
        case kAgt: params.agt = value; break;
        case kPpn: params.ppn = value; break;
        case kMin: params.min = value; break;
        case kEco: params.eco = value; break;
        case kShr: {
            // NO, YES and SI give 0, 1 and 2. Unknown text keeps the earlier value.
            size_t share = LookupName(text, kShareNames, 3);
            if (share < 3)
                params.shr = static_cast<int32_t>(share);
            break;
        }
        // SRC, DWN and GET share one address, and the last non-empty one wins. Only SRC sets
        // srcGiven, and a later DWN or GET does not clear it.
        case kSrc:
            if (!value.empty()) {
                params.pendingAddress = value;
                params.srcGiven = true;
            }
            break;
        case kDwn:
            if (!value.empty())
                params.pendingAddress = value;
            // DWN switches to download mode even without an address.
            params.downloadMode = true;
            break;
        case kGet:
            if (!value.empty())
                params.pendingAddress = value;
            break;
        case kMat: params.message = value; break;
        case kLog: params.log = YesNoIndex(text); break;
        case kPly: params.ply = YesNoIndex(text); break;
        // Anything but a yes, including a missing value, turns CRT off.
        case kCrt: params.crtOff = YesNoIndex(text) == 0; break;
        case kSav: params.sav = YesNoIndex(text) == 1; break;
        case kDid: {
            size_t disc = LookupName(text, kDiscNames, 4);
            // A known disc name adds its bit, while unknown or missing text adds all four, and
            // repeats accumulate. The CD mode is 2 for every disc name, since only NO and YES are
            // known to ThreeWayIndex.
            params.didBits |= disc < 4 ? (1u << disc) : kAllDiscBits;
            params.cdMode = ThreeWayIndex(text);
            break;
        }
        case kFcd: params.cdMode = ThreeWayIndex(text); break;
        case kFullScreen: params.fullScreen = YesNoIndex(text) == 1; break;
        // Repeated names apply in order, so the last value given wins.
        default: break; // unknown names are skipped
        }
    }
    return params;
}

} // namespace viewer
