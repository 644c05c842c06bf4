// The visual-styles binding. Drawing code asks CThemeApi for themed parts;
// the styles themselves come from a ThemeLibrary that the window layer
// installs at start-up (the toolkit's native renderer, common/ui). Without a
// library, or for an entry point the library lacks, every forwarder answers
// the fixed fallback of "no theme", so callers draw their classic look.
#pragma once

#include "platform/gfx/geometry.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Only pointers to these types appear below, so forward declarations are enough and no wx header
// is pulled into files that include this one.
class wxBrush;
class wxDC;
class wxImageList;
class wxWindow;

namespace common {

// An open theme of one window class; owned by the library that opened it.
struct ThemeData;
using ThemeHandle = ThemeData*;

// Results with the numbers callers test for.
using ThemeResult = std::int32_t;
inline constexpr ThemeResult kThemeOk = 0;                                        // S_OK
inline constexpr ThemeResult kThemeFail = static_cast<ThemeResult>(0x80004005u);  // E_FAIL

// A colour as 0x00BBGGRR.
using ColorRef = std::uint32_t;
inline constexpr ColorRef kColorWhite = 0x00FFFFFF;
// Red goes in the low byte and blue in the third byte, for example MakeColorRef(0x12, 0x34, 0x56)
// gives 0x00563412; the top byte stays zero.
inline constexpr ColorRef MakeColorRef(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return ColorRef(red) | ColorRef(green) << 8 | ColorRef(blue) << 16;
}

// Application theming flags (GetThemeAppProperties).
inline constexpr std::uint32_t kThemeAllowNonClient = 0x1;
// The flags are single bits and combine with OR, for example kThemeAllowNonClient |
// kThemeAllowControls is 0x3, which leaves web content unthemed.
inline constexpr std::uint32_t kThemeAllowControls = 0x2;
inline constexpr std::uint32_t kThemeAllowWebContent = 0x4;

// Parts and states the program's controls draw, with their Windows numbers.
inline constexpr int kButtonPushButton = 1, kButtonRadioButton = 2, kButtonCheckBox = 3, kButtonGroupBox = 4;
// These states go with the part kButtonPushButton; a part number and a state number are only
// meaningful together, and the same number can name different states in different parts.
inline constexpr int kPushButtonNormal = 1, kPushButtonHot = 2, kPushButtonPressed = 3, kPushButtonDisabled = 4,
                     kPushButtonDefaulted = 5;
// Check-box states: unchecked 1-4, checked 5-8, mixed 9-12, each normal, hot, pressed, disabled.
inline constexpr int kCheckBoxUncheckedNormal = 1, kCheckBoxCheckedNormal = 5, kCheckBoxMixedNormal = 9;
// Combo-box states below pair with this part; the same values 1 to 4 reappear as toolbar states,
// so pass them only with their own part.
inline constexpr int kComboDropDownButton = 1;
inline constexpr int kComboNormal = 1, kComboHot = 2, kComboPressed = 3, kComboDisabled = 4;
inline constexpr int kHeaderItem = 1;
inline constexpr int kToolbarButton = 1;
// Toolbar states pair with kToolbarButton; the two checked states extend the normal, hot, pressed,
// disabled run with 5 and 6.
inline constexpr int kToolbarNormal = 1, kToolbarHot = 2, kToolbarPressed = 3, kToolbarDisabled = 4,
                     kToolbarChecked = 5, kToolbarHotChecked = 6;
// The tree glyph part takes kGlyphClosed or kGlyphOpened as its state to draw a collapsed or
// expanded node.
inline constexpr int kTreeGlyph = 2;
inline constexpr int kGlyphClosed = 1, kGlyphOpened = 2;
// Progress bars draw the bar part first and then the chunk part for the filled portion.
inline constexpr int kProgressBar = 1, kProgressChunk = 3;

// Which size GetThemePartSize measures.
enum class ThemeSizeKind { Minimum = 0, True = 1, Draw = 2 };

// Filled by GetThemeMargins; each side is a separate inset and all start at zero.
struct ThemeMargins {
    int left = 0, right = 0, top = 0, bottom = 0;
};
// Filled by GetThemeFont and GetThemeSysFont; the defaults describe a regular-weight, upright font
// without a face name.
struct ThemeFontInfo {
    std::string faceName;
    int height = 0;     // pixels; negative for the character height
    int weight = 400;
    bool italic = false;
};
// Filled by GetThemeTextMetrics; all fields start at zero, so a fallback leaves a zero-sized font
// description.
struct ThemeTextMetrics {
    int height = 0, ascent = 0, descent = 0, averageCharWidth = 0, maxCharWidth = 0;
};
using ThemeRegion = std::vector<platform::gfx::Rect>;

// One visual-styles library. Every entry point answers nullopt (or false for
// SetThemeAppProperties) when this library has no such entry point; an
// implementation overrides those it offers.
class ThemeLibrary {
public:
    // CThemeApi owns its library through unique_ptr<ThemeLibrary>, so the derived library is
    // deleted through this base and needs the virtual destructor.
    virtual ~ThemeLibrary() = default;

