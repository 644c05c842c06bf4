// CWinUI: the drawing, scrolling, input, commands, messages and posting of
// the control's window side.
#include "viewer_control/ui/win_ui.h"

#include "common/prompt.h"
#include "common/settings.h"
#include "fonts/program_fonts.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/graphics.h"
#include "platform/gfx/image_memory.h"
#include "platform/resources.h"
#include "score/draw/drawdevice.h"
#include "score/fonts/fontfiles.h"
#include "score/draw/plain_drawops.h"
#include "score/draw/antialiased_drawops.h"
#include "viewer_control/disc_detection.h"
#include "viewer_control/ui/viewer_toolbar.h"
#include "viewer_control/ui/viewer_windows.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/gauge.h>
#include <wx/graphics.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include <cairo.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

using score::DrawBackEndState;
using score::DrawDevice;
using score::DrawOps;
using score::FontInstaller;
using score::GdiDeviceState;
using score::GdiDrawOps;
using score::GdiPlusDrawOps;
using score::GdiState;
using score::ResetDrawDevice;
using score::kPenEndCapFlat;
using score::kPenJoinMiter;

namespace viewer {

namespace gfx = platform::gfx;

// ---------------------------------------------------------------- posting

namespace {

// The paints' pooled image is given back this long after the last paint.
constexpr int kPaintMemoryIdleMs = 2000;

// Work posted to the window thread, run only while its CWinUI lives.
class PostedWorkEvent : public wxEvent {
public:
    // Clone copies the stored work, as wxEvent requires of every event type.
    PostedWorkEvent(wxEventType type, std::function<void()> work) : wxEvent(0, type), work(std::move(work)) {}
    wxEvent* Clone() const override { return new PostedWorkEvent(*this); }
    std::function<void()> work;
};

wxDEFINE_EVENT(kPostedWorkEvent, PostedWorkEvent);

// One handler for the process: it outlives every control, so a posted event
// never reaches a destroyed window.
wxEvtHandler& PostTarget()
{
    // Made on first use and never deleted, so it lasts until the process ends; every posted item
    // is handled here and never by a control window.
    static wxEvtHandler* handler = [] {
        auto* made = new wxEvtHandler;
        made->Bind(kPostedWorkEvent, [](PostedWorkEvent& event) {
            // An empty function is ignored.
            if (event.work)
                event.work();
        });
        return made;
    }();
    return *handler;
}

} // namespace

// The back-end objects of one page drawing.
class RenderState {
public:
    // gdi is set for the plain back end, graphics and antiAliased for the anti-aliased one;
    // savedLevel is the SaveDC level that PrepareDevice hands out as the token.
    std::unique_ptr<GdiDeviceState> gdi;
    std::unique_ptr<gfx::Graphics> graphics;
    std::unique_ptr<GdiState> antiAliased;
    DeviceContext* dc = nullptr;
    int savedLevel = 0;
};

// alive_ holds a pointer back to this object, and posted work keeps only a weak copy of it.
CWinUI::CWinUI() : alive_(std::make_shared<CWinUI*>(this)), dialogs_(&ToolkitViewerDialogs()) {}

CWinUI::~CWinUI()
{
    *alive_ = nullptr;
    // The pointer is cleared before the owner is dropped, so work that already holds a locked copy
    // finds null and does nothing.
    alive_.reset();
    // The view is told to forget the UI so its handlers stop calling in; the control window is
    // destroyed unless the toolkit is already deleting it.
    if (view_)
        view_->Forget();
    if (control_ && !control_->IsBeingDeleted())
        control_->Destroy();
}

void CWinUI::PostToWindow(std::function<void(CWinUI&)> work)
{
    std::weak_ptr<CWinUI*> token = alive_;
    // The work goes to the process-wide handler and runs later on the window thread only if the
    // token still locks and still points at a live CWinUI.
    wxQueueEvent(&PostTarget(), new PostedWorkEvent(kPostedWorkEvent, [token, work = std::move(work)] {
                     if (auto alive = token.lock(); alive && *alive)
                         work(**alive);
                 }));
}

void CWinUI::Post(int message, intptr_t code, intptr_t value)
{
    PostToWindow([message, code, value](CWinUI& ui) { ui.HandleMessage(message, code, value); });
}

void CWinUI::HandleMessage(int message, intptr_t code, intptr_t value)
{
    // A posted navigation key is handled even without a core, where OnKeyDown returns at once;
    // every other message needs the core.
    if (message == kVmNavKey) {
        OnKeyDown(static_cast<int>(code), false);
        return;
    }
    if (!core_)
        return;
    switch (message) {
    case kVmDocInfo: core_->OnDocumentInfo(); break;
    case kVmPlay: OnPlay(); break;
    case kVmShowReply:
        if (core_->Browser())
            core_->Browser()->ShowReplyWindow();
        break;
    case kVmGoPending: core_->GoPending(); break;
    // code carries the cut-off flag as 1 or 0 and value the result, as PostDocumentDone packs
    // them.
    case kVmDocDone: core_->OnDocumentDone(code != 0, static_cast<int32_t>(value)); break;
    case kVmRedraw: OnRedraw(); break;
    case kVmStatusText: core_->PostStatus(); break;
    case kVmFonts: core_->OfferFonts(); break;
    case kVmProgress: core_->OnProgress(code != 0); break;
    default: break;
    }
}

void CWinUI::InvalidateView()
{
    ViewChanged();
    // Unlike OnRedraw, this erases before repainting and does not need a core.
    if (view_)
        view_->Refresh(true);
}
void CWinUI::PostRedraw() { Post(kVmRedraw); }
void CWinUI::PostShowReply() { Post(kVmShowReply); }
void CWinUI::PostGoPending() { Post(kVmGoPending); }
void CWinUI::PostDocumentInfo() { Post(kVmDocInfo); }
void CWinUI::PostStatusText() { Post(kVmStatusText); }
void CWinUI::PostFontCheck() { Post(kVmFonts); }
void CWinUI::PostPlay() { Post(kVmPlay); }
void CWinUI::PostDocumentDone(bool cutOff, int32_t result)
{
    Post(kVmDocDone, cutOff ? 1 : 0, result);
}

// ---------------------------------------------------------------- windows

wxWindow* CWinUI::ControlWindowOf() const { return control_; }
wxWindow* CWinUI::ViewWindowOf() const { return view_; }

wxWindow* CWinUI::CreateControl(wxWindow* parent, const wxPoint& position, const wxSize& size)
{
    // A second call returns the existing control window unchanged.
    if (control_)
        return control_;
    control_ = new ControlWindow(*this, parent, position, size);
    // Without a core the bar is shown and the edge left off; with one, the host's parameters
    // decide both.
    bool bar = !core_ || core_->Host().Params().bar;
    bool edge = core_ && core_->Host().Params().edge;
    toolbarHeight_ = 0;
    if (bar) {
        toolbar_ = new ViewerToolbar(control_, *this, edge);
        toolbarHeight_ = ViewerToolbar::BarHeight();
        toolbar_->SetSize(0, 0, size.x, toolbarHeight_);
    }
    wxSize client = control_->GetClientSize();
    // The view starts below the toolbar but keeps at least one pixel row: a client height of 20
    // under a 27-pixel bar places the view at 19 with height 1.
    int top = std::min(toolbarHeight_, std::max(client.y - 1, 0));
    view_ = new ViewWindow(*this, control_, wxPoint(0, top), wxSize(client.x, std::max(client.y - top, 1)), edge);
    lastClientWidth_ = client.x;
    if (core_) {
        // A 1-by-1 image surface gives the core a device context to measure with before anything
        // is painted; if it cannot be made, null is passed.
        auto surface = gfx::Surface::CreateImage(1, 1);
        std::unique_ptr<DeviceContext> dc = surface ? DeviceContext::ForSurface(*surface, {}) : nullptr;
        core_->SetWindowSize(client.x, std::max(client.y - top, 0), toolbar_ != nullptr, dc.get());
        if (toolbar_) {
            // A negative page count in the saved flags asks the core to refresh the toolbar;
            // otherwise the flags from the last ShowToolbar call are applied to the new bar.
            if (toolbarFlags_.pages < 0)
                core_->RefreshToolbar();
            else
                ShowToolbar(toolbarFlags_.purchase, toolbarFlags_.print, toolbarFlags_.play, toolbarFlags_.save,
                            toolbarFlags_.pages);
        }
    }
    // Both scroll bars start hidden; SetScrollBar shows them once the page needs them.
    view_->SetScrollbar(wxVERTICAL, 0, 0, 0);
    view_->SetScrollbar(wxHORIZONTAL, 0, 0, 0);
    return control_;
}

void CWinUI::OnSize(int width, int height)
{
    lastClientWidth_ = width;
    if (toolbar_)
        toolbar_->SetSize(0, 0, width, toolbarHeight_);
    if (progress_)
        progress_->SetSize(0, 0, width, toolbarHeight_);
    int viewHeight = std::max(height - toolbarHeight_, 0);
    ViewChanged();
    if (core_) {
        // Each axis gets the full width, or the height below the toolbar and never negative, as
        // both its view and window extent, and the layout is marked for recomputing.
        core_->View().Horizontal().viewExtent = core_->View().Horizontal().windowExtent = width;
        core_->View().Vertical().viewExtent = core_->View().Vertical().windowExtent = viewHeight;
        core_->View().InvalidateLayout();
    }
    if (view_) {
        view_->SetSize(0, toolbarHeight_, width, std::max(viewHeight, 1));
        view_->Refresh(false);
    }
}

void CWinUI::AttachViewer(CViewerCore* core) { core_ = core; }

void CWinUI::DetachViewer()
{
    // The button timers are stopped before the core pointer is dropped.
    StopButtonTimers();
    core_ = nullptr;
}

// ---------------------------------------------------------------- strings and discs

std::string CWinUI::GetString(unsigned id)
{
    return platform::ResourceText(id);
}

int CWinUI::DetectDiscs(uint32_t bits, uint32_t identities[2])
{
    return DetectDiscIds(bits, identities);
}

// ---------------------------------------------------------------- colours and drawing

uint32_t CWinUI::MakeColor(uint8_t red, uint8_t green, uint8_t blue)
{
    // Red goes in the low byte: (1, 2, 3) gives 1 + 512 + 196608 = 197121.
    return red + green * 256u + blue * 65536u;
}

void CWinUI::SetColors(uint32_t& text, uint32_t& background, uint32_t bar, uint32_t focal, DeviceContext* dc)
{
    // A white background and black text are kept as given; any other colour becomes the device's
    // nearest colour, or white or black with no context. The caller's values and the stored copies
    // end up equal.
    if (background != 0xFFFFFF)
        background = dc ? dc->GetNearestColor(background) : 0xFFFFFF;
    backgroundColor_ = background;
    if (text != 0)
        text = dc ? dc->GetNearestColor(text) : 0;
    textColor_ = text;
    focalColor_ = focal;
    barColor_ = bar;
    ViewChanged();
    if (toolbar_)
        toolbar_->Refresh();
}

int32_t CWinUI::GetScrollBarWidth()
{
    int width = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, view_);
    // A metric of 0 or less falls back to 16 pixels.
    return width > 0 ? width : 16;
}

