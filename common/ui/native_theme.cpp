// Themed parts drawn by the toolkit's native renderer.
#include "common/ui/native_theme.h"

#include "common/version_query.h"

#include <wx/app.h>
#include <wx/dc.h>
#include <wx/apptrait.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <map>
#include <memory>

using platform::gfx::Rect;

namespace common {

// What an open theme stands for: one window class drawn for one window.
struct ThemeData {
    // The window classes the renderer can draw; an open theme stands for exactly one of them.
    enum class Kind { Button, ComboBox, Header, Toolbar, TreeView, Progress, Edit };
    Kind kind;
    // May be null; WindowFor then borrows the program's top window for drawing.
    wxWindow* window;
};

namespace {

using Kind = ThemeData::Kind;

// Answered for unknown handles and for null contexts, rectangles or outputs, as distinct from
// kThemeFail for a known theme that can't do what is asked.
inline constexpr ThemeResult kThemeInvalidArgument = static_cast<ThemeResult>(0x80070057u);   // E_INVALIDARG

// Colour properties of GetThemeColor.
constexpr int kPropertyBorderColor = 3801, kPropertyFillColor = 3802, kPropertyTextColor = 3803;
// System sizes of GetThemeSysSize, with the system-metric numbers.
constexpr int kMetricVScrollWidth = 2, kMetricHScrollHeight = 3, kMetricBorderWidth = 5, kMetricBorderHeight = 6;

// Matches a class name against the table ignoring ASCII case: "button", "Button" and "BUTTON" all
// give Button; any other name gives no kind.
std::optional<Kind> KindOfClass(std::string_view name)
{
    static const std::pair<const char*, Kind> classes[] = {
        {"BUTTON", Kind::Button},     {"COMBOBOX", Kind::ComboBox}, {"HEADER", Kind::Header},
        {"TOOLBAR", Kind::Toolbar},   {"TREEVIEW", Kind::TreeView}, {"PROGRESS", Kind::Progress},
        {"EDIT", Kind::Edit},
    };
    for (const auto& [className, kind] : classes) {
        std::string_view known = className;
        // A length mismatch skips the entry before any character is compared.
        if (known.size() != name.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < known.size() && same; ++i) {
            char c = name[i];
            // Only the asked name is uppercased; the table's names are already uppercase.
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
            same = c == known[i];
        }
        if (same)
            return kind;
    }
    return std::nullopt;
}

wxRect ToWx(const Rect& rect)
{
    return wxRect(rect.left, rect.top, rect.Width(), rect.Height());
}

ColorRef ToColorRef(const wxColour& colour)
{
    return MakeColorRef(colour.Red(), colour.Green(), colour.Blue());
}

// Push-button states become renderer flags; the normal state and any unknown state draw with no
// flags.
int PushButtonFlags(int state)
{
    switch (state) {
    case kPushButtonHot: return wxCONTROL_CURRENT;
    case kPushButtonPressed: return wxCONTROL_PRESSED;
    case kPushButtonDisabled: return wxCONTROL_DISABLED;
    case kPushButtonDefaulted: return wxCONTROL_ISDEFAULT;
    default: return 0;
    }
}

// Check and radio boxes: four states each of unchecked, checked and mixed.
int CheckFlags(int state)
{
    // Outside 1..12 no flags are set.
    if (state < 1 || state > 12)
        return 0;
    int flags = 0;
    // State 6 gives group 1, within 1: checked and hot; state 12 gives group 2, within 3: mixed
    // and disabled; state 1 gives no flags.
    int group = (state - 1) / 4, within = (state - 1) % 4;
    if (group == 1)
        flags |= wxCONTROL_CHECKED;
    if (group == 2)
        flags |= wxCONTROL_UNDETERMINED;
    if (within == 1)
        flags |= wxCONTROL_CURRENT;
    if (within == 2)
        flags |= wxCONTROL_PRESSED;
    if (within == 3)
        flags |= wxCONTROL_DISABLED;
    return flags;
}

int ToolbarFlags(int state)
{
    switch (state) {
    case kToolbarHot: return wxCONTROL_CURRENT;
    case kToolbarPressed: return wxCONTROL_PRESSED;
    case kToolbarDisabled: return wxCONTROL_DISABLED;
    // A checked tool is drawn pressed and checked; hot checked adds the hot flag.
    case kToolbarChecked: return wxCONTROL_PRESSED | wxCONTROL_CHECKED;
    case kToolbarHotChecked: return wxCONTROL_CURRENT | wxCONTROL_PRESSED | wxCONTROL_CHECKED;
    default: return 0;
    }
}

bool PartDefined(Kind kind, int part)
{
    switch (kind) {
    case Kind::Button:
        // Every button part from push button through group box counts, so parts between them are
        // defined too.
        return part >= kButtonPushButton && part <= kButtonGroupBox;
    case Kind::ComboBox: return part == kComboDropDownButton;
    case Kind::Header: return part == kHeaderItem;
    case Kind::Toolbar: return part == kToolbarButton;
    case Kind::TreeView: return part == kTreeGlyph;
    case Kind::Progress: return part == kProgressBar || part == kProgressChunk;
    // The edit class defines part 1 only.
    case Kind::Edit: return part == 1;
    }
    // Reached only by a kind value outside the enumeration.
    return false;
}

// Handles are the addresses of ThemeData objects owned by open_; windowThemes_ remembers, for each
// window, the theme opened for it most recently.
class NativeThemeLibrary : public ThemeLibrary {
public:
    std::optional<ThemeHandle> OpenThemeData(wxWindow* window, std::string_view classList) override
    {
        // With theming off the answer is a present but null handle rather than no answer.
        if (!active_)
            return ThemeHandle(nullptr);
        // The first class of the list that the renderer draws.
        while (!classList.empty()) {
            auto end = classList.find(';');
            std::string_view name = classList.substr(0, end);
            while (!name.empty() && name.front() == ' ')
                name.remove_prefix(1);
            while (!name.empty() && name.back() == ' ')
                name.remove_suffix(1);
            if (auto kind = KindOfClass(name)) {
                auto theme = std::make_unique<ThemeData>(ThemeData{*kind, window});
                ThemeHandle handle = theme.get();
                open_[handle] = std::move(theme);
                // A later open for the same window replaces what GetWindowTheme answers for it; a
                // null window is recorded nowhere.
                if (window)
                    windowThemes_[window] = handle;
                return handle;
            }
            // Without a further ';' the rest of the list is used up and the loop ends.
            classList.remove_prefix(end == std::string_view::npos ? classList.size() : end + 1);
        }
        return ThemeHandle(nullptr);
    }

