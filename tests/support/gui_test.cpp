// The window-test harness: see gui_test.h.
#include "support/gui_test.h"
#include "support/private_display.h"

#include "platform/ui/window_capture.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/window.h>

// After the toolkit's headers: Xlib's macros would clash with them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace testing_support {
namespace {

bool guiAvailable = false;

// Longest wait for the next toolkit event in one PumpUntil round; it only
// bounds a round when nothing at all happens.
constexpr unsigned long kEventWaitBoundMs = 50;

// Only the packaged DejaVu faces, rendered the same way on every machine.
constexpr const char* kFontDirectory = "/usr/share/fonts/truetype/dejavu";

void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string FontConfiguration(const std::filesystem::path& cacheDir)
{
    return std::string("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n")
        + "  <dir>" + kFontDirectory + "</dir>\n"
        + "  <cachedir>" + cacheDir.string() + "</cachedir>\n"
        + "  <config><rescan><int>0</int></rescan></config>\n"
          "  <alias binding=\"same\"><family>sans-serif</family><prefer><family>DejaVu Sans</family></prefer></alias>\n"
          "  <alias binding=\"same\"><family>serif</family><prefer><family>DejaVu Serif</family></prefer></alias>\n"
          "  <alias binding=\"same\"><family>monospace</family><prefer><family>DejaVu Sans Mono</family></prefer></alias>\n"
          "  <match target=\"font\">\n"
          "    <edit name=\"antialias\" mode=\"assign\"><bool>true</bool></edit>\n"
          "    <edit name=\"hinting\" mode=\"assign\"><bool>true</bool></edit>\n"
          "    <edit name=\"hintstyle\" mode=\"assign\"><const>hintslight</const></edit>\n"
          "    <edit name=\"rgba\" mode=\"assign\"><const>none</const></edit>\n"
          "  </match>\n"
          "</fontconfig>\n";
}

std::string GtkSettings()
{
    return "[Settings]\n"
           "gtk-theme-name=Adwaita\n"
           "gtk-icon-theme-name=hicolor\n"
           "gtk-font-name=DejaVu Sans " + std::to_string(kGuiFontPointSize) + "\n"
           "gtk-xft-dpi=98304\n"
           "gtk-xft-antialias=1\n"
           "gtk-xft-hinting=1\n"
           "gtk-xft-hintstyle=hintslight\n"
           "gtk-xft-rgba=none\n"
           "gtk-enable-animations=0\n"
           "gtk-cursor-blink=0\n"
           "gtk-enable-event-sounds=0\n"
           "gtk-overlay-scrolling=0\n";
}

// A toolkit assertion fails the running test instead of opening a dialog
// that nobody answers.
void FailOnToolkitAssert(const wxString& file, int line, const wxString& function, const wxString& condition,
                         const wxString& message)
{
    ADD_FAILURE_AT(file.utf8_str().data(), line)
        << "toolkit assertion \"" << condition.utf8_str().data() << "\" failed in "
        << function.utf8_str().data() << ": " << message.utf8_str().data();
}

class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        std::string display = StartPrivateDisplay();
        if (!display.empty())
            setenv("DISPLAY", display.c_str(), 1);
        const char* current = std::getenv("DISPLAY");
        if (!current || !*current)
            return;
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-gui-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            return;
        folder_ = pattern;
        WriteFile(folder_ / "fonts.conf", FontConfiguration(folder_ / "fontcache"));
        WriteFile(folder_ / "config" / "gtk-3.0" / "settings.ini", GtkSettings());

        // The toolkit reads these while it starts; keep them off the user's desktop.
        setenv("FONTCONFIG_FILE", (folder_ / "fonts.conf").c_str(), 1);
        setenv("GTK_THEME", "Adwaita", 1);
        setenv("GDK_BACKEND", "x11", 1);
        setenv("GDK_SCALE", "1", 1);
        setenv("GDK_DPI_SCALE", "1", 1);
        setenv("NO_AT_BRIDGE", "1", 1);
        setenv("GSETTINGS_BACKEND", "memory", 1);
        setenv("GTK_IM_MODULE", "gtk-im-context-simple", 1);
        setenv("GIO_USE_VFS", "local", 1);
        setenv("GTK_OVERLAY_SCROLLING", "0", 1);
        // The toolkit reads its settings and caches lazily, long after it
        // starts, so these stay in force: desktop files of the test run
        // never reach the user's folders.
        setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (folder_ / "cache").c_str(), 1);
        setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);

        wxSetAssertHandler(FailOnToolkitAssert);
        wxApp::SetInstance(new wxApp);
        static char programName[] = "velmora-gui-test";
        static char* argv[] = {programName, nullptr};
        int argc = 1;
        bool started = wxEntryStart(argc, argv);
        if (!started)
            return;
        started_ = true;
        // Toolkit log messages go to the test's error output: the default
        // target would show them in a modal box at the next idle time.
        delete wxLog::SetActiveTarget(new wxLogStderr);
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
        // Code that asks for the running loop (yields, modal windows) finds one.
        loop_ = new wxGUIEventLoop;
        wxEventLoopBase::SetActive(loop_);
        guiAvailable = true;
    }

    void TearDown() override
    {
        if (started_) {
            DestroyTopLevelWindows();
            PumpEvents();
            guiAvailable = false;
            wxEventLoopBase::SetActive(nullptr);
            delete loop_;
            loop_ = nullptr;
            wxEntryCleanup();
            started_ = false;
        }
        if (!folder_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(folder_, ec);
        }
    }

    static void DestroyTopLevelWindows()
    {
        std::vector<wxWindow*> windows(wxTopLevelWindows.begin(), wxTopLevelWindows.end());
        for (wxWindow* window : windows)
            window->Destroy();
    }

