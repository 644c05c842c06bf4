// The score view: painting, zoom, navigation, selection and the pointer.
#include "app/ui/pellum_view.h"

#include "app/commands/frame_ids.h"
#include "app/hint_text.h"
#include "app/options/options_model.h"
#include "app/page_renderer.h"
#include "app/status_texts.h"
#include "app/ui/goto_dialogs.h"
#include "app/ui/main_frame.h"
#include "app/ui/no_music_screen.h"
#include "app/ui/page_number_edit.h"
#include "app/ui/splash_window.h"
#include "common/prompt.h"
#include "platform/resources.h"

#include <wx/clipbrd.h>
#include <wx/dcclient.h>
#include <wx/graphics.h>
#include <wx/settings.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <utility>

using score::PageRect;

using score::CurrentScoreContext;
using score::HitCommandId;
using score::MtdFile;
using score::PositionPage;
using score::ScoreContext;

namespace app {

namespace gfx = platform::gfx;

namespace {

struct Rgb {
    double red, green, blue;
};

void FillRect(cairo_t* cr, const wxRect& rect, Rgb color)
{
    cairo_set_source_rgb(cr, color.red, color.green, color.blue);
    cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
    cairo_fill(cr);
}

} // namespace

CPellumView::CPellumView(wxWindow* parent, CMainFrame& frame, CPellumDoc& document, AppOptions& options,
                         DrawBackEndChoice& backEnds)
    : wxScrolledCanvas(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL | wxWANTS_CHARS),
      frame_(frame), document_(document), options_(options), backEnds_(backEnds),
      band_(*this, geometry_), hover_(*this, frame, document), preview_(frame, document),
      page_(*this, [this] { return playback_.Playing(); }),
      goTo_(frame, document, options, [this](int request, int number) { OnGoToMessage(request, number); }),
      pointer_(*this), playback_(*this)
{
    // The paint handler covers every pixel of the clip itself (white fill, page, tint), so the
    // toolkit is told not to erase the background first.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // One scroll unit is one pixel, so the view start that GetViewStart reports can be handed to
    // geometry_ as a device offset without scaling.
    SetScrollRate(1, 1);
    // Scrolling is ours: the whole view is repainted from the page image.
    EnableScrolling(false, false);
    geometry_.SetScreenDpi(kDefaultScreenDpi);
    // The system's vertical scroll bar width; a negative result means the system reports none.
    geometry_.SetScrollBarWidth(wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this));
    Bind(wxEVT_PAINT, &CPellumView::OnPaint, this);
    // The screen without music shows its picture once the splash is gone.
    parent->Bind(kStartupRequestEvent, [self = wxWeakRef<wxWindow>(this)](wxCommandEvent& event) {
        if (self)
            self->Refresh(false);
        event.Skip();
    });
    Bind(wxEVT_SIZE, &CPellumView::OnSize, this);
    Bind(wxEVT_MOUSEWHEEL, &CPellumView::OnMouseWheel, this);
    // Every scroll bar event goes to OnScroll, which lets the toolkit move the window and reads
    // the position back afterwards.
    for (const auto& type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP,
                             wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN,
                             wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
        Bind(type, &CPellumView::OnScroll, this);
}

CPellumView::~CPellumView()
{
    // goTo_ was built with a callback that captures this view, so its dialogs are closed before
    // the view's members go away.
    goTo_.Close();
}

void CPellumView::ResetViewState()
{
    // The reset sets its own zoom: playback has nothing to return to.
    playback_.EndPlayback(true);
    currentPage_ = 0;
    geometry_.Reset();
    zoomCommand_ = kCmdZoomFirst;
    band_.Reset();
    pointer_.Reset();
    page_.Clear();
    tint_.Clear();
    selectionCommand_ = 0;
    // A startup mode above 2 means reuse the last mode, and a negative one becomes 0; for example,
    // startupViewMode 3 with lastViewMode 2 sets fit mode 2, and -1 sets 0.
    int mode = options_.startupViewMode;
    if (mode > 2)
        mode = options_.lastViewMode;
    geometry_.SetFitModeField(mode < 0 ? 0 : mode);
}

void CPellumView::OnInitialUpdate()
{
    ResetViewState();
    const MtdFile& file = document_.File();
    if (document_.HasPages())
        geometry_.SetPage(file.GetPageAreaLeft(), file.GetPageAreaTop(), file.GetPageAreaWidth(),
                          file.GetPageAreaHeight(), static_cast<int>(file.GetPageWidth()),
                          static_cast<int>(file.GetPageHeight()));
    else
        geometry_.SetPage(0, 0, 0, 0, 0, 0);
    // The fit mode is saved and then cleared, so ApplyGeometry lays out the new page without a
    // fit. SetFitMode restores it at the end, after the page image and the selection are ready.
    const int fitMode = geometry_.FitMode();
    geometry_.SetFitModeField(kFitNone);
    ApplyGeometry();
    // rfind with position 0 is a prefix test: it is true only when the "Ifor" text starts with
    // "Lyric Sheet". MeasurePane passes the result on.
    lyricSheet_ = document_.InfoText("Ifor").rfind("Lyric Sheet", 0) == 0;
    // A zero scroll width leaves page_ empty, as it already is after ResetViewState.
    if (geometry_.ScrollWidth() != 0)
        RebuildPageImage();
    if (CPageNumberEdit* box = frame_.PageBox())
        box->SetPageNumber(document_.HasPages() ? 1 : 0);
    if (document_.Model() && !document_.IsFullScoreSelected())
        RefreshSelectionRegion();
    if (fitMode != kFitNone)
        SetFitMode(fitMode);
    Refresh(false);
}

// The client size is read twice because setting the virtual size can add or remove scroll bars,
// which changes the client area. Scroll may clamp the requested position, so the position the
// window actually took is read back into geometry_.
void CPellumView::ApplyGeometry()
{
    int width = 0, height = 0;
    GetClientSize(&width, &height);
    geometry_.SetClientSize(width, height);
    SetVirtualSize(geometry_.VirtualWidth(), geometry_.VirtualHeight());
    GetClientSize(&width, &height);
    geometry_.SetClientSize(width, height);
    const DevicePoint scroll = geometry_.ScrollPosition();
    Scroll(scroll.x, scroll.y);
    int shownX = 0, shownY = 0;
    GetViewStart(&shownX, &shownY);
    geometry_.ScrollTo(shownX, shownY);
    // A bar counts as shown only when the window has it and geometry_ has room to scroll on that
    // axis.
    geometry_.SetScrollBarsShown(HasScrollbar(wxHORIZONTAL) && geometry_.MaxScrollX() > 0,
                                 HasScrollbar(wxVERTICAL) && geometry_.MaxScrollY() > 0);
}

// Infers the shown bars from the gap between the outer size and the client size. With a bar width
// of 17, half is 8; an outer height of 600 and a client height of 583 leave a gap of 17, so the
// horizontal bar counts as shown.
void CPellumView::MeasureClientArea()
{
    SyncScrollPosition();
    int width = 0, height = 0;
    GetClientSize(&width, &height);
    geometry_.SetClientSize(width, height);
    // The bars the window shows now, which the toolkit may add or remove
    // later than the scroll range changes: what the client area lacks.
    const wxSize outer = GetSize();
    // The floor of 2 keeps the half-width threshold at least 1 when the system reports no width or
    // a tiny one.
    const int bar = std::max(wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this), 2);
    geometry_.SetScrollBarsShown(outer.y - height >= bar / 2, outer.x - width >= bar / 2);
}

