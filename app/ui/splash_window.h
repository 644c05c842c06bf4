// CSplashWnd: the borderless, shaped window with the program's picture and
// version shown while the main window comes up. Pixels of the key colour are
// cut out of its shape. It fades in and out where the window system can make
// windows transparent, goes away after its display time or at once on a key
// press or click, and then asks the main window for its start-up work (4234).
#pragma once

#include <wx/event.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <string>
#include <vector>

namespace app {

// Message 4234 to the main window: the splash is gone, start-up work may begin.
inline constexpr int kStartupRequestMessage = 4234;
wxDECLARE_EVENT(kStartupRequestEvent, wxCommandEvent);

class CSplashWnd : public wxFrame {
public:
    enum Flags : unsigned {
        kFadeIn = 0x1,
        kFadeOut = 0x2,
        kDropShadow = 0x4,
        kCentreOnScreen = 0x8,
        kCentreOnParentRect = 0x10,
        kHideOnKeyOrClick = 0x20,
    };
    // Start-up's splash: 3100 ms, flags 0x37.
    static constexpr int kStartupDisplayMs = 3100;
    static constexpr unsigned kStartupFlags = 0x37;
    static constexpr int kFadeInMs = 500;
    static constexpr int kFadeOutMs = 200;

    // Hidden until Show; the current splash from now on.
    CSplashWnd(const wxRect& parentRect, int displayMs, unsigned flags);
    ~CSplashWnd() override;

    static CSplashWnd* Current();

    // The picture and its key colour; sizes and places the window and cuts
    // its shape. False for a picture that is not usable.
    bool SetBitmap(const wxBitmap& bitmap, const wxColour& key);
    // Draws text into the picture itself, right-aligned in `rect`.
    bool DrawTextOnBitmap(const wxFont& font, const wxRect& rect, const wxColour& colour, const wxString& text);
    // Text drawn over the picture at every paint; its index.
    int AddText(const wxFont& font, const wxRect& rect, const wxColour& colour, const wxString& text);

    // Shows it without taking the focus and starts the display timer.
    void ShowSplash();
    // Hides it (fading unless `immediate`), posts 4234 to the main window and
    // destroys it.
    void HideSplash(bool immediate);
    // A key press or click anywhere in the program hides it at once and is
    // consumed; true when that happened. While a splash that hides so is up,
    // it sees every event first.
    static bool SplashPreTranslate(const wxEvent& event);

    bool FadesIn() const { return fading_; }
    const wxPoint& Position() const { return position_; }

private:
    struct TextObject {
        wxFont font;
        wxRect rect;
        wxColour colour;
        wxString text;
    };
    void OnPaint(wxPaintEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnFade(wxTimerEvent& event);

    wxRect parentRect_;
    int displayMs_;
    unsigned flags_;
    wxBitmap bitmap_;
    wxColour key_;
    std::vector<TextObject> texts_;
    wxPoint position_;
    wxTimer displayTimer_;
    wxTimer fadeTimer_;
    int fadeStep_ = 0;
    bool fading_ = false;
    bool fadingOut_ = false;
    bool hidden_ = false;
};

// The program's splash picture (our own drawing) for the screen's depth:
// above 8 bits picture 121 keyed by (255, 204, 204), else 120 keyed by
// magenta; `key` receives the key colour.
wxBitmap MakeSplashBitmap(int screenDepth, wxColour* key);

// Start-up's splash: centred on the remembered main-window rectangle (the
// screen's when there is none), with the notice line and the version.
CSplashWnd* ShowStartupSplash(const std::string& versionText);

} // namespace app