void CWinUI::SetTwipsMapping(DeviceContext* dc)
{
    if (dc)
        dc->SetMapMode(gfx::MM_TWIPS);
}

void CWinUI::GetScaling(DeviceContext* dc, ScalePair& scale)
{
    if (dc) {
        // The mapping change is wrapped in SaveDC and RestoreDC, so the caller's context comes
        // back unchanged.
        int saved = dc->SaveDC();
        dc->SetMapMode(gfx::MM_TWIPS);
        // MM_TWIPS maps 1440 twips to the device's resolution per inch.
        scale.pixels = dc->GetDeviceCaps(gfx::LOGPIXELSX);
        scale.twips = 1440;
        dc->RestoreDC(saved);
        return;
    }
    // Without a context the scale is 96 pixels per 1440 twips.
    scale.pixels = 96;
    scale.twips = 1440;
}

bool CWinUI::InstallFonts(const std::string& programFolder, DeviceContext* dc)
{
    // A context must be given, though Install itself does not use it.
    if (!dc)
        return false;
    // The notation font for the process; it owns the files it writes.
    static FontInstaller installer;
    return installer.Install(fonts::ProgramFontResource, programFolder, false);
}

void CWinUI::SetPageScaling(DeviceContext*& dc, const PageScaling& scaling)
{
    // An empty visible area leaves the context's mapping as it was.
    if (!dc || scaling.visibleWidth <= 0 || scaling.visibleHeight <= 0)
        return;
    // The visible rectangle from originX, originY is stretched onto viewWidth by viewHeight pixels
    // from device (0, 0); text then draws on its baseline, moves the current position and leaves
    // the background transparent.
    dc->SetMapMode(gfx::MM_ANISOTROPIC);
    dc->SetWindowExt(scaling.visibleWidth, scaling.visibleHeight);
    dc->SetViewportExt(scaling.viewWidth, scaling.viewHeight);
    dc->SetWindowOrg(scaling.originX, scaling.originY);
    dc->SetViewportOrg(0, 0);
    dc->SetTextAlign(gfx::TA_BASELINE | gfx::TA_UPDATECP);
    dc->SetBkMode(gfx::TRANSPARENT);
}