    // An engaged optional means the library has this entry point, whatever its answer; only
    // nullopt marks it as absent, and the binding then gives its fallback.
    virtual std::optional<ThemeHandle> OpenThemeData(wxWindow*, std::string_view) { return {}; }
    virtual std::optional<ThemeResult> CloseThemeData(ThemeHandle) { return {}; }
    virtual std::optional<ThemeResult> DrawThemeBackground(ThemeHandle, wxDC*, int, int, const platform::gfx::Rect*,
                                                           const platform::gfx::Rect*) { return {}; }
    virtual std::optional<ThemeResult> DrawThemeText(ThemeHandle, wxDC*, int, int, std::string_view, std::uint32_t,
                                                     std::uint32_t, const platform::gfx::Rect*) { return {}; }
    virtual std::optional<ThemeResult> GetThemeBackgroundContentRect(ThemeHandle, wxDC*, int, int,
                                                                     const platform::gfx::Rect*,
                                                                     platform::gfx::Rect*) { return {}; }
    virtual std::optional<ThemeResult> GetThemeBackgroundExtent(ThemeHandle, wxDC*, int, int,
                                                                const platform::gfx::Rect*,
                                                                platform::gfx::Rect*) { return {}; }
    virtual std::optional<ThemeResult> GetThemePartSize(ThemeHandle, wxDC*, int, int, const platform::gfx::Rect*,
                                                        ThemeSizeKind, platform::gfx::Size*) { return {}; }
    virtual std::optional<ThemeResult> GetThemeTextExtent(ThemeHandle, wxDC*, int, int, std::string_view, std::uint32_t,
                                                          const platform::gfx::Rect*,
                                                          platform::gfx::Rect*) { return {}; }
    virtual std::optional<ThemeResult> GetThemeTextMetrics(ThemeHandle, wxDC*, int, int, ThemeTextMetrics*) { return {}; }
    virtual std::optional<ThemeResult> GetThemeBackgroundRegion(ThemeHandle, wxDC*, int, int,
                                                                const platform::gfx::Rect*, ThemeRegion*) { return {}; }
    virtual std::optional<ThemeResult> HitTestThemeBackground(ThemeHandle, wxDC*, int, int, std::uint32_t,
                                                              const platform::gfx::Rect*, const ThemeRegion*,
                                                              platform::gfx::Point, std::uint16_t*) { return {}; }
    virtual std::optional<ThemeResult> DrawThemeEdge(ThemeHandle, wxDC*, int, int, const platform::gfx::Rect*, unsigned,
                                                     unsigned, platform::gfx::Rect*) { return {}; }
    virtual std::optional<ThemeResult> DrawThemeIcon(ThemeHandle, wxDC*, int, int, const platform::gfx::Rect*,
                                                     const wxImageList*, int) { return {}; }
    // The two IsTheme queries answer bools directly; nullopt still means the entry point is
    // missing, not that the answer is false.
    virtual std::optional<bool> IsThemePartDefined(ThemeHandle, int, int) { return {}; }
    virtual std::optional<bool> IsThemeBackgroundPartiallyTransparent(ThemeHandle, int, int) { return {}; }
    virtual std::optional<ThemeResult> GetThemeColor(ThemeHandle, int, int, int, ColorRef*) { return {}; }
    virtual std::optional<ThemeResult> GetThemeMetric(ThemeHandle, wxDC*, int, int, int, int*) { return {}; }
    virtual std::optional<ThemeResult> GetThemeString(ThemeHandle, int, int, int, std::string*) { return {}; }
    virtual std::optional<ThemeResult> GetThemeBool(ThemeHandle, int, int, int, bool*) { return {}; }
    virtual std::optional<ThemeResult> GetThemeInt(ThemeHandle, int, int, int, int*) { return {}; }
    virtual std::optional<ThemeResult> GetThemeEnumValue(ThemeHandle, int, int, int, int*) { return {}; }
    virtual std::optional<ThemeResult> GetThemePosition(ThemeHandle, int, int, int,
                                                        platform::gfx::Point*) { return {}; }
    virtual std::optional<ThemeResult> GetThemeFont(ThemeHandle, wxDC*, int, int, int, ThemeFontInfo*) { return {}; }
    virtual std::optional<ThemeResult> GetThemeRect(ThemeHandle, int, int, int, platform::gfx::Rect*) { return {}; }
    virtual std::optional<ThemeResult> GetThemeMargins(ThemeHandle, wxDC*, int, int, int, const platform::gfx::Rect*,
                                                       ThemeMargins*) { return {}; }
    virtual std::optional<ThemeResult> GetThemeIntList(ThemeHandle, int, int, int, std::vector<int>*) { return {}; }
    virtual std::optional<ThemeResult> GetThemePropertyOrigin(ThemeHandle, int, int, int, int*) { return {}; }
    virtual std::optional<ThemeResult> SetWindowTheme(wxWindow*, std::string_view, std::string_view) { return {}; }
    virtual std::optional<ThemeResult> GetThemeFilename(ThemeHandle, int, int, int, std::string*) { return {}; }
    // The system-value queries return their value directly, so an absent entry point is told apart
    // from a real zero or false only by nullopt.
    virtual std::optional<ColorRef> GetThemeSysColor(ThemeHandle, int) { return {}; }
    virtual std::optional<const wxBrush*> GetThemeSysColorBrush(ThemeHandle, int) { return {}; }
    virtual std::optional<bool> GetThemeSysBool(ThemeHandle, int) { return {}; }
    virtual std::optional<int> GetThemeSysSize(ThemeHandle, int) { return {}; }
    virtual std::optional<ThemeResult> GetThemeSysFont(ThemeHandle, int, ThemeFontInfo*) { return {}; }
    virtual std::optional<ThemeResult> GetThemeSysString(ThemeHandle, int, std::string*) { return {}; }
    virtual std::optional<ThemeResult> GetThemeSysInt(ThemeHandle, int, int*) { return {}; }
    virtual std::optional<bool> IsThemeActive() { return {}; }
    virtual std::optional<bool> IsAppThemed() { return {}; }
    virtual std::optional<ThemeHandle> GetWindowTheme(wxWindow*) { return {}; }
    virtual std::optional<ThemeResult> EnableThemeDialogTexture(wxWindow*, std::uint32_t) { return {}; }
    virtual std::optional<bool> IsThemeDialogTextureEnabled(wxWindow*) { return {}; }
    virtual std::optional<std::uint32_t> GetThemeAppProperties() { return {}; }
    // This entry point has no result of its own, so the bool reports only whether the library
    // offers it.
    virtual bool SetThemeAppProperties(std::uint32_t) { return false; }
    virtual std::optional<ThemeResult> GetCurrentThemeName(std::string*, std::string*, std::string*) { return {}; }
    virtual std::optional<ThemeResult> GetThemeDocumentationProperty(std::string_view, std::string_view,
                                                                     std::string*) { return {}; }
    virtual std::optional<ThemeResult> DrawThemeParentBackground(wxWindow*, wxDC*,
                                                                 const platform::gfx::Rect*) { return {}; }
    // An implementation overrides only the entry points it offers; any left alone keep the nullopt
    // default above.
    virtual std::optional<ThemeResult> EnableTheming(bool) { return {}; }
};

// The binding: one forwarder per library entry point, same arguments, same
// results, and the fallback of "no theme" when the library or the entry point
// is missing. Arguments pass through unchanged; a fallback changes nothing.
class CThemeApi {
public:
    // Without a library every forwarder answers its fallback.
    explicit CThemeApi(std::unique_ptr<ThemeLibrary> library = nullptr);
    ~CThemeApi();
    // The binding owns its library through a unique_ptr and exists once as Global(), so copying is
    // deleted.
    CThemeApi(const CThemeApi&) = delete;
    CThemeApi& operator=(const CThemeApi&) = delete;