    std::optional<ThemeResult> CloseThemeData(ThemeHandle theme) override
    {
        // An unknown or already closed handle is an invalid argument.
        auto found = open_.find(theme);
        if (found == open_.end())
            return kThemeInvalidArgument;
        // Every window mapped to this handle is dropped, so GetWindowTheme never answers a handle
        // whose data is gone.
        for (auto it = windowThemes_.begin(); it != windowThemes_.end();)
            it = it->second == theme ? windowThemes_.erase(it) : std::next(it);
        open_.erase(found);
        return kThemeOk;
    }

    std::optional<ThemeResult> DrawThemeBackground(ThemeHandle theme, wxDC* dc, int part, int state,
                                                   const Rect* rect, const Rect* clip) override
    {
        const ThemeData* data = Find(theme);
        wxWindow* window = data ? WindowFor(*data) : nullptr;
        // A theme opened without a window, drawn while there is no top window, is also an invalid
        // argument.
        if (!data || !dc || !rect || !window)
            return kThemeInvalidArgument;
        // An undefined part answers kThemeFail and draws nothing.
        if (!PartDefined(data->kind, part))
            return kThemeFail;
        // The clipper sets the clip only when one is given and removes it when it goes out of
        // scope at the function's end.
        std::optional<wxDCClipper> clipper;
        if (clip)
            clipper.emplace(*dc, ToWx(*clip));
        wxRect area = ToWx(*rect);
        wxRendererNative& renderer = wxRendererNative::Get();
        switch (data->kind) {
        case Kind::Button:
            if (part == kButtonPushButton)
                renderer.DrawPushButton(window, *dc, area, PushButtonFlags(state));
            else if (part == kButtonCheckBox)
                renderer.DrawCheckBox(window, *dc, area, CheckFlags(state));
            else if (part == kButtonRadioButton)
                renderer.DrawRadioBitmap(window, *dc, area, CheckFlags(state));
            else {
                // Group boxes and other button parts besides push, check and radio are drawn as an
                // outline in the button shadow colour.
                dc->SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
                dc->SetBrush(*wxTRANSPARENT_BRUSH);
                dc->DrawRectangle(area);
            }
            break;
        case Kind::ComboBox:
            renderer.DrawComboBoxDropButton(window, *dc, area, PushButtonFlags(state));
            break;
        case Kind::Header:
            renderer.DrawHeaderButton(window, *dc, area, PushButtonFlags(state));
            break;
        case Kind::Toolbar:
            // A tool button in its normal state is flat: nothing to draw.
            if (state != kToolbarNormal)
                renderer.DrawPushButton(window, *dc, area, ToolbarFlags(state));
            break;
        case Kind::TreeView:
            // Only the opened glyph state draws expanded; every other state draws closed.
            renderer.DrawTreeItemButton(window, *dc, area, state == kGlyphOpened ? int(wxCONTROL_EXPANDED) : 0);
            break;
        case Kind::Progress:
            if (part == kProgressBar)
                renderer.DrawGauge(window, *dc, area, 0, 100);
            else {
                dc->SetPen(*wxTRANSPARENT_PEN);
                dc->SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
                dc->DrawRectangle(area);
            }
            break;
        case Kind::Edit:
            // State 4 draws a disabled field; other states draw a normal one.
            renderer.DrawTextCtrl(window, *dc, area, state == 4 ? int(wxCONTROL_DISABLED) : 0);
            break;
        }
        return kThemeOk;
    }