// The toolkit's scroll bars can move the window without geometry_ knowing, so most actions call
// this first to copy the window's position into geometry_.
void CPellumView::SyncScrollPosition()
{
    int x = 0, y = 0;
    GetViewStart(&x, &y);
    geometry_.ScrollTo(x, y);
}

// Moves relative to the window's real position. The window is updated and repainted only when
// geometry_.ScrollTo returns true.
void CPellumView::ScrollView(int dx, int dy)
{
    SyncScrollPosition();
    const DevicePoint scroll = geometry_.ScrollPosition();
    if (geometry_.ScrollTo(scroll.x + dx, scroll.y + dy)) {
        ApplyGeometry();
        Refresh(false);
    }
}

void CPellumView::OnScroll(wxScrollWinEvent& event)
{
    // Skip lets the toolkit's default handler move the window. The deferred call then runs after
    // that move, so GetViewStart already reports the new position.
    event.Skip();
    CallAfter([this] {
        SyncScrollPosition();
        Refresh(false);
    });
}

void CPellumView::OnMouseWheel(wxMouseEvent& event)
{
    // Integer division drops wheel turns smaller than one delta. Rotation 120, delta 120 and 3
    // lines per action give 3 lines. The max guards against a zero delta.
    const int lines = event.GetWheelRotation() / std::max(event.GetWheelDelta(), 1) * event.GetLinesPerAction();
    // LineStepY is used for both axes, so a horizontal wheel scrolls by vertical line steps.
    const int step = geometry_.LineStepY() * 3;
    // A positive vertical rotation scrolls up (negative dy); a positive horizontal one scrolls
    // right.
    if (event.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL)
        ScrollView(lines * step, 0);
    else
        ScrollView(0, -lines * step);
}

