// The native renderer as visual-styles library: themed parts draw, unknown
// classes and parts fail, switching theming off brings the fallbacks back;
// and the toolkit's versions answer the library-version query.
#include "common/ui/native_theme.h"
#include "common/version_query.h"

#include "support/gui_test.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/settings.h>

namespace {

using namespace common;
using testing_support::GuiTest;

// Each test gets a frame to open themes against and its own CThemeApi bound to the native theme
// library.
class NativeTheme : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // A skipped base fixture leaves frame_ and api_ unset, so SetUp creates no window for a
        // test that will not run.
        if (IsSkipped())
            return;
        frame_ = new wxFrame(nullptr, wxID_ANY, "theme", wxPoint(10, 10), wxSize(200, 100));
        api_ = std::make_unique<CThemeApi>(MakeNativeThemeLibrary());
    }

    // How many pixels of a 40x24 white bitmap a draw changes.
    int ChangedPixels(int part, int state, ThemeHandle theme, ThemeResult* result)
    {
        // The 24-bit bitmap is cleared to white, so any pixel that is not exactly 255,255,255
        // afterwards was touched by the draw.
        wxBitmap bitmap(40, 24, 24);
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        // The target rectangle is inset two pixels from the top-left edge.
        platform::gfx::Rect rect = {2, 2, 38, 22};
        *result = api_->DrawThemeBackground(theme, &dc, part, state, &rect, nullptr);
        // The bitmap leaves the memory DC before it is converted, so the drawing is in the image
        // that gets counted.
        dc.SelectObject(wxNullBitmap);
        wxImage image = bitmap.ConvertToImage();
        int changed = 0;
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                changed += image.GetRed(x, y) != 255 || image.GetGreen(x, y) != 255 || image.GetBlue(x, y) != 255;
        return changed;
    }

    // The window passed to OpenThemeData and GetWindowTheme.
    wxFrame* frame_ = nullptr;
    std::unique_ptr<CThemeApi> api_;
};

TEST_F(NativeTheme, DrawsTheClassesTheControlsUse)
{
    EXPECT_TRUE(api_->IsThemeActive());
    EXPECT_TRUE(api_->IsAppThemed());
    ThemeHandle button = api_->OpenThemeData(frame_, "Button");
    ThemeHandle combo = api_->OpenThemeData(frame_, "SCROLLBAR; COMBOBOX");   // first class drawn
    ASSERT_NE(button, nullptr);
    ASSERT_NE(combo, nullptr);
    // Once both themes are open, the frame's window theme is the combo handle and not the button
    // one.
    EXPECT_EQ(api_->GetWindowTheme(frame_), combo);

    ThemeResult result = 0;
    EXPECT_GT(ChangedPixels(kButtonPushButton, kPushButtonNormal, button, &result), 0);
    EXPECT_EQ(result, kThemeOk);
    EXPECT_GT(ChangedPixels(kButtonCheckBox, kCheckBoxCheckedNormal, button, &result), 0);
    EXPECT_EQ(result, kThemeOk);
    EXPECT_GT(ChangedPixels(kComboDropDownButton, kComboNormal, combo, &result), 0);
    EXPECT_EQ(result, kThemeOk);
    // A part the class lacks draws nothing and fails.
    EXPECT_EQ(ChangedPixels(7, 1, combo, &result), 0);
    EXPECT_EQ(result, kThemeFail);
    EXPECT_TRUE(api_->IsThemePartDefined(button, kButtonCheckBox, 1));
    EXPECT_FALSE(api_->IsThemePartDefined(combo, 7, 1));

    platform::gfx::Size box;
    // The check box's draw size must be a small positive width, here strictly between 8 and 40
    // pixels.
    EXPECT_EQ(api_->GetThemePartSize(button, nullptr, kButtonCheckBox, 1, nullptr, ThemeSizeKind::Draw, &box),
              kThemeOk);
    EXPECT_GT(box.cx, 8);
    EXPECT_LT(box.cx, 40);

    EXPECT_EQ(api_->CloseThemeData(button), kThemeOk);
    EXPECT_EQ(api_->CloseThemeData(combo), kThemeOk);
    EXPECT_NE(api_->CloseThemeData(combo), kThemeOk);   // already closed
    // Closing both handles leaves the frame with no window theme.
    EXPECT_EQ(api_->GetWindowTheme(frame_), nullptr);
    EXPECT_EQ(ChangedPixels(kButtonPushButton, 1, button, &result), 0);   // a closed theme draws nothing
    EXPECT_NE(result, kThemeOk);
}