    // Part and text flags are ignored: the text is centred in the rectangle, grey only for the
    // disabled push-button state.
    std::optional<ThemeResult> DrawThemeText(ThemeHandle theme, wxDC* dc, int, int state, std::string_view text,
                                             std::uint32_t, std::uint32_t, const Rect* rect) override
    {
        const ThemeData* data = Find(theme);
        if (!data || !dc || !rect)
            return kThemeInvalidArgument;
        wxColour colour = wxSystemSettings::GetColour(state == kPushButtonDisabled ? wxSYS_COLOUR_GRAYTEXT
                                                                                    : wxSYS_COLOUR_BTNTEXT);
        dc->SetTextForeground(colour);
        dc->DrawLabel(wxString::FromUTF8(text.data(), text.size()), ToWx(*rect), wxALIGN_CENTER);
        return kThemeOk;
    }

    std::optional<ThemeResult> GetThemeBackgroundContentRect(ThemeHandle theme, wxDC*, int part, int,
                                                             const Rect* bounding, Rect* content) override
    {
        const ThemeData* data = Find(theme);
        if (!data || !bounding || !content)
            return kThemeInvalidArgument;
        // The renderer's frames are a few pixels wide; buttons and fields keep
        // their content inside them.
        int inset = data->kind == Kind::Button && part == kButtonPushButton ? 3
                    : data->kind == Kind::Edit || data->kind == Kind::Header ? 2
                                                                              : 1;
        *content = {bounding->left + inset, bounding->top + inset, bounding->right - inset,
                    bounding->bottom - inset};
        return kThemeOk;
    }

    std::optional<ThemeResult> GetThemePartSize(ThemeHandle theme, wxDC*, int part, int, const Rect* rect,
                                                ThemeSizeKind, platform::gfx::Size* size) override
    {
        const ThemeData* data = Find(theme);
        if (!data || !size)
            return kThemeInvalidArgument;
        wxWindow* window = WindowFor(*data);
        // Check and radio boxes take the renderer's box size; a drop-down button is a scroll bar
        // wide and as tall as the rectangle, or square without one.
        if (data->kind == Kind::Button && (part == kButtonCheckBox || part == kButtonRadioButton) && window) {
            wxSize box = wxRendererNative::Get().GetCheckBoxSize(window);
            *size = {box.x, box.y};
        } else if (data->kind == Kind::ComboBox && part == kComboDropDownButton) {
            int width = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, window);
            *size = {width, rect ? rect->Height() : width};
        } else if (data->kind == Kind::TreeView && window) {
            // Tree view parts take the renderer's expander size whatever the part.
            wxSize expander = wxRendererNative::Get().GetExpanderSize(window);
            *size = {expander.x, expander.y};
        } else if (rect) {
            *size = {rect->Width(), rect->Height()};
        } else {
            // Any other part needs a rectangle to measure; without one the size is unknown.
            return kThemeFail;
        }
        return kThemeOk;
    }