void CPellumView::OnSize(wxSizeEvent& event)
{
    event.Skip();
    // Refitting or applying the geometry changes the virtual size, which can show or hide bars and
    // send a nested size event; the flag drops those nested events.
    if (inSizeHandler_)
        return;
    inSizeHandler_ = true;
    int width = 0, height = 0;
    GetClientSize(&width, &height);
    geometry_.SetClientSize(width, height);
    // With a fit mode active and pages present, the zoom is recomputed for the new size; otherwise
    // only the sizes and scroll are pushed.
    if (geometry_.FitMode() != kFitNone && document_.HasPages())
        SetFitMode(geometry_.FitMode());
    else
        ApplyGeometry();
    inSizeHandler_ = false;
    Refresh(false);
}

std::unique_ptr<gfx::Surface> CPellumView::RenderPageImage(int pageIndex, PageRect rect, bool lineFree) const
{
    if (!document_.HasPages())
        return nullptr;
    PageImageRequest request;
    // A negative index means the current page.
    request.pageIndex = pageIndex < 0 ? currentPage_ : pageIndex;
    request.rect = rect;
    // The image is rendered at geometry_'s current pixels-per-twip, so it matches the zoom that is
    // shown.
    request.pixelsPerTwip = geometry_.PixelsPerTwip();
    request.lineFree = lineFree;
    request.backEnd = backEnds_.Choose(kBackEndFollowOption);
    return app::RenderPageImage(document_.File(), request);
}

void CPellumView::RebuildPageImage()
{
    // The old image is always dropped first, so a stale page or zoom is never painted.
    page_.Clear();
    // No image is kept when the factor is below kLargestCachedFactor; DrawPage then renders only
    // the clipped part on each paint.
    if (!document_.HasPages() || geometry_.Factor() < kLargestCachedFactor)
        return;
    wxBusyCursor busy;
    page_.Set(RenderPageImage(currentPage_, {}, false));
}

void CPellumView::DrawPage(cairo_t* cr, const wxRect& clip)
{
    const DevicePoint scroll = geometry_.ScrollPosition();
    // The image is placed at minus the scroll offset. With a scroll of (100,50) the page's
    // top-left lands at (-100,-50), so a clip of (0,0,800,600) is fully covered only if the image
    // is at least 900 by 650.
    wxRect image(-scroll.x, -scroll.y, 0, 0);
    cairo_surface_t* page = page_.Surface(&image.width, &image.height);
    if (page) {
        // The page is opaque: what it covers is copied, not blended, and
        // only what lies beside it is filled.
        const wxRect covered = clip.Intersect(image);
        // Part of the clip lies beside the page, so the whole clip is filled white first; the page
        // then overwrites what it covers.
        if (covered != clip)
            FillRect(cr, clip, {1, 1, 1});
        if (!covered.IsEmpty()) {
            cairo_save(cr);
            // SOURCE copies the page pixels instead of blending them. The save and restore give
            // later drawing the default operator back.
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_set_source_surface(cr, page, image.x, image.y);
            cairo_rectangle(cr, covered.x, covered.y, covered.width, covered.height);
            cairo_fill(cr);
            cairo_restore(cr);
        }
    } else {
        FillRect(cr, clip, {1, 1, 1});
        // Beyond four times full size the page is drawn for what is shown only.
        PageRect visible = geometry_.DeviceRectToPage(clip.x, clip.y, clip.GetRight() + 1, clip.GetBottom() + 1);
        const PageRect& area = geometry_.PageArea();
        visible.left = std::max(visible.left, area.left);
        visible.top = std::max(visible.top, area.top);
        visible.right = std::min(visible.right, area.right);
        visible.bottom = std::min(visible.bottom, area.bottom);
        if (!visible.IsEmpty()) {
            auto part = RenderPageImage(currentPage_, visible, false);
            if (part) {
                // The rendered part starts at the device position of its own top-left corner, not
                // at the clip's.
                const DevicePoint at = geometry_.PageToDevice({visible.left, visible.top});
                cairo_set_source_surface(cr, part->Native(), at.x, at.y);
                cairo_rectangle(cr, clip.x, clip.y, clip.width, clip.height);
                cairo_fill(cr);
            }
        }
    }
    // Everything outside the selected passage is slightly darkened.
    tint_.Draw(cr, clip.x, clip.y, clip.width, clip.height, geometry_);
    // Playback marks and then the band are drawn over the tint, in that order, so the band is on
    // top.
    playback_.Draw(cr);
    band_.Draw(cr, currentPage_);
}