void CWinUI::DrawCenteredLines(DeviceContext* dc, const char* line1, const char* line2, const char* line3,
                               const gfx::Rect& bounds)
{
    if (!dc)
        return;
    int saved = dc->SaveDC();
    dc->SetMapMode(gfx::MM_TEXT);
    dc->SetBkMode(gfx::TRANSPARENT);
    dc->SetTextAlign(gfx::TA_CENTER | gfx::TA_TOP);
    dc->SetTextColor(textColor_);
    gfx::LogFont description;
    description.height = -13;
    description.faceName = "DejaVu Sans";
    gfx::FontHandle font = gfx::CreateFontIndirect(description);
    dc->SelectFont(font);
    gfx::TextMetrics metrics;
    // A failed metrics query falls back to a 16-pixel line height.
    int32_t height = dc->GetTextMetrics(&metrics) ? metrics.height : 16;
    int32_t x = (bounds.left + bounds.right) / 2;
    int32_t y = bounds.top;
    for (const char* line : {line1, line2, line3}) {
        if (!line)
            continue;
        // Each present line first moves down five quarters of a line: height 16 gives (80 + 2) / 4
        // = 20, so the first line sits 20 below bounds.top; null lines take no room.
        y += (5 * height + 2) / 4;
        dc->TextOut(x, y, line);
    }
    // Restoring returns the mapping, modes, alignment, colour and font selection to what the
    // caller had.
    dc->RestoreDC(saved);
}

bool CWinUI::EnhancedDisplay()
{
    // 2 means the setting has not been read yet; the first call caches it as 1 or 0.
    if (enhancedState_ == 2) {
        enhancedState_ = common::ViewerSettings().EnhancedDisplay(true) ? 1 : 0;
    }
    return enhancedState_ == 1;
}

