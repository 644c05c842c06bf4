// The visual-styles forwarders and their fallbacks.
#include "common/theme.h"

using platform::gfx::Rect;

namespace common {
namespace {

// A missing library or entry point answers the fallback.
template <typename Result, typename Fallback>
Result Forward(std::optional<Result> answer, Fallback fallback)
{
    // Result is deduced from the optional, and the fallback is cast to it, so nullptr, false, 0
    // and the constants all fit one template.
    return answer ? *answer : static_cast<Result>(fallback);
}

} // namespace

CThemeApi::CThemeApi(std::unique_ptr<ThemeLibrary> library)
    : library_(std::move(library))
{
}

CThemeApi::~CThemeApi() = default;

CThemeApi& CThemeApi::Global()
{
    // One instance, built on the first call with C++ guarded static initialization, and kept until
    // program exit.
    static CThemeApi binding;
    return binding;
}

void CThemeApi::SetLibrary(std::unique_ptr<ThemeLibrary> library)
{
    // The library held before is destroyed here; passing null makes every later call answer its
    // fallback.
    library_ = std::move(library);
}

ThemeHandle CThemeApi::OpenThemeData(wxWindow* window, std::string_view classList)
{
    // The ternary turns std::nullopt into an empty optional of the library's result type, so a
    // null library_ and a library lacking the entry point both reach a null handle.
    return Forward(library_ ? library_->OpenThemeData(window, classList) : std::nullopt, nullptr);
}

ThemeResult CThemeApi::CloseThemeData(ThemeHandle theme)
{
    // Closing with no library answers kThemeFail rather than success.
    return Forward(library_ ? library_->CloseThemeData(theme) : std::nullopt, kThemeFail);
}

ThemeResult CThemeApi::DrawThemeBackground(
    ThemeHandle theme, wxDC* dc, int part, int state, const Rect* rect, const Rect* clip)
{
    // Nothing is drawn when library_ is null; the caller only sees kThemeFail.
    return Forward(
        library_ ? library_->DrawThemeBackground(theme, dc, part, state, rect, clip) : std::nullopt, kThemeFail);
}

ThemeResult CThemeApi::DrawThemeText(ThemeHandle theme, wxDC* dc, int part, int state, std::string_view text,
    std::uint32_t textFlags, std::uint32_t textFlags2, const Rect* rect)
{
    // The text and both flag words reach the library unchanged.
    return Forward(
        library_ ? library_->DrawThemeText(theme, dc, part, state, text, textFlags, textFlags2, rect) : std::nullopt,
        kThemeFail);
}

ThemeResult CThemeApi::GetThemeBackgroundContentRect(
    ThemeHandle theme, wxDC* dc, int part, int state, const Rect* bounding, Rect* content)
{
    // On the fallback path this layer writes nothing to *content, so it keeps whatever the caller
    // put there.
    return Forward(
        library_ ? library_->GetThemeBackgroundContentRect(theme, dc, part, state, bounding, content) : std::nullopt,
        kThemeFail);
}

ThemeResult CThemeApi::GetThemeBackgroundExtent(
    ThemeHandle theme, wxDC* dc, int part, int state, const Rect* content, Rect* extent)
{
    // Likewise only the library fills *extent.
    return Forward(
        library_ ? library_->GetThemeBackgroundExtent(theme, dc, part, state, content, extent) : std::nullopt,
        kThemeFail);
}

ThemeResult CThemeApi::GetThemePartSize(
    ThemeHandle theme, wxDC* dc, int part, int state, const Rect* rect, ThemeSizeKind kind, platform::gfx::Size* size)
{
    // The size kind is passed through; *size is written only by a library that answers.
    return Forward(
        library_ ? library_->GetThemePartSize(theme, dc, part, state, rect, kind, size) : std::nullopt, kThemeFail);
}

ThemeResult CThemeApi::GetThemeTextExtent(ThemeHandle theme, wxDC* dc, int part, int state, std::string_view text,
    std::uint32_t textFlags, const Rect* bounding, Rect* extent)
{
    // bounding may be passed through null; this layer does not look at it.
    return Forward(library_ ? library_->GetThemeTextExtent(theme, dc, part, state, text, textFlags, bounding, extent)
                            : std::nullopt,
        kThemeFail);
}

ThemeResult CThemeApi::GetThemeTextMetrics(ThemeHandle theme, wxDC* dc, int part, int state, ThemeTextMetrics* metrics)
{
    // Without an answer *metrics is left as the caller set it.
    return Forward(
        library_ ? library_->GetThemeTextMetrics(theme, dc, part, state, metrics) : std::nullopt, kThemeFail);
}

ThemeResult CThemeApi::GetThemeBackgroundRegion(
    ThemeHandle theme, wxDC* dc, int part, int state, const Rect* rect, ThemeRegion* region)
{
    // *region is filled only when the library answers.
    return Forward(
        library_ ? library_->GetThemeBackgroundRegion(theme, dc, part, state, rect, region) : std::nullopt, kThemeFail);
}

ThemeResult CThemeApi::HitTestThemeBackground(ThemeHandle theme, wxDC* dc, int part, int state, std::uint32_t options,
    const Rect* rect, const ThemeRegion* region, platform::gfx::Point point, std::uint16_t* hitCode)
{
    // *hitCode is written only by the library; on kThemeFail the caller's value stays.
    return Forward(library_
            ? library_->HitTestThemeBackground(theme, dc, part, state, options, rect, region, point, hitCode)
            : std::nullopt,
        kThemeFail);
}

ThemeResult CThemeApi::DrawThemeEdge(
    ThemeHandle theme, wxDC* dc, int part, int state, const Rect* rect, unsigned edge, unsigned flags, Rect* content)
{
    // content receives the inner rectangle only through the library.
    return Forward(
        library_ ? library_->DrawThemeEdge(theme, dc, part, state, rect, edge, flags, content) : std::nullopt,
        kThemeFail);
}

ThemeResult CThemeApi::DrawThemeIcon(
    ThemeHandle theme, wxDC* dc, int part, int state, const Rect* rect, const wxImageList* images, int imageIndex)
{
    // The image list and index reach the library as given.
    return Forward(library_ ? library_->DrawThemeIcon(theme, dc, part, state, rect, images, imageIndex) : std::nullopt,
        kThemeFail);
}

bool CThemeApi::IsThemePartDefined(ThemeHandle theme, int part, int state)
{
    // Predicates fall back to false, so with no library every part counts as undefined.
    return Forward(library_ ? library_->IsThemePartDefined(theme, part, state) : std::nullopt, false);
}

bool CThemeApi::IsThemeBackgroundPartiallyTransparent(ThemeHandle theme, int part, int state)
{
    // The fallback false reports the background as opaque.
    return Forward(
        library_ ? library_->IsThemeBackgroundPartiallyTransparent(theme, part, state) : std::nullopt, false);
}

ThemeResult CThemeApi::GetThemeColor(ThemeHandle theme, int part, int state, int property, ColorRef* color)
{
    // Without an answer *color is not written.
    return Forward(library_ ? library_->GetThemeColor(theme, part, state, property, color) : std::nullopt, kThemeFail);
}

ThemeResult CThemeApi::GetThemeMetric(ThemeHandle theme, wxDC* dc, int part, int state, int property, int* value)
{
    // The property getters below share one rule: kThemeFail and an untouched output whenever no
    // answer arrives.
    return Forward(
        library_ ? library_->GetThemeMetric(theme, dc, part, state, property, value) : std::nullopt, kThemeFail);
}

ThemeResult CThemeApi::GetThemeString(ThemeHandle theme, int part, int state, int property, std::string* text)
{
    return Forward(library_ ? library_->GetThemeString(theme, part, state, property, text) : std::nullopt, kThemeFail);
}

ThemeResult CThemeApi::GetThemeBool(ThemeHandle theme, int part, int state, int property, bool* value)
{
    return Forward(library_ ? library_->GetThemeBool(theme, part, state, property, value) : std::nullopt, kThemeFail);
}

ThemeResult CThemeApi::GetThemeInt(ThemeHandle theme, int part, int state, int property, int* value)
{
    // Same rule for *value.
    return Forward(library_ ? library_->GetThemeInt(theme, part, state, property, value) : std::nullopt, kThemeFail);
}

ThemeResult CThemeApi::GetThemeEnumValue(ThemeHandle theme, int part, int state, int property, int* value)
{
    return Forward(
        library_ ? library_->GetThemeEnumValue(theme, part, state, property, value) : std::nullopt, kThemeFail);
}

ThemeResult CThemeApi::GetThemePosition(
    ThemeHandle theme, int part, int state, int property, platform::gfx::Point* point)
{
    return Forward(
        library_ ? library_->GetThemePosition(theme, part, state, property, point) : std::nullopt, kThemeFail);
}

ThemeResult CThemeApi::GetThemeFont(ThemeHandle theme, wxDC* dc, int part, int state, int property, ThemeFontInfo* font)
{
    // *font stays as the caller set it on kThemeFail.
    return Forward(
        library_ ? library_->GetThemeFont(theme, dc, part, state, property, font) : std::nullopt, kThemeFail);
}

ThemeResult CThemeApi::GetThemeRect(ThemeHandle theme, int part, int state, int property, Rect* rect)
{
    return Forward(library_ ? library_->GetThemeRect(theme, part, state, property, rect) : std::nullopt, kThemeFail);
}

ThemeResult CThemeApi::GetThemeMargins(
    ThemeHandle theme, wxDC* dc, int part, int state, int property, const Rect* rect, ThemeMargins* margins)
{
    // rect and margins pass through unchanged; only the library writes margins.
    return Forward(library_ ? library_->GetThemeMargins(theme, dc, part, state, property, rect, margins) : std::nullopt,
        kThemeFail);
}

ThemeResult CThemeApi::GetThemeIntList(ThemeHandle theme, int part, int state, int property, std::vector<int>* values)
{
    // The vector is filled only by the library; on kThemeFail its contents are whatever the caller
    // left.
    return Forward(
        library_ ? library_->GetThemeIntList(theme, part, state, property, values) : std::nullopt, kThemeFail);
}

ThemeResult CThemeApi::GetThemePropertyOrigin(ThemeHandle theme, int part, int state, int property, int* origin)
{
    return Forward(
        library_ ? library_->GetThemePropertyOrigin(theme, part, state, property, origin) : std::nullopt, kThemeFail);
}

ThemeResult CThemeApi::SetWindowTheme(wxWindow* window, std::string_view subAppName, std::string_view subIdList)
{
    // Both names are passed through as string views; with no library nothing is applied.
    return Forward(library_ ? library_->SetWindowTheme(window, subAppName, subIdList) : std::nullopt, kThemeFail);
}

ThemeResult CThemeApi::GetThemeFilename(ThemeHandle theme, int part, int state, int property, std::string* fileName)
{
    // *fileName is written only by the library.
    return Forward(
        library_ ? library_->GetThemeFilename(theme, part, state, property, fileName) : std::nullopt, kThemeFail);
}

ColorRef CThemeApi::GetThemeSysColor(ThemeHandle theme, int colorId)
{
    // Colour lookups answer kColorWhite instead of an error code, so the result alone does not
    // show whether the library answered.
    return Forward(library_ ? library_->GetThemeSysColor(theme, colorId) : std::nullopt, kColorWhite);
}

const wxBrush* CThemeApi::GetThemeSysColorBrush(ThemeHandle theme, int colorId)
{
    // A null brush pointer is the fallback here.
    return Forward(library_ ? library_->GetThemeSysColorBrush(theme, colorId) : std::nullopt, nullptr);
}

bool CThemeApi::GetThemeSysBool(ThemeHandle theme, int boolId)
{
    return Forward(library_ ? library_->GetThemeSysBool(theme, boolId) : std::nullopt, false);
}

int CThemeApi::GetThemeSysSize(ThemeHandle theme, int sizeId)
{
    // Sizes fall back to 0.
    return Forward(library_ ? library_->GetThemeSysSize(theme, sizeId) : std::nullopt, 0);
}

ThemeResult CThemeApi::GetThemeSysFont(ThemeHandle theme, int fontId, ThemeFontInfo* font)
{
    // *font is written only by the library.
    return Forward(library_ ? library_->GetThemeSysFont(theme, fontId, font) : std::nullopt, kThemeFail);
}

ThemeResult CThemeApi::GetThemeSysString(ThemeHandle theme, int stringId, std::string* text)
{
    return Forward(library_ ? library_->GetThemeSysString(theme, stringId, text) : std::nullopt, kThemeFail);
}

ThemeResult CThemeApi::GetThemeSysInt(ThemeHandle theme, int intId, int* value)
{
    // *value stays as the caller set it on kThemeFail.
    return Forward(library_ ? library_->GetThemeSysInt(theme, intId, value) : std::nullopt, kThemeFail);
}

bool CThemeApi::IsThemeActive()
{
    // With no library the theme counts as inactive.
    return Forward(library_ ? library_->IsThemeActive() : std::nullopt, false);
}

bool CThemeApi::IsAppThemed()
{
    // The same false answer is given when the entry point is missing.
    return Forward(library_ ? library_->IsAppThemed() : std::nullopt, false);
}

ThemeHandle CThemeApi::GetWindowTheme(wxWindow* window)
{
    // A null handle, as from OpenThemeData without a library.
    return Forward(library_ ? library_->GetWindowTheme(window) : std::nullopt, nullptr);
}

ThemeResult CThemeApi::EnableThemeDialogTexture(wxWindow* window, std::uint32_t flags)
{
    // The flags are forwarded as given; kThemeFail without a library.
    return Forward(library_ ? library_->EnableThemeDialogTexture(window, flags) : std::nullopt, kThemeFail);
}

bool CThemeApi::IsThemeDialogTextureEnabled(wxWindow* window)
{
    // Without a library the dialog texture counts as disabled.
    return Forward(library_ ? library_->IsThemeDialogTextureEnabled(window) : std::nullopt, false);
}

std::uint32_t CThemeApi::GetThemeAppProperties()
{
    // No library means no property flags: 0.
    return Forward(library_ ? library_->GetThemeAppProperties() : std::nullopt, 0);
}

void CThemeApi::SetThemeAppProperties(std::uint32_t flags)
{
    // No result to forward: with no library the flags are dropped, and any answer from the library
    // is not examined.
    if (library_)
        library_->SetThemeAppProperties(flags);
}

ThemeResult CThemeApi::GetCurrentThemeName(std::string* themeFileName, std::string* colorName, std::string* sizeName)
{
    // All three strings are filled only by the library.
    return Forward(
        library_ ? library_->GetCurrentThemeName(themeFileName, colorName, sizeName) : std::nullopt, kThemeFail);
}

ThemeResult CThemeApi::GetThemeDocumentationProperty(
    std::string_view themeName, std::string_view propertyName, std::string* value)
{
    // *value is written only by the library.
    return Forward(
        library_ ? library_->GetThemeDocumentationProperty(themeName, propertyName, value) : std::nullopt, kThemeFail);
}

ThemeResult CThemeApi::DrawThemeParentBackground(wxWindow* window, wxDC* dc, const Rect* rect)
{
    // rect may be null; it reaches the library unchanged.
    return Forward(library_ ? library_->DrawThemeParentBackground(window, dc, rect) : std::nullopt, kThemeFail);
}

ThemeResult CThemeApi::EnableTheming(bool enable)
{
    // With no library the switch is not made and kThemeFail is returned.
    return Forward(library_ ? library_->EnableTheming(enable) : std::nullopt, kThemeFail);
}

} // namespace common