    std::optional<bool> IsThemePartDefined(ThemeHandle theme, int part, int) override
    {
        const ThemeData* data = Find(theme);
        // An unknown handle answers false rather than an error.
        return data && PartDefined(data->kind, part);
    }

    std::optional<bool> IsThemeBackgroundPartiallyTransparent(ThemeHandle theme, int part, int) override
    {
        const ThemeData* data = Find(theme);
        if (!data)
            return false;
        // Boxes, glyphs and flat tool buttons leave the background around them.
        return (data->kind == Kind::Button && part != kButtonPushButton) || data->kind == Kind::TreeView ||
               data->kind == Kind::Toolbar;
    }

    std::optional<ThemeResult> GetThemeColor(ThemeHandle theme, int, int state, int property,
                                             ColorRef* color) override
    {
        if (!Find(theme) || !color)
            return kThemeInvalidArgument;
        // Only border, fill and text colours are known; text is grey for the disabled push-button
        // state.
        switch (property) {
        case kPropertyBorderColor: *color = ToColorRef(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)); break;
        case kPropertyFillColor: *color = ToColorRef(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)); break;
        case kPropertyTextColor:
            *color = ToColorRef(wxSystemSettings::GetColour(state == kPushButtonDisabled ? wxSYS_COLOUR_GRAYTEXT
                                                                                          : wxSYS_COLOUR_BTNTEXT));
            break;
        default: return kThemeFail;
        }
        return kThemeOk;
    }

    std::optional<ColorRef> GetThemeSysColor(ThemeHandle, int colorId) override
    {
        // The toolkit numbers its system colours as the system does.
        if (colorId < 0 || colorId >= wxSYS_COLOUR_MAX)
            return kColorWhite;
        return ToColorRef(wxSystemSettings::GetColour(static_cast<wxSystemColour>(colorId)));
    }

    std::optional<int> GetThemeSysSize(ThemeHandle theme, int sizeId) override
    {
        // Sizes don't need an open theme; an unknown handle measures for no particular window.
        wxWindow* window = nullptr;
        if (const ThemeData* data = Find(theme))
            window = data->window;
        switch (sizeId) {
        case kMetricVScrollWidth: return wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, window);
        case kMetricHScrollHeight: return wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, window);
        // Borders are at least 1 pixel even where the toolkit reports 0.
        case kMetricBorderWidth: return std::max(wxSystemSettings::GetMetric(wxSYS_BORDER_X, window), 1);
        case kMetricBorderHeight: return std::max(wxSystemSettings::GetMetric(wxSYS_BORDER_Y, window), 1);
        // Any other size number answers 0.
        default: return 0;
        }
    }

    // Every system flag answers false.
    std::optional<bool> GetThemeSysBool(ThemeHandle, int) override { return false; }
    std::optional<bool> IsThemeActive() override { return active_; }
    // Controls count as themed only while theming is on and the allow-controls property is set.
    std::optional<bool> IsAppThemed() override { return active_ && (properties_ & kThemeAllowControls); }

    std::optional<ThemeHandle> GetWindowTheme(wxWindow* window) override
    {
        auto found = windowThemes_.find(window);
        // A window with no theme of its own answers a null handle.
        return found == windowThemes_.end() ? nullptr : found->second;
    }

    std::optional<ThemeResult> EnableThemeDialogTexture(wxWindow* window, std::uint32_t flags) override
    {
        if (!window)
            return kThemeInvalidArgument;
        // Any nonzero flags turn the texture on for the window and 0 turns it off.
        textured_[window] = flags != 0;
        return kThemeOk;
    }

    std::optional<bool> IsThemeDialogTextureEnabled(wxWindow* window) override
    {
        auto found = textured_.find(window);
        return found != textured_.end() && found->second;
    }

    std::optional<std::uint32_t> GetThemeAppProperties() override { return properties_; }
    bool SetThemeAppProperties(std::uint32_t flags) override
    {
        // Any flags are taken; only the allow-controls bit changes another answer here.
        properties_ = flags;
        return true;
    }

    std::optional<ThemeResult> SetWindowTheme(wxWindow* window, std::string_view, std::string_view) override
    {
        // The class and id lists are ignored; only a null window is refused.
        return window ? kThemeOk : kThemeInvalidArgument;
    }

    std::optional<ThemeResult> GetCurrentThemeName(std::string* themeFileName, std::string* colorName,
                                                   std::string* sizeName) override
    {
        // While theming is on the names are fixed; theming off answers kThemeFail and leaves the
        // strings unchanged.
        if (!active_)
            return kThemeFail;
        if (themeFileName)
            *themeFileName = "native";
        if (colorName)
            *colorName = "NormalColor";
        if (sizeName)
            *sizeName = "NormalSize";
        return kThemeOk;
    }

    std::optional<ThemeResult> DrawThemeParentBackground(wxWindow* window, wxDC* dc, const Rect* rect) override
    {
        if (!window || !dc)
            return kThemeInvalidArgument;
        // A window without a parent is filled with its own background colour.
        wxWindow* parent = window->GetParent() ? window->GetParent() : window;
        // Without a rectangle the whole client area of the window is filled.
        wxRect area = rect ? ToWx(*rect) : wxRect(window->GetClientSize());
        dc->SetPen(*wxTRANSPARENT_PEN);
        dc->SetBrush(wxBrush(parent->GetBackgroundColour()));
        dc->DrawRectangle(area);
        return kThemeOk;
    }

    std::optional<ThemeResult> EnableTheming(bool enable) override
    {
        // Turning theming off stops new opens and changes the active answers, but handles already
        // open keep drawing.
        active_ = enable;
        return kThemeOk;
    }