const DrawOps* CWinUI::BeginRender(DeviceContext* dc, DrawingMode mode, DrawBackEndState** state)
{
    if (!dc || !state)
        return nullptr;
    if (mode == kDrawScreenBySetting)
        mode = EnhancedDisplay() ? kDrawScreenGdiPlus : kDrawScreenGdi;
    render_ = std::make_unique<RenderState>();
    render_->dc = dc;
    // The anti-aliased back end needs paintSurface_, which is set only while DrawView runs the
    // core's paint; plain and printer modes, and any other drawing, use the plain back end on the
    // context.
    bool antiAliased = mode != kDrawScreenGdi && mode != kDrawPrinterGdi && paintSurface_ != nullptr;
    if (!antiAliased) {
        render_->gdi = std::make_unique<GdiDeviceState>(dc);
        *state = render_->gdi.get();
        return &GdiDrawOps;
    }
    // The anti-aliased back end draws on the same surface, through the
    // context's mapping turned into a matrix.
    render_->graphics = std::make_unique<gfx::Graphics>(*paintSurface_);
    gfx::Size window = dc->GetWindowExt(), viewport = dc->GetViewportExt();
    gfx::Point windowOrigin = dc->GetWindowOrg(), viewportOrigin = dc->GetViewportOrg();
    // The context's mapping becomes a matrix: scale is viewport extent over window extent, offset
    // is viewport origin less window origin times scale. A 14400-twip window on 960 pixels scales
    // by 1/15, and a window origin of 1440 shifts by -96; a zero window extent keeps scale 1.
    double scaleX = window.cx ? static_cast<double>(viewport.cx) / window.cx : 1.0;
    double scaleY = window.cy ? static_cast<double>(viewport.cy) / window.cy : 1.0;
    render_->graphics->SetPageTransform(gfx::Matrix{scaleX, 0, 0, scaleY, viewportOrigin.x - windowOrigin.x * scaleX,
                                                    viewportOrigin.y - windowOrigin.y * scaleY});
    render_->antiAliased = std::make_unique<GdiState>(render_->graphics.get());
    *state = render_->antiAliased.get();
    return &GdiPlusDrawOps;
}

void CWinUI::PrepareDevice(DrawDevice* device, uintptr_t* token, uint32_t background)
{
    (void)background;
    if (!device || !render_)
        return;
    if (render_->gdi) {
        DeviceContext* dc = render_->dc;
        // The plain path saves the context so EndRender can restore it to this level; the
        // anti-aliased path leaves savedLevel at 0, which then becomes the token.
        render_->savedLevel = dc->SaveDC();
        device->penEndCap = gfx::PS_ENDCAP_FLAT;
        device->penJoin = gfx::PS_JOIN_MITER;
        dc->SelectBrush(gfx::GetStockBrush(gfx::BLACK_BRUSH));
        dc->SelectPen(gfx::GetStockPen(gfx::BLACK_PEN));
        dc->SetTextAlign(gfx::TA_BASELINE | gfx::TA_UPDATECP);
        dc->SetBkMode(gfx::TRANSPARENT);
        dc->SetTextColor(gfx::kBlack);
    } else if (render_->antiAliased) {
        device->penEndCap = kPenEndCapFlat;
        device->penJoin = kPenJoinMiter;
        render_->antiAliased->SetColor(gfx::kOpaqueBlack);
    }
    // A null token pointer is allowed and simply gets nothing.
    if (token)
        *token = static_cast<uintptr_t>(render_->savedLevel);
}

void CWinUI::EndRender(DrawDevice* device, DrawBackEndState* state, uintptr_t token)
{
    (void)state;
    if (!render_)
        return;
    // Only the plain back end resets the device and restores the context to the token's level; in
    // both cases the render state is dropped.
    if (render_->gdi) {
        if (device)
            ResetDrawDevice(device);
        render_->dc->RestoreDC(static_cast<int>(token));
    }
    render_.reset();
}

CWinUI::ViewKey CWinUI::CurrentViewKey(wxSize size)
{
    // The key gathers every value that changes the picture: size and colours, and with a core the
    // page, zoom, scroll positions, page count, display, font state and layout validity. OnPaint
    // compares it to decide whether the kept view can be shown again.
    ViewKey key;
    key.width = size.x;
    key.height = size.y;
    key.text = textColor_;
    key.background = backgroundColor_;
    if (core_) {
        key.page = core_->View().Page();
        key.zoom = core_->View().Zoom();
        key.vertical = core_->View().Vertical().position;
        key.horizontal = core_->View().Horizontal().position;
        key.pages = core_->Reader().PageCount();
        key.display = static_cast<int>(core_->View().Display());
        key.fonts = static_cast<int>(core_->Fonts().State());
        key.layout = core_->View().LayoutValid();
    }
    return key;
}

std::unique_ptr<gfx::Surface> CWinUI::DrawView(wxSize size, bool* pageDrawn)
{
    *pageDrawn = false;
    auto surface = gfx::Surface::CreateImage(size.x, size.y);
    if (!surface)
        return nullptr;
    gfx::DeviceInfo info;
    info.width = size.x;
    info.height = size.y;
    std::unique_ptr<DeviceContext> dc = DeviceContext::ForSurface(*surface, info);
    if (!dc)
        return nullptr;
    gfx::Rect rect{0, 0, size.x, size.y};
    // A white background is not filled; any other colour fills the whole rectangle.
    if (backgroundColor_ != 0xFFFFFF)
        dc->FillRect(rect, gfx::CreateSolidBrush(backgroundColor_));
    if (core_) {
        // paintSurface_ points at this surface only during the core's Paint, which is what lets
        // BeginRender choose the anti-aliased back end.
        paintSurface_ = surface.get();
        *pageDrawn = core_->Paint(dc.get(), rect);
        paintSurface_ = nullptr;
    }
    // The context is released and the surface flushed before cairo reads from it.
    dc.reset();
    cairo_surface_flush(surface->Native());
    return surface;
}

