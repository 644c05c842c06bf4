// The splash window.
#include "app/ui/splash_window.h"

#include "common/settings.h"
#include "common/ui/window_placement_ui.h"
#include "platform/app_profile.h"
#include "platform/environment.h"
#include "platform/resources.h"

#include <wx/app.h>
#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/image.h>
#include <wx/region.h>

namespace app {

// Posted to the main window when the splash goes away; its int carries kStartupRequestMessage.
wxDEFINE_EVENT(kStartupRequestEvent, wxCommandEvent);

namespace {

// The splash shown now. Each constructor sets it, and the splash's hide or destructor clears it;
// the event filter reads it to find what to hide.
CSplashWnd* currentSplash = nullptr;

// Sees every event of the program while a splash is up, before any window's
// own handling (a frame's key hook included).
class SplashHook : public wxEventFilter {
public:
    // Removes the filter before this static object dies, so the event system keeps no pointer to
    // it.
    ~SplashHook() override { Detach(); }
    // Event_Processed ends the event here, so the key or click that dismissed the splash reaches
    // no window.
    int FilterEvent(wxEvent& event) override
    {
        return CSplashWnd::SplashPreTranslate(event) ? Event_Processed : Event_Skip;
    }
    void Attach()
    {
        // attached_ keeps the filter from being added twice, for example when ShowSplash runs
        // again, or removed when it was never added.
        if (!attached_)
            wxEvtHandler::AddFilter(this);
        attached_ = true;
    }
    void Detach()
    {
        if (attached_)
            wxEvtHandler::RemoveFilter(this);
        attached_ = false;
    }

private:
    bool attached_ = false;
};

// One filter serves the whole program; it acts only through currentSplash.
SplashHook splashHook;
constexpr int kFadeSteps = 10;
constexpr int kPictureWidth = 600;
constexpr int kPictureHeight = 300;

} // namespace

CSplashWnd::CSplashWnd(const wxRect& parentRect, int displayMs, unsigned flags)
    : wxFrame(nullptr, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
              wxFRAME_SHAPED | wxBORDER_NONE | wxSTAY_ON_TOP | wxFRAME_NO_TASKBAR | wxFRAME_TOOL_WINDOW),
      parentRect_(parentRect), displayMs_(displayMs), flags_(flags), displayTimer_(this), fadeTimer_(this)
{
    // The buffered paint DC in OnPaint covers every pixel, so no background erase runs before it.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CSplashWnd::OnPaint, this);
    // Both timers post to this frame, so each is bound by its own id to tell the end of display
    // from a fade tick.
    Bind(wxEVT_TIMER, &CSplashWnd::OnTimer, this, displayTimer_.GetId());
    Bind(wxEVT_TIMER, &CSplashWnd::OnFade, this, fadeTimer_.GetId());
    currentSplash = this;
}

CSplashWnd::~CSplashWnd()
{
    // Only the current splash clears the global and the filter; a replaced splash must not detach
    // the filter its successor attached.
    if (currentSplash == this) {
        currentSplash = nullptr;
        splashHook.Detach();
    }
}

CSplashWnd* CSplashWnd::Current()
{
    return currentSplash;
}

bool CSplashWnd::SetBitmap(const wxBitmap& bitmap, const wxColour& key)
{
    if (!bitmap.IsOk())
        return false;
    bitmap_ = bitmap;
    key_ = key;
    const wxSize size = bitmap.GetSize();
    wxRect around = parentRect_;
    if ((flags_ & kCentreOnScreen) || around.IsEmpty())
        around = wxDisplay(0u).GetGeometry();
    // Example: a 600x300 picture centred in (100, 100, 1000, 800) is placed at (100+200, 100+250)
    // = (300, 350).
    position_ = wxPoint(around.x + (around.width - size.x) / 2, around.y + (around.height - size.y) / 2);
    SetSize(position_.x, position_.y, size.x, size.y);
    // Pixels of the key colour fall outside the region, so the keyed corners show nothing of the
    // window.
    SetShape(wxRegion(bitmap_, key_));
    return true;
}

bool CSplashWnd::DrawTextOnBitmap(const wxFont& font, const wxRect& rect, const wxColour& colour, const wxString& text)
{
    if (!bitmap_.IsOk())
        return false;
    // Draws into the picture itself; the shape is not cut again, so text drawn here does not
    // change it.
    wxMemoryDC dc(bitmap_);
    dc.SetFont(font);
    dc.SetTextForeground(colour);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.DrawLabel(text, rect, wxALIGN_RIGHT | wxALIGN_TOP);
    dc.SelectObject(wxNullBitmap);
    return true;
}

int CSplashWnd::AddText(const wxFont& font, const wxRect& rect, const wxColour& colour, const wxString& text)
{
    texts_.push_back({font, rect, colour, text});
    // Update paints the refreshed area before this call returns, instead of at the next paint.
    Refresh();
    Update();
    // The index is the entry's position in texts_; entries are never removed.
    return static_cast<int>(texts_.size()) - 1;
}

void CSplashWnd::ShowSplash()
{
    // Where windows cannot be made transparent, the splash appears fully opaque at once.
    fading_ = (flags_ & kFadeIn) && CanSetTransparent();
    if (fading_) {
        SetTransparent(0);
        fadeStep_ = 0;
        fadingOut_ = false;
        // 500 ms over 10 steps is one tick every 50 ms.
        fadeTimer_.Start(kFadeInMs / kFadeSteps);
    }
    ShowWithoutActivating();
    if (flags_ & kHideOnKeyOrClick)
        splashHook.Attach();
    // A display time of zero starts no timer; the splash then stays until a key, a click or a call
    // to HideSplash.
    if (displayMs_ != 0)
        displayTimer_.StartOnce(displayMs_);
}

void CSplashWnd::HideSplash(bool immediate)
{
    // Makes later calls do nothing, such as a timer tick or filtered event that arrives before the
    // deferred destruction.
    if (hidden_)
        return;
    displayTimer_.Stop();
    // The first call that is not immediate only starts the fade-out and returns; OnFade calls back
    // with immediate true once the fade ends. A second such call during the fade hides at once,
    // because fadingOut_ is already set.
    if (!immediate && (flags_ & kFadeOut) && CanSetTransparent() && !fadingOut_) {
        fadingOut_ = true;
        fading_ = true;
        // Counts down from full opacity; 200 ms over 10 steps is one tick every 20 ms.
        fadeStep_ = kFadeSteps;
        fadeTimer_.Start(kFadeOutMs / kFadeSteps);
        return;
    }
    hidden_ = true;
    fadeTimer_.Stop();
    Hide();
    // Queued, not sent, and only to a live top window other than the splash, so the main window
    // handles it after this call has returned.
    wxWindow* main = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    if (main && main != this && !main->IsBeingDeleted()) {
        wxCommandEvent* request = new wxCommandEvent(kStartupRequestEvent);
        request->SetInt(kStartupRequestMessage);
        wxQueueEvent(main, request);
    }
    if (currentSplash == this) {
        currentSplash = nullptr;
        splashHook.Detach();
    }
    // Destroy defers deletion, so this object stays usable until the current handler returns.
    Destroy();
}

bool CSplashWnd::SplashPreTranslate(const wxEvent& event)
{
    CSplashWnd* splash = currentSplash;
    if (!splash || !(splash->flags_ & kHideOnKeyOrClick))
        return false;
    const wxEventType type = event.GetEventType();
    // A key reaches the top-level window's hook before the focused window.
    if (type != wxEVT_CHAR_HOOK && type != wxEVT_KEY_DOWN && type != wxEVT_LEFT_DOWN && type != wxEVT_RIGHT_DOWN &&
        type != wxEVT_MIDDLE_DOWN)
        return false;
    // Dismissal by key or click skips the fade-out.
    splash->HideSplash(true);
    return true;
}

void CSplashWnd::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    if (bitmap_.IsOk())
        dc.DrawBitmap(bitmap_, 0, 0, false);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    for (const TextObject& text : texts_) {
        dc.SetFont(text.font);
        dc.SetTextForeground(text.colour);
        dc.DrawLabel(text.text, text.rect, wxALIGN_RIGHT | wxALIGN_TOP);
    }
}