void CPellumView::OnPaint(wxPaintEvent&)
{
    // wxPaintDC must be created in a paint handler even when the drawing goes through cairo.
    wxPaintDC dc(this);
    SyncScrollPosition();
    wxGraphicsContext* graphics = dc.GetGraphicsContext();
    cairo_t* cr = graphics ? static_cast<cairo_t*>(graphics->GetNativeContext()) : nullptr;
    // When the DC has no graphics context, or the context gives no cairo context, this paint draws
    // nothing.
    if (!cr)
        return;
    wxRect clip = GetUpdateRegion().GetBox();
    // An empty update box is treated as a request to repaint the whole client area.
    if (clip.IsEmpty())
        clip = wxRect(GetClientSize());
    cairo_save(cr);
    cairo_rectangle(cr, clip.x, clip.y, clip.width, clip.height);
    cairo_clip(cr);
    if (!document_.HasPages()) {
        const CSplashWnd* splash = CSplashWnd::Current();
        const std::string text = platform::ResourceText(platform::kIdsNoMusic);
        // The last argument is true when no splash window is showing; the startup event bound in
        // the constructor repaints once the splash is gone.
        DrawNoMusicScreen(cr, clip, GetClientSize(), text, !(splash && splash->IsShown()));
    } else {
        // The page reaches the window as a copy inside the display server,
        // moved there before its first paint: drawn from our memory, it
        // would leave the window's surface holding shared memory the size
        // of the window for good. Not while playing: pages turn fast then,
        // and the page worker reuses their memory.
        if (!playback_.Playing())
            page_.KeepOnServer(cairo_get_target(cr));
        DrawPage(cr, clip);
    }
    cairo_restore(cr);
    // The handler is deferred with CallAfter, so it runs after this paint returns. It fires on the
    // first paint that shows pages.
    if (document_.HasPages() && !paintedPage_) {
        paintedPage_ = true;
        if (firstPaint_)
            CallAfter([this] { firstPaint_(); });
    }
}

// ---- zoom and pages -------------------------------------------------------

void CPellumView::SetZoom(PagePoint point, double ratio)
{
    // During playback the playing zoom owns the view, so zoom requests are ignored.
    if (playback_.Playing())
        return;
    SyncScrollPosition();
    // A marked band drops its remembered drawn rectangle before the zoom changes how the page maps
    // to the device.
    if (band_.State() == BandState::kMarked)
        band_.ForgetDrawnRect();
    const bool changed = geometry_.SetZoom(point, ratio);
    ApplyGeometry();
    // ApplyGeometry always runs because the scroll may move, but the costly page image is rebuilt
    // only when geometry_ reports that the zoom changed.
    if (changed)
        RebuildPageImage();
    Refresh(false);
}

void CPellumView::ZoomToRect(PageRect rect)
{
    if (playback_.Playing())
        return;
    // Measures the current client area and bars first, so the fit uses the area that is really
    // shown.
    MeasureClientArea();
    const bool changed = geometry_.ZoomToRect(rect);
    ApplyGeometry();
    // With zoomCommand_ at 0, UpdateCommand finds no zoom-level item equal to it, so none is
    // checked.
    zoomCommand_ = 0;
    if (changed)
        RebuildPageImage();
    Refresh(false);
}

void CPellumView::SetFitMode(int mode)
{
    // The performance's pages and scrolls are made for the playing zoom.
    if (playback_.Playing())
        return;
    MeasureClientArea();
    const double before = geometry_.Factor();
    geometry_.SetFitMode(mode);
    zoomCommand_ = 0;
    ApplyGeometry();
    // The image is re-rendered only when the fit gives a new factor; refitting a window whose size
    // gives the same factor keeps the current image.
    if (geometry_.Factor() != before)
        RebuildPageImage();
    Refresh(false);
}