void CWinUI::OnPaint(wxWindow& window)
{
    // A wxPaintDC must be made in every paint handler, even one that then draws nothing.
    wxPaintDC paint(&window);
    const wxSize client = window.GetClientSize();
    if (client.x <= 0 || client.y <= 0)
        return;
    wxGraphicsContext* graphics = paint.GetGraphicsContext();
    cairo_t* cr = graphics ? static_cast<cairo_t*>(graphics->GetNativeContext()) : nullptr;
    if (!cr)
        return;
    // Nothing changed since the view was drawn (the window was uncovered):
    // a copy within the display server.
    if (!(viewKept_ && shownView_.Held() && CurrentViewKey(client) == shownKey_)) {
        bool pageDrawn = false;
        std::unique_ptr<gfx::Surface> drawn = DrawView(client, &pageDrawn);
        if (!drawn)
            return;
        // Scrolling draws the view again and again: it reuses the pooled
        // image, the staging image and the server's room, given back once
        // it rests. Any other change gives them back at once (the control's
        // own layout resizes it while a document arrives).
        const bool continuing = std::exchange(continuousChange_, false);
        if (view_ && continuing)
            view_->spareMemoryTimer.StartOnce(kPaintMemoryIdleMs);
        // The view reaches the window through a pixmap of the display
        // server: drawn from our memory, the window's surface would keep
        // shared memory the size of the view for good.
        const bool onServer
            = shownView_.Reserve(cairo_get_target(cr), client.x, client.y) && shownView_.Fill(drawn->Native());
        // The view is kept only when the server copy worked and the core reports a drawn page, so
        // an unfinished page is drawn again on the next paint.
        viewKept_ = onServer && pageDrawn;
        shownKey_ = CurrentViewKey(client);
        // When the pixmap could not be reserved or filled, the drawn image is painted to the
        // window directly and the copy below is skipped.
        if (!onServer) {
            cairo_save(cr);
            cairo_set_source_surface(cr, drawn->Native(), 0, 0);
            cairo_paint(cr);
            cairo_restore(cr);
        }
        drawn.reset();
        if (!continuing)
            TrimSpareMemory();
        // The first-painted handler runs only once: exchange takes it out of the member, and
        // posting runs it after this paint has finished.
        if (pageDrawn && !pageShown_) {
            pageShown_ = true;
            if (firstPagePainted_)
                PostToWindow([handler = std::exchange(firstPagePainted_, nullptr)](CWinUI&) { handler(); });
        }
        if (!onServer)
            return;
    }
    cairo_save(cr);
    // The SOURCE operator replaces the window's pixels with the pixmap's instead of blending over
    // them.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, shownView_.Native(), 0, 0);
    cairo_rectangle(cr, 0, 0, client.x, client.y);
    cairo_fill(cr);
    cairo_restore(cr);
}

void CWinUI::TrimSpareMemory()
{
    shownView_.Trim();
    gfx::ImageMemory::Shared().Trim();
}

void CWinUI::OnRedraw()
{
    // Repaints without erasing, and only when both a core and a view exist.
    ViewChanged();
    if (core_ && view_)
        view_->Refresh(false);
}

// ---------------------------------------------------------------- scrolling

void CWinUI::SetScrollBar(int bar, const ScrollInfo& info)
{
    if (!view_)
        return;
    // Any bar other than kHorizontalBar is taken as the vertical one.
    int orientation = bar == kHorizontalBar ? wxHORIZONTAL : wxVERTICAL;
    // The toolkit bar runs from 0: minimum 0, maximum 999 and page 200 give range 1000 with the
    // thumb at position less minimum; a page as large as the range hides the bar. The minimum is
    // stored for OnScroll and ApplyScroll.
    int range = std::max(info.maximum - info.minimum + 1, 0);
    int page = std::max(info.page, 0);
    if (orientation == wxHORIZONTAL)
        view_->horizontalMinimum = info.minimum;
    else
        view_->verticalMinimum = info.minimum;
    if (page >= range)
        view_->SetScrollbar(orientation, 0, 0, 0);
    else
        view_->SetScrollbar(orientation, info.position - info.minimum, page, range);
}

void CWinUI::ClampScrollPosition(int32_t vertical, int32_t horizontal)
{
    if (!core_)
        return;
    // The vertical axis goes back to the top only when its position is past both the given value
    // and its maximum and the given value is not below its minimum; the horizontal one needs only
    // a position past its maximum and a given value not below its minimum.
    if (core_->View().Vertical().position > vertical && vertical >= core_->View().Vertical().minimum
        && core_->View().Vertical().position > core_->View().Vertical().maximum)
        OnVScroll(kScrollTop, 0);
    if (core_->View().Horizontal().position > core_->View().Horizontal().maximum
        && horizontal >= core_->View().Horizontal().minimum)
        OnHScroll(kScrollTop, 0);
}

namespace {

// Moves `axis` as the scroll-bar request `code` asks; whether it moved.
bool ScrollMoves(ScrollAxis& axis, int code, int position)
{
    const int32_t before = axis.position;
    int32_t value = position;
    axis.Scroll(code, value);
    // A move is reported only when Scroll changed the position, so a request at an end returns
    // false.
    return axis.position != before;
}

} // namespace

bool CWinUI::OnVScroll(int code, int position)
{
    // A scroll that does not move leaves the bar and the window alone and returns false, which
    // OnKeyDown reads as nothing left to scroll that way.
    if (!core_ || !ScrollMoves(core_->View().Vertical(), code, position))
        return false;
    ApplyScroll(true);
    return true;
}