private:
    const ThemeData* Find(ThemeHandle theme) const
    {
        auto found = open_.find(theme);
        // Unknown handles, null and closed ones included, give null data.
        return found == open_.end() ? nullptr : found->second.get();
    }

    // The renderer draws for a window; a theme opened without one borrows the
    // program's main window.
    static wxWindow* WindowFor(const ThemeData& data)
    {
        if (data.window)
            return data.window;
        // Without an application object there is no window to borrow, and drawing answers invalid
        // argument.
        return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    }

    // Theming starts on, with non-client areas, controls and web content all allowed.
    bool active_ = true;
    std::uint32_t properties_ = kThemeAllowNonClient | kThemeAllowControls | kThemeAllowWebContent;
    std::map<ThemeHandle, std::unique_ptr<ThemeData>> open_;
    std::map<wxWindow*, ThemeHandle> windowThemes_;
    std::map<wxWindow*, bool> textured_;
};

} // namespace

// Each call makes a separate library whose handles mean nothing to any other.
std::unique_ptr<ThemeLibrary> MakeNativeThemeLibrary()
{
    return std::make_unique<NativeThemeLibrary>();
}

void InstallNativeTheme()
{
    // Gives a fresh native library to the global CThemeApi object.
    CThemeApi::Global().SetLibrary(MakeNativeThemeLibrary());
}

void RegisterToolkitVersions()
{
    // Without an application object or traits the version stays 0.0.0.
    int major = 0, minor = 0, micro = 0;
    if (wxAppTraits* traits = wxTheApp ? wxTheApp->GetTraits() : nullptr)
        traits->GetToolkitVersion(&major, &minor, &micro);
    // The toolkit version 1.2.3 registers as high MakeVersionHigh(1, 2) and low MakeVersionHigh(3,
    // 0).
    std::uint32_t desktopHigh = MakeVersionHigh(major, minor);
    std::uint32_t desktopLow = MakeVersionHigh(micro, 0);
    // The four desktop library names all report the one toolkit version.
    for (const char* name : {kCommonControlsLibrary, kCommonDialogLibrary, kShellLibrary, kDesktopToolkitLibrary})
        RegisterLibraryVersion(name, desktopHigh, desktopLow);
    // The wx library reports the version it was compiled with, from its version macros.
    RegisterLibraryVersion(kToolkitLibrary, MakeVersionHigh(wxMAJOR_VERSION, wxMINOR_VERSION),
                           MakeVersionHigh(wxRELEASE_NUMBER, wxSUBRELEASE_NUMBER));
}

} // namespace common