void CPellumView::ToggleFitMode(int mode)
{
    // During playback the playing zoom may take the request. The mode that playback will end at is
    // then saved as the last view mode.
    if (playback_.PlayingZoom().RequestFitToggle(mode)) {
        options_.lastViewMode = playback_.PlayingZoom().Target(geometry_.Factor()).fitMode;
        return;
    }
    // Choosing the active fit again turns it off. Clearing the field first means later size events
    // no longer refit, and the view returns to the first zoom level.
    if (geometry_.FitMode() == mode) {
        geometry_.SetFitModeField(kFitNone);
        ZoomLevel(kCmdZoomFirst);
        options_.lastViewMode = 0;
    } else {
        SetFitMode(mode);
        options_.lastViewMode = mode;
    }
}

void CPellumView::ZoomLevel(int command)
{
    if (playback_.PlayingZoom().RequestZoomLevel(command)) {
        // The last view mode is stored even when playback takes the request, so it matches the
        // zoom the user asked for.
        if (command == kCmdZoomFirst)
            options_.lastViewMode = 0;
        return;
    }
    // zoomCommand_ is set before the early return below, so the menu check follows the command
    // even when the factor is already right.
    zoomCommand_ = command;
    if (command == kCmdZoomFirst)
        options_.lastViewMode = 0;
    const double ratio = ZoomLevelRatio(command);
    // Already at ratio times full size (within 1e-9): nothing is rendered again.
    if (std::abs(geometry_.Factor() - ratio * kFullSizeFactor) < 1e-9)
        return;
    SyncScrollPosition();
    // The zoom is anchored at the page point under the current scroll position.
    SetZoom(geometry_.GetPagePointOfScroll(), ratio);
}

void CPellumView::ApplyViewMode(int mode)
{
    if (playback_.PlayingZoom().RequestViewMode(mode))
        return;
    // Mode values other than 0, kFitIntoWindow and kFitWidth are ignored.
    if (mode == kFitIntoWindow || mode == kFitWidth) {
        if (geometry_.FitMode() != mode)
            SetFitMode(mode);
    } else if (mode == 0 && (geometry_.FitMode() != kFitNone || zoomCommand_ != kCmdZoomFirst)) {
        geometry_.SetFitModeField(kFitNone);
        ZoomLevel(kCmdZoomFirst);
    }
}

void CPellumView::GoToPage(int index)
{
    if (playback_.Playing())
        return;
    // The page box is updated even when the page stays the same, so an out-of-range number is
    // replaced by the clamped one. With 5 pages, index 9 becomes 4 and the box shows 5.
    index = ClampPage(index, document_.PageCount());
    if (CPageNumberEdit* box = frame_.PageBox())
        box->SetPageNumber(index + 1);
    if (index == currentPage_)
        return;
    band_.Erase();
    currentPage_ = index;
    NotifyPageDialog(goTo_.PageDialog(), index);
    RebuildPageImage();
    // A new page always opens scrolled to its top-left.
    geometry_.ScrollTo(0, 0);
    ApplyGeometry();
    RefreshSelectionRegion();
    Refresh(false);
}

void CPellumView::OnPageKey(int command)
{
    SyncScrollPosition();
    const bool shift = wxGetKeyState(WXK_SHIFT);
    // Any command other than End, Home or Page Up is treated as Page Down.
    const app::PageKey key = command == kCmdEndKey      ? app::PageKey::kEnd
                             : command == kCmdHomeKey   ? app::PageKey::kHome
                             : command == kCmdPageUpKey ? app::PageKey::kPageUp
                                                        : app::PageKey::kPageDown;
    const PageKeyResult result = ApplyPageKey(key, options_.pgKeyOption, shift, geometry_, currentPage_,
                                              document_.PageCount());
    if (result.page != currentPage_) {
        // GoToPage scrolls to the top, so the move to the bottom has to follow it. GoToPage does
        // nothing during playback.
        GoToPage(result.page);
        if (result.scrollToBottom)
            geometry_.ScrollTo(0, geometry_.MaxScrollY());
    }
    // This runs even when the page stays the same, pushing geometry_'s scroll position to the
    // window.
    ApplyGeometry();
    Refresh(false);
}

// ---- selections -----------------------------------------------------------