bool CWinUI::OnHScroll(int code, int position)
{
    if (!core_ || !ScrollMoves(core_->View().Horizontal(), code, position))
        return false;
    ApplyScroll(false);
    return true;
}

void CWinUI::ApplyScroll(bool vertical)
{
    if (!view_ || !core_)
        return;
    const ScrollAxis& axis = vertical ? core_->View().Vertical() : core_->View().Horizontal();
    int minimum = vertical ? view_->verticalMinimum : view_->horizontalMinimum;
    // The thumb goes back onto the bar's 0-based scale by subtracting the stored minimum.
    view_->SetScrollPos(vertical ? wxVERTICAL : wxHORIZONTAL, axis.position - minimum);
    ViewChanged();
    // Marks a continuous change so OnPaint keeps the pooled memory and restarts the idle timer.
    continuousChange_ = true;
    view_->Refresh(false);
}

// ---------------------------------------------------------------- keys

bool CWinUI::OnKeyDown(int key, bool control)
{
    if (!core_)
        return false;
    auto turnTo = [&](int32_t page) { return core_->SetPage(page); };
    int32_t page = core_->View().Page();
    // Page Up/Down, Home and End turn the page with Control, or when there is
    // nothing left to scroll that way.
    auto turnPageFor = [&](int pageKey) -> bool {
        switch (pageKey) {
        case kKeyPageUp: return core_->PreviousPage();
        case kKeyPageDown:
            // Page Down scrolls the new page to its top only when the turn succeeded; End asks for
            // page INT_MAX.
            if (!turnTo(page + 1))
                return false;
            OnVScroll(kScrollTop, 0);
            return true;
        case kKeyHome: return turnTo(0);
        case kKeyEnd: return turnTo(INT_MAX);
        default: return false;
        }
    };
    // With Control the page keys only turn pages, and the arrow keys scroll a page at a time.
    if (control) {
        switch (key) {
        case kKeyPageUp:
        case kKeyPageDown:
        case kKeyHome:
        case kKeyEnd: return turnPageFor(key);
        case kKeyUp: return OnVScroll(kScrollPageUp, 0);
        case kKeyDown: return OnVScroll(kScrollPageDown, 0);
        case kKeyLeft: return OnHScroll(kScrollPageUp, 0);
        case kKeyRight: return OnHScroll(kScrollPageDown, 0);
        default: break;
        }
    } else {
        bool moved = false;
        bool navigation = true;
        switch (key) {
        case kKeyUp: moved = OnVScroll(kScrollLineUp, 0); break;
        case kKeyDown: moved = OnVScroll(kScrollLineDown, 0); break;
        case kKeyPageUp: moved = OnVScroll(kScrollPageUp, 0); break;
        case kKeyPageDown: moved = OnVScroll(kScrollPageDown, 0); break;
        case kKeyLeft: moved = OnHScroll(kScrollLineUp, 0); break;
        case kKeyRight: moved = OnHScroll(kScrollLineDown, 0); break;
        case kKeyHome:
            // Home tries the horizontal axis first and moves the vertical one only when that did
            // not move; End does the same toward the bottom.
            moved = OnHScroll(kScrollTop, 0) || OnVScroll(kScrollTop, 0);
            break;
        case kKeyEnd:
            moved = OnHScroll(kScrollBottom, 0) || OnVScroll(kScrollBottom, 0);
            break;
        default: navigation = false; break;
        }
        // A navigation key that moved nothing falls back to a page turn; the arrow keys reach the
        // default case there and return false.
        if (navigation)
            return moved || turnPageFor(key);
    }
    // '1' goes to page index 0 and '9' to index 8; '0' asks for INT_MAX.
    if (key >= '1' && key <= '9')
        return turnTo(key - '1');
    if (key == '0')
        return turnTo(INT_MAX);
    // These commands run, but the method still returns false, so the view window skips the key
    // event on.
    switch (key) {
    case ' ':
    case 'L': OnCommand(kCommandPlay, false); break;
    case 'A': OnCommand(kCommandAddToCart, false); break;
    case 'F': OnCommand(kCommandFullSize, false); break;
    case 'I': OnCommand(kCommandFitInWindow, false); break;
    case 'W': OnCommand(kCommandFitWidth, false); break;
    case 'S': OnCommand(kCommandSave, false); break;
    case 'P': PrintDocument(); break;
    default: break;
    }
    return false;
}

// ---------------------------------------------------------------- toolbar

void CWinUI::CheckZoomButton(int32_t mode)
{
    if (toolbar_)
        toolbar_->CheckZoom(mode);
}

void CWinUI::ShowPageNumber(int32_t index)
{
    if (toolbar_)
        toolbar_->ShowPage(index);
}

void CWinUI::ShowProgress(int32_t percent)
{
    // Progress needs both the toolbar and the control window.
    if (!toolbar_ || !control_)
        return;
    // The first call hides the toolbar and puts a 0-to-100 gauge in its place, the control's width
    // and the bar's height; later calls only set the value.
    if (!progress_) {
        toolbar_->Hide();
        progress_ = new wxGauge(control_, wxID_ANY, 100, wxPoint(0, 0),
                                wxSize(control_->GetClientSize().x, toolbarHeight_), wxGA_HORIZONTAL);
    }
    // Values are clamped, so 130 shows as 100 and -5 as 0.
    progress_->SetValue(std::clamp(percent, 0, 100));
}