void CSplashWnd::OnTimer(wxTimerEvent&)
{
    HideSplash(false);
}

void CSplashWnd::OnFade(wxTimerEvent&)
{
    fadeStep_ += fadingOut_ ? -1 : 1;
    // Fade-in goes through steps 1 to 10 and stops at the tick that reaches 11. Fade-out goes from
    // 9 to 0, and reaching -1 hides the window.
    if (fadeStep_ < 0 || fadeStep_ > kFadeSteps) {
        fadeTimer_.Stop();
        fading_ = false;
        if (fadingOut_)
            HideSplash(true);
        return;
    }
    // Example: step 3 gives 255 * 3 / 10 = 76.
    SetTransparent(static_cast<wxByte>(255 * fadeStep_ / kFadeSteps));
}

namespace {

constexpr int kCornerRadius = 24;

// Paints the pixels of `image` inside `frame` but outside its corners'
// quarter circles of `radius` with `key`.
void KeyOutCorners(wxImage& image, const wxRect& frame, int radius, const wxColour& key)
{
    // Squared distances are compared, so no square root is needed.
    const double limit = double(radius) * radius;
    for (int dy = 0; dy < radius; ++dy) {
        for (int dx = 0; dx < radius; ++dx) {
            // Distance of the pixel's centre from the corner circle's centre.
            const double x = radius - (dx + 0.5);
            const double y = radius - (dy + 0.5);
            // Example with radius 24: the pixel at dx = dy = 0 has x = y = 23.5, and 1104.5 > 576,
            // so it is keyed out. At dx = dy = 23, x = y = 0.5 and the pixel is kept.
            if (x * x + y * y <= limit)
                continue;
            // The quarter circles are symmetric, so one offset keys out the matching pixel in all
            // four corners.
            const int left = frame.x + dx, right = frame.GetRight() - dx;
            const int top = frame.y + dy, bottom = frame.GetBottom() - dy;
            for (const wxPoint& at : {wxPoint(left, top), wxPoint(right, top), wxPoint(left, bottom), wxPoint(right, bottom)})
                if (at.x >= 0 && at.y >= 0 && at.x < image.GetWidth() && at.y < image.GetHeight())
                    image.SetRGB(at.x, at.y, key.Red(), key.Green(), key.Blue());
        }
    }
}

} // namespace