    // The one process-wide binding. It starts without a library; the window
    // layer installs one once at start-up, before any other thread runs, and
    // it stays for the run.
    static CThemeApi& Global();
    // Under the rule above, call this once at start-up before other threads run; handles belong to
    // the library that opened them, so a handle is not meant to cross libraries.
    void SetLibrary(std::unique_ptr<ThemeLibrary> library);
    // True only says a library is installed; a library that overrides nothing still leaves every
    // forwarder on its fallback.
    bool HasLibrary() const { return library_ != nullptr; }

    // The returned handle stays owned by the library; callers hand it back through CloseThemeData
    // instead of deleting it, and pass it to the drawing and query calls in between.
    ThemeHandle OpenThemeData(wxWindow* window, std::string_view classList);
    ThemeResult CloseThemeData(ThemeHandle theme);
    // Part and state come from the constants above, for example kButtonPushButton with
    // kPushButtonHot; `rect` is where the part is drawn and `clip` limits the drawing.
    ThemeResult DrawThemeBackground(ThemeHandle theme, wxDC* dc, int part, int state, const platform::gfx::Rect* rect,
                                    const platform::gfx::Rect* clip);
    // Both flag words are passed to the library unchanged; the binding does not read them.
    ThemeResult DrawThemeText(ThemeHandle theme, wxDC* dc, int part, int state, std::string_view text,
                              std::uint32_t textFlags, std::uint32_t textFlags2, const platform::gfx::Rect* rect);
    // These two are a pair: the content rect is the inside of a bounding rect, and the extent is
    // the bounding rect needed around a given content rect.
    ThemeResult GetThemeBackgroundContentRect(ThemeHandle theme, wxDC* dc, int part, int state,
                                              const platform::gfx::Rect* bounding, platform::gfx::Rect* content);
    ThemeResult GetThemeBackgroundExtent(ThemeHandle theme, wxDC* dc, int part, int state,
                                         const platform::gfx::Rect* content, platform::gfx::Rect* extent);
    // `kind` picks which of the three sizes in ThemeSizeKind is measured; the answer is written
    // through `size`.
    ThemeResult GetThemePartSize(ThemeHandle theme, wxDC* dc, int part, int state, const platform::gfx::Rect* rect,
                                 ThemeSizeKind kind, platform::gfx::Size* size);
    ThemeResult GetThemeTextExtent(ThemeHandle theme, wxDC* dc, int part, int state, std::string_view text,
                                   std::uint32_t textFlags, const platform::gfx::Rect* bounding,
                                   platform::gfx::Rect* extent);
    ThemeResult GetThemeTextMetrics(ThemeHandle theme, wxDC* dc, int part, int state, ThemeTextMetrics* metrics);
    ThemeResult GetThemeBackgroundRegion(ThemeHandle theme, wxDC* dc, int part, int state,
                                         const platform::gfx::Rect* rect, ThemeRegion* region);
    // `region` is the outline the test uses and `hitCode` receives the library's answer for
    // `point`.
    ThemeResult HitTestThemeBackground(ThemeHandle theme, wxDC* dc, int part, int state, std::uint32_t options,
                                       const platform::gfx::Rect* rect, const ThemeRegion* region,
                                       platform::gfx::Point point, std::uint16_t* hitCode);
    // `edge` and `flags` pass through untouched; `content` receives the rect left inside the drawn
    // edge.
    ThemeResult DrawThemeEdge(ThemeHandle theme, wxDC* dc, int part, int state, const platform::gfx::Rect* rect,
                              unsigned edge, unsigned flags, platform::gfx::Rect* content);
    ThemeResult DrawThemeIcon(ThemeHandle theme, wxDC* dc, int part, int state, const platform::gfx::Rect* rect,
                              const wxImageList* images, int imageIndex);
    // The first two queries answer yes or no directly instead of a ThemeResult with an output
    // parameter.
    bool IsThemePartDefined(ThemeHandle theme, int part, int state);
    bool IsThemeBackgroundPartiallyTransparent(ThemeHandle theme, int part, int state);
    // The property queries share one pattern: part, state and property select a value, the value
    // goes to the output pointer, and the ThemeResult says whether it was found.
    ThemeResult GetThemeColor(ThemeHandle theme, int part, int state, int property, ColorRef* color);
    ThemeResult GetThemeMetric(ThemeHandle theme, wxDC* dc, int part, int state, int property, int* value);
    ThemeResult GetThemeString(ThemeHandle theme, int part, int state, int property, std::string* text);
    ThemeResult GetThemeBool(ThemeHandle theme, int part, int state, int property, bool* value);
    ThemeResult GetThemeInt(ThemeHandle theme, int part, int state, int property, int* value);
    ThemeResult GetThemeEnumValue(ThemeHandle theme, int part, int state, int property, int* value);
    ThemeResult GetThemePosition(ThemeHandle theme, int part, int state, int property, platform::gfx::Point* point);
    // The font and metric forms take a device context as well, which the library is given with the
    // request.
    ThemeResult GetThemeFont(ThemeHandle theme, wxDC* dc, int part, int state, int property, ThemeFontInfo* font);
    ThemeResult GetThemeRect(ThemeHandle theme, int part, int state, int property, platform::gfx::Rect* rect);
    ThemeResult GetThemeMargins(ThemeHandle theme, wxDC* dc, int part, int state, int property,
                                const platform::gfx::Rect* rect, ThemeMargins* margins);
    ThemeResult GetThemeIntList(ThemeHandle theme, int part, int state, int property, std::vector<int>* values);
    ThemeResult GetThemePropertyOrigin(ThemeHandle theme, int part, int state, int property, int* origin);
    // Sets which theme names a window uses; the two names are passed through unchanged.
    ThemeResult SetWindowTheme(wxWindow* window, std::string_view subAppName, std::string_view subIdList);
    ThemeResult GetThemeFilename(ThemeHandle theme, int part, int state, int property, std::string* fileName);
    // The colour comes back in the 0x00BBGGRR layout of ColorRef.
    ColorRef GetThemeSysColor(ThemeHandle theme, int colorId);
    const wxBrush* GetThemeSysColorBrush(ThemeHandle theme, int colorId);
    bool GetThemeSysBool(ThemeHandle theme, int boolId);
    int GetThemeSysSize(ThemeHandle theme, int sizeId);
    ThemeResult GetThemeSysFont(ThemeHandle theme, int fontId, ThemeFontInfo* font);
    ThemeResult GetThemeSysString(ThemeHandle theme, int stringId, std::string* text);
    ThemeResult GetThemeSysInt(ThemeHandle theme, int intId, int* value);
    // IsThemeActive asks about visual styles on the desktop, IsAppThemed whether this application
    // uses them; callers test these before drawing themed parts.
    bool IsThemeActive();
    bool IsAppThemed();
    ThemeHandle GetWindowTheme(wxWindow* window);
    ThemeResult EnableThemeDialogTexture(wxWindow* window, std::uint32_t flags);
    bool IsThemeDialogTextureEnabled(wxWindow* window);
    // The result is a combination of the kThemeAllow flags above.
    std::uint32_t GetThemeAppProperties();
    void SetThemeAppProperties(std::uint32_t flags);
    ThemeResult GetCurrentThemeName(std::string* themeFileName, std::string* colorName, std::string* sizeName);
    ThemeResult GetThemeDocumentationProperty(std::string_view themeName, std::string_view propertyName,
                                              std::string* value);
    ThemeResult DrawThemeParentBackground(wxWindow* window, wxDC* dc, const platform::gfx::Rect* rect);
    ThemeResult EnableTheming(bool enable);

private:
    // The only state of the binding; null until the constructor or SetLibrary gives a library, and
    // read by every forwarder.
    std::unique_ptr<ThemeLibrary> library_;
};

} // namespace common