void CWinUI::EndProgress()
{
    if (progress_) {
        progress_->Destroy();
        progress_ = nullptr;
    }
    if (toolbar_)
        toolbar_->Show();
}

void CWinUI::ShowToolbar(bool purchase, bool print, bool play, bool save, int32_t pageCount)
{
    // The flags are kept so that CreateControl can apply them to a toolbar made later.
    toolbarFlags_ = {purchase, print, play, save, pageCount};
    if (toolbar_)
        toolbar_->ShowButtons(purchase, print, play, save, pageCount);
}

void CWinUI::OnViewFocus(bool focus)
{
    viewFocus_ = focus;
    // AskYesNo sets noFocusRepaint_, so the first focus change after its dialog records the focus
    // but leaves the toolbar colour alone.
    if (noFocusRepaint_) {
        noFocusRepaint_ = false;
        return;
    }
    // The toolbar repaints only when its active state actually changes.
    if (toolbar_ && toolbar_->Active() != focus)
        toolbar_->SetActive(focus);
}

bool CWinUI::IsCursorInView()
{
    if (!control_)
        return false;
    wxPoint mouse = control_->ScreenToClient(wxGetMousePosition());
    return wxRect(control_->GetClientSize()).Contains(mouse);
}

std::string CWinUI::GetDefaultUserName()
{
    std::string name = wxGetUserId().ToStdString();
    // The user name is cut to at most 255 characters.
    return name.substr(0, 255);
}

// ---------------------------------------------------------------- button timers

void CWinUI::StartTimer(int id, int milliseconds)
{
    // Any id other than kPurchaseTimerId picks the play timer; without a view nothing starts or
    // stops.
    if (view_)
        (id == kPurchaseTimerId ? view_->purchaseTimer : view_->playTimer).StartOnce(milliseconds);
}

void CWinUI::KillTimer(int id)
{
    if (view_)
        (id == kPurchaseTimerId ? view_->purchaseTimer : view_->playTimer).Stop();
}

void CWinUI::RepaintToolbar()
{
    if (toolbar_)
        toolbar_->Refresh();
}

void CWinUI::OnButtonDrawnPressed(int command)
{
    if (command == kCommandAddToCart)
        purchaseTimer_.OnDrawnSelected();
    else if (command == kCommandPlay)
        playTimer_.OnDrawnSelected();
}

void CWinUI::StopButtonTimers()
{
    purchaseTimer_.Stop();
    playTimer_.Stop();
}

void CWinUI::OnPlay()
{
    // The play timer is told only when the core's Play succeeds.
    if (core_ && core_->Play())
        playTimer_.OnTimer(true);
}

// ---------------------------------------------------------------- commands and menu

void CWinUI::OnCommand(int command, bool fromButton)
{
    if (!core_)
        return;
    switch (command) {
    case kCommandTurnPage:
        // The new page is scrolled to its top only when the turn succeeded.
        if (core_->SetPage(core_->View().Page() + 1))
            OnVScroll(kScrollTop, 0);
        break;
    case kCommandTurnBack: core_->PreviousPage(); break;
    case kCommandPrint:
        // printClicked_ records a toolbar press; keys and the menu leave it as it was.
        if (fromButton)
            printClicked_ = true;
        PrintDocument();
        break;
    case kCommandSave: core_->Save(); break;
    case kCommandFullSize:
    case kCommandFitInWindow:
    case kCommandFitWidth: core_->SetZoom(ZoomOfCommand(command)); break;
    case kCommandAddToCart:
        // Purchase and Play pass through their ButtonTimer's TakePress, which decides whether this
        // press acts.
        if (purchaseTimer_.TakePress(fromButton))
            core_->AddToCart();
        break;
    case kCommandPlay:
        if (playTimer_.TakePress(fromButton))
            OnPlay();
        break;
    case kCommandEnhancedGraphics: {
        // Flips the cached state, saves it to the settings and erases the view so it is drawn
        // again with the other back end.
        bool on = !EnhancedDisplay();
        enhancedState_ = on ? 1 : 0;
        common::ViewerSettings().SetEnhancedDisplay(on);
        InvalidateView();
        break;
    }
    default: break;
    }
}

namespace {

// Toolkit ids stay below 32768: menu items carry the command less this.
constexpr int kMenuIdShift = 20000;

// The context menu's items in their order; 0 is a separator.
constexpr int kContextMenuLayout[] = {kCommandTurnPage, kCommandTurnBack, 0, kCommandFullSize, kCommandFitInWindow,
                                      kCommandFitWidth, kCommandEnhancedGraphics, 0, kCommandSave, kCommandPrint,
                                      kCommandPlay, 0, kCommandAddToCart};

// The command of a chosen menu item; 0 when nothing was chosen.
int MenuCommandOf(int itemId) { return itemId == wxID_NONE ? 0 : itemId + kMenuIdShift; }

} // namespace