wxBitmap MakeSplashBitmap(int screenDepth, wxColour* key)
{
    // Deeper screens get the gradient picture with a pale key colour; others get a flat fill keyed
    // by magenta.
    const bool rich = screenDepth > 8;
    *key = rich ? wxColour(255, 204, 204) : wxColour(255, 0, 255);
    // Without alpha, the window's shape comes from the key colour alone.
    wxBitmap bitmap(kPictureWidth, kPictureHeight, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(*key));
    dc.Clear();
    dc.SetPen(wxPen(wxColour(16, 40, 80), 3));
    if (rich) {
        dc.GradientFillLinear(wxRect(2, 2, kPictureWidth - 4, kPictureHeight - 4), wxColour(236, 242, 250),
                              wxColour(176, 196, 224), wxSOUTH);
        // The fill is square: its corners outside the rounded frame take the
        // key colour, so that the shaped window shows nothing behind them.
        dc.SelectObject(wxNullBitmap);
        // The DC released the bitmap above before its conversion to an image. It takes the keyed
        // copy back below, so the frame and the rest are drawn over it.
        wxImage picture = bitmap.ConvertToImage();
        KeyOutCorners(picture, wxRect(2, 2, kPictureWidth - 4, kPictureHeight - 4), kCornerRadius, *key);
        bitmap = wxBitmap(picture, 24);
        dc.SelectObject(bitmap);
    }
    // Over the gradient only the frame's outline is drawn; otherwise the frame is filled as well.
    dc.SetBrush(rich ? *wxTRANSPARENT_BRUSH : wxBrush(wxColour(224, 232, 244)));
    dc.DrawRoundedRectangle(2, 2, kPictureWidth - 4, kPictureHeight - 4, kCornerRadius);
    // A staff with a few notes across the lower half.
    dc.SetPen(wxPen(wxColour(40, 70, 120), 2));
    for (int line = 0; line < 5; ++line)
        dc.DrawLine(40, 170 + line * 14, kPictureWidth - 40, 170 + line * 14);
    dc.SetBrush(wxBrush(wxColour(40, 70, 120)));
    const int notes[][2] = {{120, 219}, {200, 205}, {280, 191}, {360, 198}, {440, 184}, {520, 212}};
    for (const auto& note : notes) {
        dc.DrawEllipse(note[0] - 9, note[1] - 6, 18, 12);
        // Each stem rises 42 pixels from the right edge of its head.
        dc.DrawLine(note[0] + 8, note[1], note[0] + 8, note[1] - 42);
    }
    dc.SetTextForeground(wxColour(16, 40, 80));
    dc.SetFont(wxFont(wxFontInfo(28).Bold().Family(wxFONTFAMILY_SWISS)));
    dc.DrawText("Velmora Player", 40, 40);
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

CSplashWnd* ShowStartupSplash(const std::string& versionText)
{
    platform::gfx::Rect remembered;
    bool maximized = false;
    wxRect parent;
    if (common::ReadWindowPlacement(platform::AppProfile::Current(), platform::kOptionsProfileSection,
            common::window_place_names::kMainWindow, &remembered, &maximized)
        && !remembered.IsEmpty()) {
        parent = wxRect(remembered.left, remembered.top, remembered.Width(), remembered.Height());
        const int display = wxDisplay::GetFromPoint(parent.GetTopLeft());
        // A maximized window takes the work area of the display under its remembered top-left. A
        // point on no display keeps the remembered rectangle.
        if (maximized && display != wxNOT_FOUND)
            parent = wxDisplay(static_cast<unsigned>(display)).GetClientArea();
    }
    // When no placement was read, parent stays empty and SetBitmap centres the splash on the first
    // display.
    auto* splash = new CSplashWnd(parent, CSplashWnd::kStartupDisplayMs, CSplashWnd::kStartupFlags);
    const int depth = platform::Environment::Current().ScreenDepth();
    wxColour key;
    if (!splash->SetBitmap(MakeSplashBitmap(depth, &key), key)) {
        // The failed splash is still current, so its destructor clears the global.
        splash->Destroy();
        return nullptr;
    }
    const char* notice = platform::ResourceString(platform::kIdsSplashNotice);
    // The notice becomes part of the picture before showing; the version follows as an overlay
    // repainted at every paint. A missing resource string gives empty text.
    splash->DrawTextOnBitmap(wxFont(wxFontInfo(wxSize(6, 12)).Bold().FaceName("Arial")), wxRect(350, 52, 231, 38),
                             depth > 8 ? wxColour(160, 169, 180) : *wxBLACK, wxString::FromUTF8(notice ? notice : ""));
    splash->ShowSplash();
    splash->AddText(wxFont(wxFontInfo(wxSize(7, 15)).Weight(wxFONTWEIGHT_HEAVY).FaceName("Arial")),
                    wxRect(350, 34, 231, 22), wxColour(0, 42, 66),
                    wxString::Format("Version %s", wxString::FromUTF8(versionText)));
    return splash;
}

} // namespace app
