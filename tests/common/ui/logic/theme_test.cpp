// The visual-styles binding: fallbacks without a library, and for entry
// points an older library lacks, while the others forward unchanged.
#include "common/theme.h"

#include <gtest/gtest.h>

using platform::gfx::Rect;
using platform::gfx::Size;

namespace {

using namespace common;

// Stands in for an open theme handle; the tests only pass it along and compare it.
ThemeData* const kFakeTheme = reinterpret_cast<ThemeData*>(0x1000);

// An older library: only a few entry points, which record their arguments.
class OlderLibrary : public ThemeLibrary {
public:
    // Only these four entries are overridden; the binding must answer every other one with its
    // fallback, as the second test checks.
    std::optional<bool> IsThemeActive() override { return true; }
    std::optional<ThemeHandle> OpenThemeData(wxWindow* window, std::string_view classList) override
    {
        lastWindow = window;
        lastClassList = std::string(classList);
        return kFakeTheme;
    }
    std::optional<ThemeResult> GetThemePartSize(ThemeHandle theme, wxDC*, int part, int state, const Rect*,
                                                ThemeSizeKind kind, Size* size) override
    {
        lastTheme = theme;
        lastPart = part;
        lastState = state;
        lastKind = kind;
        *size = {13, 13};
        return kThemeOk;
    }
    bool SetThemeAppProperties(std::uint32_t flags) override
    {
        appProperties = flags;
        return true;
    }

    wxWindow* lastWindow = nullptr;
    std::string lastClassList;
    ThemeHandle lastTheme = nullptr;
    int lastPart = 0, lastState = 0;
    ThemeSizeKind lastKind = ThemeSizeKind::Minimum;
    std::uint32_t appProperties = 0;
};

TEST(ThemeApi, WithoutALibraryEveryForwarderAnswersItsFallback)
{
    CThemeApi api;
    // These addresses are only handed on and compared, never used as objects.
    auto* someWindow = reinterpret_cast<wxWindow*>(0x2000);
    auto* someDc = reinterpret_cast<wxDC*>(0x3000);
    Rect rect = {0, 0, 20, 20}, untouched = {1, 2, 3, 4};

    EXPECT_EQ(api.OpenThemeData(someWindow, "BUTTON"), nullptr);
    EXPECT_FALSE(api.IsThemeActive());
    EXPECT_FALSE(api.IsAppThemed());
    EXPECT_FALSE(api.IsThemePartDefined(kFakeTheme, kButtonCheckBox, 1));
    EXPECT_FALSE(api.IsThemeBackgroundPartiallyTransparent(kFakeTheme, kButtonCheckBox, 1));
    EXPECT_FALSE(api.GetThemeSysBool(kFakeTheme, 1001));
    EXPECT_FALSE(api.IsThemeDialogTextureEnabled(someWindow));
    EXPECT_EQ(api.GetThemeSysColorBrush(kFakeTheme, 15), nullptr);
    EXPECT_EQ(api.GetWindowTheme(someWindow), nullptr);
    EXPECT_EQ(api.GetThemeSysSize(kFakeTheme, 2), 0);
    EXPECT_EQ(api.GetThemeAppProperties(), 0u);
    // Without a library, the system colour falls back to white.
    EXPECT_EQ(api.GetThemeSysColor(kFakeTheme, 15), MakeColorRef(255, 255, 255));
    api.SetThemeAppProperties(kThemeAllowControls);
    // Setting properties without a library has no effect, so reading them still gives 0.
    EXPECT_EQ(api.GetThemeAppProperties(), 0u);

    EXPECT_EQ(api.CloseThemeData(kFakeTheme), kThemeFail);
    EXPECT_EQ(api.DrawThemeBackground(kFakeTheme, someDc, kButtonPushButton, 1, &rect, nullptr), kThemeFail);
    EXPECT_EQ(api.DrawThemeParentBackground(someWindow, someDc, &rect), kThemeFail);
    EXPECT_EQ(api.EnableTheming(true), kThemeFail);
    // A fallback writes nothing to the caller's results.
    EXPECT_EQ(api.GetThemeBackgroundContentRect(kFakeTheme, someDc, 1, 1, &rect, &untouched), kThemeFail);
    EXPECT_EQ(untouched, (Rect{1, 2, 3, 4}));
    Size size = {7, 7};
    EXPECT_EQ(api.GetThemePartSize(kFakeTheme, someDc, 1, 1, &rect, ThemeSizeKind::True, &size), kThemeFail);
    EXPECT_EQ(size.cx, 7);
    std::string name = "unchanged";
    EXPECT_EQ(api.GetCurrentThemeName(&name, nullptr, nullptr), kThemeFail);
    EXPECT_EQ(name, "unchanged");
}

TEST(ThemeApi, LibraryLackingAnEntryPointFallsBackOnlyThere)
{
    auto library = std::make_unique<OlderLibrary>();
    OlderLibrary* older = library.get();
    // The binding takes ownership of the library; `older` observes it for as long as `api` lives.
    CThemeApi api(std::move(library));
    auto* window = reinterpret_cast<wxWindow*>(0x2000);

    EXPECT_TRUE(api.IsThemeActive());
    // Forwarded calls pass their arguments through unchanged, the class list string included.
    EXPECT_EQ(api.OpenThemeData(window, "COMBOBOX;BUTTON"), kFakeTheme);
    EXPECT_EQ(older->lastWindow, window);
    EXPECT_EQ(older->lastClassList, "COMBOBOX;BUTTON");

    Size size;
    EXPECT_EQ(api.GetThemePartSize(kFakeTheme, nullptr, kButtonCheckBox, kCheckBoxCheckedNormal, nullptr,
                                   ThemeSizeKind::Draw, &size), kThemeOk);
    EXPECT_EQ(size.cx, 13);
    EXPECT_EQ(older->lastTheme, kFakeTheme);
    EXPECT_EQ(older->lastPart, kButtonCheckBox);
    EXPECT_EQ(older->lastState, kCheckBoxCheckedNormal);
    EXPECT_EQ(older->lastKind, ThemeSizeKind::Draw);
    api.SetThemeAppProperties(kThemeAllowControls);
    EXPECT_EQ(older->appProperties, kThemeAllowControls);

    // Entry points this library lacks.
    EXPECT_FALSE(api.IsAppThemed());
    Rect rect = {0, 0, 10, 10};
    EXPECT_EQ(api.DrawThemeBackground(kFakeTheme, nullptr, 1, 1, &rect, nullptr), kThemeFail);
    EXPECT_EQ(api.GetThemeSysColor(kFakeTheme, 5), kColorWhite);
    // The setter reached the library, but the library lacks the getter, so the getter answers its
    // fallback of 0.
    EXPECT_EQ(api.GetThemeAppProperties(), 0u);
}

TEST(ThemeApi, GlobalBindingStartsWithoutALibrary)
{
    // The process-wide binding has no library, so it reports theming as inactive.
    EXPECT_FALSE(CThemeApi::Global().HasLibrary());
    EXPECT_FALSE(CThemeApi::Global().IsThemeActive());
}

} // namespace