const char* CommandMenuText(int command)
{
    // The letter after & is the mnemonic and the text after the tab the shortcut shown; ButtonTip
    // strips both for tooltips. Unknown commands give an empty string.
    switch (command) {
    case kCommandTurnPage: return "&Turn Page\tPgDn";
    case kCommandTurnBack: return "Turn &Back\tPgUp";
    case kCommandFullSize: return "&Full Size\tF";
    case kCommandFitInWindow: return "Fit &In Window\tI";
    case kCommandFitWidth: return "Fit &Width\tW";
    case kCommandEnhancedGraphics: return "&Enhanced Graphics";
    case kCommandSave: return "&Save\tCtrl+S";
    case kCommandPrint: return "&Print\tP";
    case kCommandPlay: return "P&lay\tL";
    case kCommandAddToCart: return "&Add to Cart\tA";
    default: return "";
    }
}

bool CWinUI::ShowContextMenu(int x, int y)
{
    // Without a core, a view or menu state no menu opens, and true reports that nothing was
    // chosen.
    if (!core_ || !view_)
        return true;
    MenuFacts facts;
    if (!core_->GetMenuState(facts.multiPage, facts.canGoBack, facts.canGoForward, facts.zoom, facts.canPurchase,
                             facts.canPlay, facts.canSave))
        return true;
    // The anti-aliased back end is always built in.
    facts.enhancedAvailable = true;
    facts.enhancedOn = EnhancedDisplay();
    const ContextMenuState state = DecideContextMenu(facts);
    wxMenu menu;
    // One page: the page items and the separator below them go.
    bool skipSeparator = !state.turnPage.present && !state.turnBack.present;
    for (int command : kContextMenuLayout) {
        if (command == 0) {
            if (!skipSeparator)
                menu.AppendSeparator();
            // Any separator after the first is always added, so only the one below the page items
            // can be left out.
            skipSeparator = false;
            continue;
        }
        const MenuItemState* item = state.Item(command);
        // Items the decision does not list, or marks absent, are left out of the menu.
        if (!item || !item->present)
            continue;
        // The zoom commands and Enhanced Graphics become check items carrying their checked state.
        const bool checkable = ZoomOfCommand(command) >= 0 || command == kCommandEnhancedGraphics;
        wxMenuItem* entry = checkable ? menu.AppendCheckItem(command - kMenuIdShift, CommandMenuText(command))
                                      : menu.Append(command - kMenuIdShift, CommandMenuText(command));
        entry->Enable(item->enabled);
        if (checkable)
            entry->Check(item->checked);
    }
    // The menu opens a quarter of a menu-item height below and right of the point: a height of 20
    // shifts it by 5.
    int quarter = std::max(wxSystemSettings::GetMetric(wxSYS_MENU_Y, view_), 0) / 4;
    const int chosen = MenuCommandOf(dialogs_->ChooseFromMenu(view_, menu, wxPoint(x + quarter, y + quarter)));
    // True reports that nothing was chosen; after running the chosen command the result is false.
    if (chosen == 0)
        return true;
    OnCommand(chosen, false);
    return false;
}

// ---------------------------------------------------------------- messages

int CWinUI::ShowMessage(const char* caption, unsigned id, const char* extra)
{
    std::string text = GetString(id);
    // An empty resource string shows nothing and returns 0.
    if (text.empty())
        return 0;
    // The text is capped at 511 characters and extra only fills up to that total: a 500-character
    // resource text leaves room for 11.
    text = text.substr(0, 511);
    if (extra)
        text += std::string(extra).substr(0, 511 - std::min<size_t>(text.size(), 511));
    return common::ShowMessage(text, caption ? caption : "", common::kMbOk | common::kMbIconWarning, view_);
}

bool CWinUI::AskYesNo(unsigned id, const char* caption, const char* text)
{
    // Explicit text wins over the resource, which is capped at 255 characters; an empty question
    // answers yes without asking.
    std::string question = text ? std::string(text) : GetString(id).substr(0, 255);
    if (question.empty())
        return true;
    // Set before the dialog opens, so the next focus change does not repaint the toolbar.
    noFocusRepaint_ = true;
    int answer = common::ShowMessage(question, caption ? caption : "", common::kMbYesNo | common::kMbIconQuestion,
                                     view_);
    return answer == common::kIdYes;
}

int CWinUI::ShowFileMessage(int code, const char* path, unsigned id, unsigned style)
{
    // A null path shows nothing and returns 0.
    if (!path)
        return 0;
    // A nonzero code is turned into the system's error text; 0 gives "?".
    std::string system = code != 0 ? std::string(std::strerror(code)) : std::string("?");
    std::string text = GetString(id).substr(0, 89);
    // The resource text, capped at 89 characters, leads when present; otherwise the message is
    // just the path and the system text.
    std::string message = text.empty() ? std::string(path) + "\n" + system : text + "\n" + path + "\n" + system;
    std::string caption = core_ ? core_->MessageCaption() : std::string();
    return common::ShowMessage(message, caption, style, view_);
}

int CWinUI::ShowFileError(int code, const char* path, unsigned id)
{
    return ShowFileMessage(code, path, id, common::kMbOk | common::kMbIconWarning);
}

bool CWinUI::AskSaveElsewhere(int code, const char* path)
{
    // A Yes answer means the file should be saved somewhere else.
    return ShowFileMessage(code, path, platform::kIdsSaveElsewhere, common::kMbYesNo | common::kMbIconQuestion) ==
           common::kIdYes;
}

bool CWinUI::PageIsGuitar()
{
    return core_ && core_->IsGuitarDocument();
}

bool CWinUI::IsProtectedMode()
{
    // No browser here keeps the control in a low-rights mode: the ordinary
    // save dialog and files serve.
    return false;
}

} // namespace viewer