bool CPellumView::RefreshSelectionRegion()
{
    // The old tint is cleared and a repaint queued before Load runs, so a failed load leaves no
    // tint. ShowSelection uses a false result to jump to the passage's page.
    tint_.Clear();
    Refresh(false);
    return tint_.Load(document_, currentPage_);
}

void CPellumView::ClearSelection()
{
    // Band, command and tint are reset only when the document reports that it changed to the whole
    // score. A paused performance is then stopped.
    if (document_.SelectWholeScore()) {
        band_.SetSelectedBox({});
        selectionCommand_ = 0;
        RefreshSelectionRegion();
        if (frame_.GetPlayState() == kShowPaused)
            frame_.SetPlayState(kShowStopped);
    }
    // While playing the rule looks at the zoom playback ends at.
    const ViewZoom user = playback_.PlayingZoom().Active() ? playback_.PlayingZoom().Target(geometry_.Factor())
                                             : ViewZoom{geometry_.Factor(), geometry_.FitMode(), zoomCommand_};
    // With no fit and a factor below full size, the view returns to the first zoom level.
    if (user.fitMode == kFitNone && user.factor < kFullSizeFactor)
        ZoomLevel(kCmdZoomFirst);
}

void CPellumView::BoxToSelection()
{
    const PageRect& box = band_.MarkedBox();
    // The band's box becomes the selected box only when the document accepts the selection on this
    // page.
    if (document_.SelectBox(currentPage_, box.left, box.top, box.right, box.bottom, true)) {
        band_.SetSelectedBox(box);
        selectionCommand_ = 0;
        RefreshSelectionRegion();
    }
}

void CPellumView::ShowSelection(int id)
{
    // Choosing the active selection command again clears it, so these commands toggle.
    if (id == selectionCommand_) {
        ClearSelection();
        return;
    }
    selectionCommand_ = id;
    band_.SetSelectedBox({});
    document_.SelectSection(id);
    // When the passage has nothing on the current page, the view turns to the page where the score
    // context starts, if that page is known (0 or more).
    if (!RefreshSelectionRegion()) {
        if (const ScoreContext* context = CurrentScoreContext()) {
            const int page = PositionPage(context->start);
            if (page >= 0)
                GoToPage(page);
        }
    }
    if (const std::optional<PageRect> passage = tint_.Bounds()) {
        const PageRect& bounds = *passage;
        const PagePoint origin = geometry_.GetPagePointOfScroll();
        const PagePoint size = geometry_.ClientSizeInPage();
        // The passage must fit inside the shown page area. With origin (0,0) and size (1000,800),
        // a right edge of 1200 is outside, and the view zooms at the passage's top-left.
        const bool inside = bounds.left >= origin.x && bounds.top >= origin.y && bounds.right <= origin.x + size.x &&
                            bounds.bottom <= origin.y + size.y;
        if (!inside)
            SetZoom({bounds.left, bounds.top}, 0);
    }
}