private:
    std::filesystem::path folder_;
    wxEventLoopBase* loop_ = nullptr;
    bool started_ = false;
};

Display* XDisplay()
{
    return static_cast<Display*>(wxGetDisplay());
}

void SyncWithServer()
{
    if (Display* display = XDisplay())
        XSync(display, False);
}

} // namespace

::testing::Environment* RegisterGuiEnvironment()
{
    static ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);
    return environment;
}

bool GuiAvailable()
{
    return guiAvailable;
}

void PumpEvents(int rounds)
{
    if (!guiAvailable || !wxTheApp)
        return;
    for (int round = 0; round < rounds; ++round) {
        SyncWithServer();
        wxTheApp->Yield(true);
        wxTheApp->ProcessPendingEvents();
        // Idle handlers may ask for more idle time; the rounds bound that too.
        wxTheApp->ProcessIdle();
    }
}

bool PumpUntil(const std::function<bool()>& done, int maxRounds)
{
    for (int round = 0; round < maxRounds; ++round) {
        if (done())
            return true;
        PumpEvents(1);
        if (done())
            return true;
        // Some toolkit work (layout after a resize, redraws) runs on the
        // toolkit's frame clock: wait for its next event, not for a time.
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
            loop->DispatchTimeout(kEventWaitBoundMs);
    }
    return done();
}

namespace {

// Does `change` to the window, then pumps until the window has painted and
// is on screen. A window is drawn on the toolkit's next frame, not at once:
// this waits for its paint, never for a time.
bool ChangeAndWaitForPaint(wxWindow& window, void (*change)(wxWindow&))
{
    bool painted = false;
    auto notePaint = [&painted](wxPaintEvent& event) {
        painted = true;
        event.Skip();
    };
    window.Bind(wxEVT_PAINT, notePaint);
    change(window);
    bool done = PumpUntil([&] { return painted && window.IsShownOnScreen(); });
    window.Unbind(wxEVT_PAINT, notePaint);
    return done;
}

void ShowWindow(wxWindow& window)
{
    window.Show();
}

void RefreshWindow(wxWindow& window)
{
    window.Refresh();
}

} // namespace

bool ShowAndWait(wxWindow& window)
{
    bool shown = ChangeAndWaitForPaint(window, ShowWindow);
    PumpEvents();
    return shown;
}

bool PaintNow(wxWindow& window)
{
    bool painted = ChangeAndWaitForPaint(window, RefreshWindow);
    SyncWithServer();
    return painted;
}

wxImage CaptureWindow(wxWindow& window)
{
    PaintNow(window);
    return platform::CaptureWindowImage(window);
}

namespace {

std::filesystem::path SaveScreenshotImage(const wxImage& image, const std::string& name)
{
    std::filesystem::path folder;
    if (const char* chosen = std::getenv("VELMORA_SCREENSHOT_DIR"); chosen && *chosen)
        folder = chosen;
    else if (const char* build = std::getenv("VELMORA_TEST_BINARY_DIR"); build && *build)
        folder = std::filesystem::path(build) / "screenshots";
    else
        folder = std::filesystem::temp_directory_path() / "velmora-screenshots";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::filesystem::path path = folder / (name + ".png");
    if (!image.IsOk() || !image.SaveFile(wxString::FromUTF8(path.string()), wxBITMAP_TYPE_PNG))
        return {};
    return path;
}

} // namespace

std::filesystem::path SaveScreenshot(wxWindow& window, const std::string& name)
{
    return SaveScreenshotImage(CaptureWindow(window), name);
}

wxRect NativeScreenRect(wxWindow& window)
{
    using GetWindow = void* (*)(void* widget);
    using GetOrigin = int (*)(void* window, int* x, int* y);
    using GetSize = int (*)(void* window);
    static const auto getWindow = reinterpret_cast<GetWindow>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
    static const auto getOrigin = reinterpret_cast<GetOrigin>(dlsym(RTLD_DEFAULT, "gdk_window_get_origin"));
    static const auto getWidth = reinterpret_cast<GetSize>(dlsym(RTLD_DEFAULT, "gdk_window_get_width"));
    static const auto getHeight = reinterpret_cast<GetSize>(dlsym(RTLD_DEFAULT, "gdk_window_get_height"));
    void* native = getWindow && window.GetHandle() ? getWindow(window.GetHandle()) : nullptr;
    if (!native || !getOrigin || !getWidth || !getHeight)
        return {};
    int x = 0, y = 0;
    getOrigin(native, &x, &y);
    return wxRect(x, y, getWidth(native), getHeight(native));
}

std::filesystem::path SaveScreenshot(const wxRect& area, const std::string& name)
{
    return SaveScreenshotImage(platform::CaptureScreenArea(area), name);
}

void GuiTest::SetUp()
{
    if (!GuiAvailable())
        GTEST_SKIP() << "needs a display: run the tests under xvfb-run -a";
}

void GuiTest::TearDown()
{
    if (!GuiAvailable())
        return;
    GuiEnvironment::DestroyTopLevelWindows();
    PumpEvents();
}

} // namespace testing_support
