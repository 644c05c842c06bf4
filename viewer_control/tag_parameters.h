// The PARAMs of the control's OBJECT tag: their names, value forms and
// defaults, read once into one record that the viewer core applies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace viewer {

// The page's PARAMs, one after another.
class ITagParameters {
public:
    virtual ~ITagParameters() = default;
    // The next PARAM; false when there are no more. A PARAM without a value
    // gives `hasValue` false.
    virtual bool Next(std::string& name, std::string& value, bool& hasValue) = 0;
};

// Index of the first of `names` equal to `text` without case; `count` when
// none is, or when there is no text.
size_t LookupName(const char* text, const char* const* names, size_t count);
// Yes/no: "YES" and "Y" are 1, anything else (no value too) 0.
int YesNoIndex(const char* text);
// Three-way: "NO" 0, "YES" 1, anything else 2.
int ThreeWayIndex(const char* text);
// "#RRGGBB" or "RRGGBB" (the "#" optional, characters after six digits
// ignored) made into a colour by `makeColor`; -1 when malformed, black
// (makeColor(0, 0, 0)) when there is no text.
int64_t ParseColor(const char* text, const std::function<uint32_t(uint8_t, uint8_t, uint8_t)>& makeColor);

inline constexpr uint32_t kNoColor = 0xFFFFFFFFu;
inline constexpr uint32_t kWhite = 0xFFFFFFu;
inline constexpr int32_t kNotGiven = -1;

// Everything the PARAMs set, with the defaults of a tag that has none.
struct ViewerParams {
    int32_t fit = kNotGiven; // zoom mode 0 to 3 when a valid FIT was given
    uint32_t background = kWhite;
    uint32_t text = 0;
    uint32_t focal = kNoColor;
    uint32_t colorBar = kNoColor;
    int32_t gap = 80; // twips
    bool edge = false;
    bool bar = true;
    bool menu = true;
    int32_t page = 0; // index from 0
    int32_t x = 0, y = 0;
    // Report values, kept as the page gave them.
    std::optional<std::string> dlr, pop, tsf, cid, ses, agt, ppn, min, eco;
    int32_t shr = kNotGiven;
    std::string pendingAddress;
    bool srcGiven = false;
    bool downloadMode = false; // DWN given
    std::string message;       // MAT
    int32_t log = 2;           // 0 never, 1 always, 2 by CID
    int32_t ply = kNotGiven;
    bool crtOff = false;
    bool sav = false;
    uint32_t didBits = 0;
    int32_t cdMode = 0;
    bool fullScreen = false;
};

// Walks all PARAMs; a PARAM given twice takes its last value. Without a
// reader the defaults stand, except that Play is wanted.
ViewerParams ReadTagParameters(ITagParameters* reader,
                               const std::function<uint32_t(uint8_t, uint8_t, uint8_t)>& makeColor);

// C's atoi on a text: optional blanks and sign, then leading digits; 0 when none.
int32_t AsciiToInt(std::string_view text);

} // namespace viewer