void CPellumView::CopyToClipboard()
{
    // A marked box is copied alone, else the whole page.
    const PageRect part = band_.State() == BandState::kMarked ? band_.MarkedBox() : PageRect{};
    // An empty rectangle renders the whole page area.
    auto image = RenderPageImage(currentPage_, part, false);
    bool copied = false;
    if (image && wxTheClipboard->Open()) {
        wxBusyCursor busy;
        const int width = static_cast<int>(image->Width()), height = static_cast<int>(image->Height());
        wxImage picture(width, height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const gfx::Argb pixel = image->Pixel(x, y);
                // Each pixel is packed ARGB: red is bits 16 to 23, green 8 to 15 and blue 0 to 7,
                // and alpha is dropped. For example, 0xFF336699 gives red 0x33, green 0x66 and
                // blue 0x99.
                picture.SetRGB(x, y, (pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
            }
        }
        wxTheClipboard->Clear();
        // The clipboard takes ownership of the data object created here.
        copied = wxTheClipboard->SetData(new wxBitmapDataObject(wxBitmap(picture)));
        wxTheClipboard->Close();
    }
    // A missing image, a clipboard that will not open, or a rejected SetData all lead to the
    // warning box.
    if (copied)
        frame_.SetMessageText(wxString::FromUTF8(platform::ResourceText(platform::kIdsSelectionCopied)));
    else
        common::ShowMessage(platform::ResourceText(platform::kIdsCopyFailed),
                            platform::ResourceText(platform::kIdsAppTitle), common::kMbOk | common::kMbIconWarning,
                            &frame_);
}

// ---- the pointer ----------------------------------------------------------

int CPellumView::GetHitCommandId(const wxPoint& point) const
{
    if (!document_.Model())
        return 0;
    // The click point in client pixels is converted to page coordinates on the current page before
    // the hit test.
    const PagePoint at = geometry_.DeviceToPage({point.x, point.y});
    return HitCommandId(document_.Model(), currentPage_, at.x, at.y, 0);
}

// ---- commands -------------------------------------------------------------

void CPellumView::OnGoToMessage(int request, int number)
{
    switch (request) {
    // A closing dialog needs no action from the view.
    case kGoToPageDialogClosed:
    case kGoToMeasureDialogClosed:
        break;
    case kGoToNumberingOff:
    case kGoToNumberingOn:
        // The page dialog sends its numbering with the page chosen: both count.
        goTo_.NoteNumbering(request == kGoToNumberingOn);
        GoToPage(number);
        break;
    case kGoToMeasure: {
        if (playback_.Playing())
            return;
        int left = 0, top = 0, right = 0, bottom = 0;
        // A negative page means the measure was not found, and nothing changes.
        const int page = document_.FindMeasure(number, &left, &top, &right, &bottom);
        if (page < 0)
            return;
        band_.Erase();
        // The measure's box is marked on its page before the view turns there, and the zoom is
        // then anchored at the box's top-left corner.
        band_.MarkBox(page, {left, top, right, bottom});
        if (page != currentPage_)
            GoToPage(page);
        SetZoom({left, top}, 0);
        break;
    }
    default:
        // The go-to-page dialog and the page-number box name a page: go there.
        GoToPage(number);
        break;
    }
}

bool CPellumView::OnCommand(int id)
{
    // The ranges are tested before the switch, so a command inside a range never reaches it.
    if (id >= kCmdZoomFirst && id <= kCmdZoomLast) {
        ZoomLevel(id);
        return true;
    }
    if (id >= kCmdScrollLineUp && id <= kCmdScrollPageLeft) {
        SyncScrollPosition();
        switch (id) {
        case kCmdScrollLineUp: ScrollView(0, -geometry_.LineStepY()); break;
        case kCmdScrollLineDown: ScrollView(0, geometry_.LineStepY()); break;
        case kCmdScrollPageUp: ScrollView(0, -geometry_.PageStepY()); break;
        case kCmdScrollPageDown: ScrollView(0, geometry_.PageStepY()); break;
        case kCmdScrollLineRight: ScrollView(geometry_.LineStepX(), 0); break;
        case kCmdScrollLineLeft: ScrollView(-geometry_.LineStepX(), 0); break;
        case kCmdScrollPageRight: ScrollView(geometry_.PageStepX(), 0); break;
        case kCmdScrollPageLeft: ScrollView(-geometry_.PageStepX(), 0); break;
        }
        return true;
    }
    if (id >= kCmdDigitKeyFirst && id <= kCmdDigitKeyLast) {
        // The last digit key opens the last page; each other key opens its offset from the first.
        // For example, kCmdDigitKeyFirst+2 opens index 2, the third page.
        GoToPage(id == kCmdDigitKeyLast ? document_.PageCount() - 1 : id - kCmdDigitKeyFirst);
        return true;
    }
    if (id >= kCmdSelectionFirst && id <= kCmdSelectionLast) {
        ShowSelection(id);
        return true;
    }
    // Shift is read when the command runs: Next with Shift goes to the last page, and Previous
    // with Shift goes to the first.
    const bool shift = wxGetKeyState(WXK_SHIFT);
    switch (id) {
    case kCmdEndKey:
    case kCmdHomeKey:
    case kCmdPageDownKey:
    case kCmdPageUpKey:
        OnPageKey(id);
        return true;
    case kCmdTuneGuitar:
        preview_.TuneGuitar();
        return true;
    case kCmdFirstPage:
        GoToPage(0);
        return true;
    case kCmdLastPage:
        GoToPage(document_.PageCount() - 1);
        return true;
    case kCmdNextPage:
        GoToPage(shift ? document_.PageCount() - 1 : currentPage_ + 1);
        return true;
    case kCmdPreviousPage:
        GoToPage(shift ? 0 : currentPage_ - 1);
        return true;
    case kCmdZoomOnBox:
        if (band_.State() == BandState::kMarked) {
            // currentPage_ is set directly to the band's page, without GoToPage, so the page image
            // is rebuilt only if ZoomToRect reports a change.
            currentPage_ = band_.Tracker().Page();
            ZoomToRect(band_.MarkedBox());
        }
        return true;
    case kCmdFitIntoWindow:
        ToggleFitMode(kFitIntoWindow);
        return true;
    case kCmdFitWidth:
        ToggleFitMode(kFitWidth);
        return true;
    case kCmdClearSelection:
    case kCmdClearSelectionKey:
        ClearSelection();
        return true;
    case kCmdBoxToSelection:
        BoxToSelection();
        return true;
    case kCmdZoomOnBoxAndSelect:
        // This calls itself with the plain zoom command, then turns the box into a selection if
        // the band still has a mark.
        OnCommand(kCmdZoomOnBox);
        if (band_.Mark() != BandMark::kNone)
            BoxToSelection();
        return true;
    case kCmdCancelSelections:
        ClearSelection();
        document_.SelectInstrument(0);
        RefreshSelectionRegion();
        return true;
    case kCmdCopy:
        CopyToClipboard();
        return true;
    case kCmdGoToPage:
    case kCmdJumpToMeasure:
        goTo_.Show(id, currentPage_);
        return true;
    default:
        return false;
    }
}

CommandState CPellumView::UpdateCommand(int id) const
{
    CommandState state;
    // handled starts true, and only the default case clears it.
    state.handled = true;
    const bool pages = document_.HasPages();
    const int last = document_.PageCount() - 1;
    if (id >= kCmdZoomFirst && id <= kCmdZoomLast) {
        // Zoom levels are disabled during playback; the item matching zoomCommand_ is checked.
        state.enabled = !playback_.Playing() && pages;
        state.checked = id == zoomCommand_;
        return state;
    }
    if (id >= kCmdSelectionFirst && id <= kCmdSelectionLast) {
        state.checked = id == selectionCommand_;
        return state;
    }
    switch (id) {
    case kCmdFirstPage:
    case kCmdPreviousPage:
        state.enabled = !playback_.Playing() && currentPage_ > 0;
        break;
    case kCmdLastPage:
    case kCmdNextPage:
        state.enabled = !playback_.Playing() && currentPage_ < last;
        break;
    case kCmdFitWidth:
    case kCmdFitIntoWindow:
        state.enabled = !playback_.Playing() && pages;
        // A fit item is checked only while it is enabled, so during playback no fit shows as
        // checked.
        state.checked = state.enabled && geometry_.FitMode() == (id == kCmdFitWidth ? kFitWidth : kFitIntoWindow);
        break;
    case kCmdZoomOnBox:
        state.enabled = band_.State() == BandState::kMarked && !playback_.Playing();
        break;
    case kCmdClearSelection:
        state.enabled = document_.Model() != nullptr;
        state.checked = document_.IsFullScoreSelected();
        break;
    case kCmdBoxToSelection:
        state.enabled = band_.Mark() != BandMark::kNone;
        state.checked = band_.Mark() != BandMark::kNone && band_.MarkedBox() == band_.SelectedBox();
        break;
    case kCmdCancelSelections:
        state.enabled = document_.Model() &&
                        (!band_.SelectedBox().IsEmpty() || band_.State() == BandState::kMarked || playback_.Playing() ||
                         document_.CurrentInstrument() != 0 || !document_.IsFullScoreSelected());
        break;
    case kCmdCopy:
        // Copy is always enabled; a failed copy reports itself when it runs.
        state.enabled = true;
        break;
    case kIdPageNumberBox:
        state.enabled = !playback_.Playing() && pages;
        break;
    case kCmdGoToPage:
    case kCmdJumpToMeasure:
        state.enabled = !playback_.Playing();
        break;
    default:
        state.handled = false;
        break;
    }
    return state;
}

std::string CPellumView::PagePane() const
{
    return PagePaneText(document_.HasPages(), currentPage_, document_.PageCount(),
                        document_.File().GetFirstPageNumber());
}

std::string CPellumView::MeasurePane() const
{
    // During playback the pane shows the playing measure; otherwise it shows the measure under the
    // pointer's last page point.
    if (playback_.Playing())
        return MeasurePaneText(playback_.PlayingMeasure(), lyricSheet_);
    const int measure = document_.MeasureAtPoint(currentPage_, pointer_.LastPagePoint().x, pointer_.LastPagePoint().y);
    return MeasurePaneText(measure, lyricSheet_);
}

} // namespace app
