// Placements of real windows on the real screen.
#include "common/ui/window_placement_ui.h"

#include <wx/display.h>
#include <wx/toplevel.h>

#include <map>

using platform::gfx::Rect;

namespace common {
namespace {

Rect FromWx(const wxRect& rect)
{
    // Rect holds edges with the right and bottom edges exclusive. For example, wxRect(10, 20, 100,
    // 50) becomes {10, 20, 110, 70}.
    return {rect.x, rect.y, rect.x + rect.width, rect.y + rect.height};
}

wxRect ToWx(const Rect& rect)
{
    return wxRect(rect.left, rect.top, rect.Width(), rect.Height());
}

// Normal rectangles of the windows that keep one, dropped when they go.
std::map<const wxWindow*, wxRect>& NormalRects()
{
    // Keyed by window address. RememberNormalRect adds the entry, and its destroy handler erases
    // it.
    static std::map<const wxWindow*, wxRect> rects;
    return rects;
}

void NoteNormalRect(wxTopLevelWindow* window)
{
    // The rectangle is recorded only in the normal state, so the size and move events of
    // maximizing or minimizing leave the kept rectangle alone.
    if (!window->IsMaximized() && !window->IsIconized() && !window->IsFullScreen())
        NormalRects()[window] = window->GetRect();
}

} // namespace

ScreenLayout CurrentScreenLayout()
{
    ScreenLayout screen;
    wxRect virtualScreen;
    for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) {
        wxDisplay display(i);
        wxRect bounds = display.GetGeometry();
        screen.monitors.push_back({FromWx(bounds), FromWx(display.GetClientArea())});
        // A default wxRect is empty, so the first monitor's bounds are taken as they are instead
        // of being merged with the origin.
        virtualScreen = virtualScreen.IsEmpty() ? bounds : virtualScreen.Union(bounds);
        // The full-screen size is the primary monitor's work area. If no display reports itself
        // primary, these fields keep ScreenLayout's defaults.
        if (display.IsPrimary()) {
            screen.fullScreenWidth = display.GetClientArea().width;
            screen.fullScreenHeight = display.GetClientArea().height;
        }
    }
    screen.virtualScreen = FromWx(virtualScreen);
    return screen;
}

bool FitRectToScreen(Rect& rect, bool useWorkArea)
{
    return FitRectToScreen(rect, useWorkArea, CurrentScreenLayout());
}

bool ReadWindowPlacement(const platform::AppProfile& profile, std::string_view section, std::string_view name,
                         Rect* rect, bool* maximized)
{
    return ReadWindowPlacement(profile, section, name, rect, maximized, CurrentScreenLayout());
}

Rect NormalWindowRect(wxTopLevelWindow* window)
{
    wxRect normal = window->GetRect();
    // In these states GetRect is not the normal rectangle. When none was kept, the current
    // rectangle is used anyway.
    if (window->IsMaximized() || window->IsIconized() || window->IsFullScreen()) {
        auto kept = NormalRects().find(window);
        if (kept != NormalRects().end())
            normal = kept->second;
    }
    return FromWx(normal);
}

void SaveWindowPlacement(const platform::AppProfile& profile, std::string_view section, std::string_view name,
                         wxTopLevelWindow* window, bool withMaximized)
{
    if (!window)
        return;
    std::optional<bool> maximized;
    // Without `withMaximized` the optional stays empty, so no flag is passed on.
    if (withMaximized)
        maximized = window->IsMaximized();
    SaveWindowPlacement(profile, section, name, NormalWindowRect(window), maximized);
}

bool RestoreWindowPlacement(const platform::AppProfile& profile, std::string_view section, std::string_view name,
                            wxTopLevelWindow* window, bool withMaximized)
{
    if (!window)
        return false;
    Rect rect;
    bool maximized = false;
    // A null pointer asks for no flag, so `maximized` stays false and the window is not maximized.
    if (!ReadWindowPlacement(profile, section, name, &rect, withMaximized ? &maximized : nullptr))
        return false;
    window->SetSize(ToWx(rect));
    // Tracking starts after SetSize and before Maximize, so the first rectangle noted is the
    // restored normal one.
    RememberNormalRect(window);
    if (maximized)
        window->Maximize();
    return true;
}

void RememberNormalRect(wxTopLevelWindow* window)
{
    // A window already in the map is skipped, so its handlers are never bound twice.
    if (!window || NormalRects().count(window))
        return;
    NoteNormalRect(window);
    auto note = [window](wxEvent& event) {
        NoteNormalRect(window);
        // Skip lets the window's own size, move and destroy handling still run.
        event.Skip();
    };
    window->Bind(wxEVT_SIZE, note);
    window->Bind(wxEVT_MOVE, note);
    window->Bind(wxEVT_DESTROY, [window](wxWindowDestroyEvent& event) {
        // The entry is erased only when the destroyed object is this window itself.
        if (event.GetEventObject() == window)
            NormalRects().erase(window);
        event.Skip();
    });
}

} // namespace common