TEST_F(NativeTheme, UnknownClassesAndThemingOffGiveNoTheme)
{
    // Neither class in this list is one the library draws, so nothing opens; an empty class list
    // opens nothing either.
    EXPECT_EQ(api_->OpenThemeData(frame_, "SCROLLBAR;REBAR"), nullptr);
    EXPECT_EQ(api_->OpenThemeData(frame_, ""), nullptr);
    // With theming off, both activity queries turn false and even a class that drew before fails
    // to open.
    EXPECT_EQ(api_->EnableTheming(false), kThemeOk);
    EXPECT_FALSE(api_->IsThemeActive());
    EXPECT_FALSE(api_->IsAppThemed());
    EXPECT_EQ(api_->OpenThemeData(frame_, "BUTTON"), nullptr);

    // Theming is back on, but the app properties allow only the non-client area, so IsAppThemed
    // stays false.
    api_->EnableTheming(true);
    api_->SetThemeAppProperties(kThemeAllowNonClient);
    EXPECT_EQ(api_->GetThemeAppProperties(), kThemeAllowNonClient);
    EXPECT_FALSE(api_->IsAppThemed());
}

TEST_F(NativeTheme, SystemColoursComeFromTheToolkit)
{
    // The system colour index the test queries for the button face.
    constexpr int kColorButtonFace = 15;
    wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    // The answer is the toolkit's button-face colour packed as a colour ref; an index outside the
    // known range gives white.
    EXPECT_EQ(api_->GetThemeSysColor(nullptr, kColorButtonFace), MakeColorRef(face.Red(), face.Green(), face.Blue()));
    EXPECT_EQ(api_->GetThemeSysColor(nullptr, 9999), kColorWhite);
    EXPECT_GT(api_->GetThemeSysSize(nullptr, 2), 0);   // scroll bar width
}

TEST_F(NativeTheme, ToolkitVersionsAnswerTheSystemLibraryNames)
{
    // After registration, GetDllFileVersion answers for the system library names with the running
    // toolkit's version.
    RegisterToolkitVersions();
    int major = 0, minor = 0, micro = 0;
    wxTheApp->GetTraits()->GetToolkitVersion(&major, &minor, &micro);
    // The low word starts as all ones, so a match shows GetDllFileVersion overwrote it.
    std::uint32_t low = 0xFFFFFFFF;
    std::uint32_t controls = GetDllFileVersion("comctl32.dll", &low);
    // The high value packs major above minor, so a toolkit at 3.x gives controls >> 16 == 3; the
    // micro number sits in the top half of low.
    EXPECT_EQ(controls, MakeVersionHigh(major, minor));
    EXPECT_EQ(controls >> 16, 3u);   // GTK 3
    EXPECT_EQ(low >> 16, unsigned(micro));
    // A second system library name answers with the same toolkit version.
    EXPECT_EQ(GetDllFileVersion("SHELL32.DLL"), controls);
    // The toolkit library's own name answers with the wx version the test was built against.
    EXPECT_EQ(GetDllFileVersion(kToolkitLibrary), MakeVersionHigh(wxMAJOR_VERSION, wxMINOR_VERSION));
}

TEST_F(NativeTheme, GlobalBindingTakesTheNativeLibrary)
{
    // InstallNativeTheme binds the process-wide CThemeApi to the native library; setting the
    // library to null afterwards makes it report no active theme.
    InstallNativeTheme();
    EXPECT_TRUE(CThemeApi::Global().HasLibrary());
    EXPECT_TRUE(CThemeApi::Global().IsThemeActive());
    CThemeApi::Global().SetLibrary(nullptr);
    EXPECT_FALSE(CThemeApi::Global().IsThemeActive());
}

} // namespace
