// The score view: painting, zoom, navigation, selection and the pointer.
#include "app/ui/pellum_view.h"

#include "app/commands/frame_ids.h"
#include "app/hint_text.h"
#include "app/options/options_model.h"
#include "app/page_renderer.h"
#include "app/status_texts.h"
#include "app/ui/frame_dialogs.h"
#include "app/ui/frame_help.h"
#include "app/ui/goto_dialogs.h"
#include "app/ui/main_frame.h"
#include "app/ui/no_music_screen.h"
#include "app/ui/page_number_edit.h"
#include "app/ui/splash_window.h"
#include "common/prompt.h"
#include "platform/gfx/image_memory.h"
#include "platform/resources.h"
#include "playback/prepared_page.h"

#include <wx/clipbrd.h>
#include <wx/dcclient.h>
#include <wx/graphics.h>
#include <wx/settings.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

using playback::PerformanceView;
using playback::PreparedPage;
using playback::kPageMaskKind;
using score::PageRect;

using score::CurrentScoreContext;
using score::HitCommandId;
using score::HitRecord;
using score::HitTestScore;
using score::MtdFile;
using score::PositionPage;
using score::ScoreContext;
using score::kActionCommand;
using score::kActionNone;
using score::kActionOpenSection;
using score::kActionPieceInformation;
using score::kActionPlayChord;
using score::kActionPlayNote;
using score::kActionSelectElement;
using score::kActionSelectRange;
using score::kActionSetPlayer;
using score::kActionShowTuning;
using score::kHitClick;
using score::kHitDoubleClick;

namespace app {

namespace gfx = platform::gfx;

namespace {

// Selection rectangles reach this far above and below the notes.
constexpr int kBandBorder = 8;

struct Rgb {
    double red, green, blue;
};
constexpr Rgb kTint{232 / 255.0, 232 / 255.0, 224 / 255.0};
constexpr Rgb kBoxBrush{64 / 255.0, 96 / 255.0, 64 / 255.0};
constexpr Rgb kMarkerBrush{64 / 255.0, 64 / 255.0, 64 / 255.0};

std::string Resource(unsigned id)
{
    const char* text = platform::ResourceString(id);
    return text ? text : "";
}

// A Windows colour value (red in the low byte) as Cairo's fractions.
Rgb ColorRefRgb(uint32_t value)
{
    return {(value & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, ((value >> 16) & 0xFF) / 255.0};
}

void FillClip(cairo_t* cr, Rgb color)
{
    cairo_set_source_rgb(cr, color.red, color.green, color.blue);
    cairo_paint(cr);
}

void FillRect(cairo_t* cr, const wxRect& rect, Rgb color)
{
    cairo_set_source_rgb(cr, color.red, color.green, color.blue);
    cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
    cairo_fill(cr);
}

// A drag rectangle: an 8-pixel frame in a half-tone of the brush.
void DrawBandFrame(cairo_t* cr, const wxRect& rect, Rgb color)
{
    cairo_save(cr);
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, 0.6);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
    const int inset = std::min({kBandBorder, rect.width / 2, rect.height / 2});
    cairo_rectangle(cr, rect.x + inset, rect.y + inset, rect.width - 2 * inset, rect.height - 2 * inset);
    cairo_fill(cr);
    cairo_restore(cr);
}

} // namespace

CPellumView::CPellumView(wxWindow* parent, CMainFrame& frame, CPellumDoc& document, AppOptions& options,
                         DrawBackEndChoice& backEnds)
    : wxScrolledCanvas(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL | wxWANTS_CHARS),
      frame_(frame), document_(document), options_(options), backEnds_(backEnds),
      hover_(document.Host().PieceStrings())
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetScrollRate(1, 1);
    // Scrolling is ours: the whole view is repainted from the page image.
    EnableScrolling(false, false);
    pageNumbering_ = options_.pageNoOption != 0;
    geometry_.SetScreenDpi(kDefaultScreenDpi);
    geometry_.SetScrollBarWidth(wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this));
    Bind(wxEVT_PAINT, &CPellumView::OnPaint, this);
    // The screen without music shows its picture once the splash is gone.
    parent->Bind(kStartupRequestEvent, [self = wxWeakRef<wxWindow>(this)](wxCommandEvent& event) {
        if (self)
            self->Refresh(false);
        event.Skip();
    });
    Bind(wxEVT_SIZE, &CPellumView::OnSize, this);
    spareMemoryTimer_.SetOwner(this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { TrimSpareMemory(); }, spareMemoryTimer_.GetId());
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        if (!event.IsShown())
            TrimSpareMemory();
        event.Skip();
    });
    Bind(wxEVT_MOUSEWHEEL, &CPellumView::OnMouseWheel, this);
    Bind(wxEVT_LEFT_DOWN, &CPellumView::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CPellumView::OnLeftUp, this);
    Bind(wxEVT_LEFT_DCLICK, &CPellumView::OnLeftDoubleClick, this);
    Bind(wxEVT_MOTION, &CPellumView::OnMotion, this);
    Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& event) {
        ClearHover();
        event.Skip();
    });
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CPellumView::OnCaptureLost, this);
    for (const auto& type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP,
                             wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN,
                             wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
        Bind(type, &CPellumView::OnScroll, this);
}

CPellumView::~CPellumView()
{
    CloseGoToDialogs();
}

void CPellumView::ResetViewState()
{
    // The reset sets its own zoom: playback has nothing to return to.
    EndPlayback(true);
    currentPage_ = 0;
    geometry_.Reset();
    zoomCommand_ = kCmdZoomFirst;
    tracking_ = false;
    boxState_ = BandState::kNone;
    boxFlag_ = BandMark::kNone;
    lastPoint_ = {};
    lastPagePoint_ = {};
    pageImage_.reset();
    ForgetShownPage();
    selectionRects_.clear();
    hasSelectionRegion_ = hasSelectionRects_ = false;
    markedBox_ = {};
    lastSelectedBox_ = {};
    hitTested_ = false;
    selectionCommand_ = 0;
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
    const int fitMode = geometry_.FitMode();
    geometry_.SetFitModeField(kFitNone);
    ApplyGeometry();
    lyricSheet_ = document_.InfoText("Ifor").rfind("Lyric Sheet", 0) == 0;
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
    geometry_.SetScrollBarsShown(HasScrollbar(wxHORIZONTAL) && geometry_.MaxScrollX() > 0,
                                 HasScrollbar(wxVERTICAL) && geometry_.MaxScrollY() > 0);
}

void CPellumView::MeasureClientArea()
{
    SyncScrollPosition();
    int width = 0, height = 0;
    GetClientSize(&width, &height);
    geometry_.SetClientSize(width, height);
    // The bars the window shows now, which the toolkit may add or remove
    // later than the scroll range changes: what the client area lacks.
    const wxSize outer = GetSize();
    const int bar = std::max(wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this), 2);
    geometry_.SetScrollBarsShown(outer.y - height >= bar / 2, outer.x - width >= bar / 2);
}

void CPellumView::SyncScrollPosition()
{
    int x = 0, y = 0;
    GetViewStart(&x, &y);
    geometry_.ScrollTo(x, y);
}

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
    event.Skip();
    CallAfter([this] {
        SyncScrollPosition();
        Refresh(false);
    });
}

void CPellumView::OnMouseWheel(wxMouseEvent& event)
{
    const int lines = event.GetWheelRotation() / std::max(event.GetWheelDelta(), 1) * event.GetLinesPerAction();
    const int step = geometry_.LineStepY() * 3;
    if (event.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL)
        ScrollView(lines * step, 0);
    else
        ScrollView(0, -lines * step);
}

void CPellumView::OnSize(wxSizeEvent& event)
{
    event.Skip();
    if (inSizeHandler_)
        return;
    inSizeHandler_ = true;
    int width = 0, height = 0;
    GetClientSize(&width, &height);
    geometry_.SetClientSize(width, height);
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
    request.pageIndex = pageIndex < 0 ? currentPage_ : pageIndex;
    request.rect = rect;
    request.pixelsPerTwip = geometry_.PixelsPerTwip();
    request.lineFree = lineFree;
    request.backEnd = backEnds_.Choose(kBackEndFollowOption);
    return app::RenderPageImage(document_.File(), request);
}

void CPellumView::RebuildPageImage()
{
    pageImage_.reset();
    ForgetShownPage();
    if (!document_.HasPages() || geometry_.Factor() < kLargestCachedFactor)
        return;
    wxBusyCursor busy;
    pageImage_ = RenderPageImage(currentPage_, {}, false);
}

void CPellumView::DrawPage(cairo_t* cr, const wxRect& clip)
{
    const DevicePoint scroll = geometry_.ScrollPosition();
    cairo_surface_t* page = nullptr;
    wxRect image(-scroll.x, -scroll.y, 0, 0);
    if (shownPage_.Held()) {
        page = shownPage_.Native();
        image.SetSize(wxSize(shownPage_.Width(), shownPage_.Height()));
    } else if (pageImage_) {
        page = pageImage_->Native();
        image.SetSize(wxSize(static_cast<int>(pageImage_->Width()), static_cast<int>(pageImage_->Height())));
    }
    if (page) {
        // The page is opaque: what it covers is copied, not blended, and
        // only what lies beside it is filled.
        const wxRect covered = clip.Intersect(image);
        if (covered != clip)
            FillRect(cr, clip, {1, 1, 1});
        if (!covered.IsEmpty()) {
            cairo_save(cr);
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
                const DevicePoint at = geometry_.PageToDevice({visible.left, visible.top});
                cairo_set_source_surface(cr, part->Native(), at.x, at.y);
                cairo_rectangle(cr, clip.x, clip.y, clip.width, clip.height);
                cairo_fill(cr);
            }
        }
    }
    // Everything outside the selected passage is slightly darkened.
    if (hasSelectionRegion_) {
        cairo_rectangle_int_t whole{clip.x, clip.y, clip.width, clip.height};
        cairo_region_t* outside = cairo_region_create_rectangle(&whole);
        for (const PageRect& rect : selectionRects_) {
            const DevicePoint a = geometry_.PageToDevice({rect.left, rect.top});
            const DevicePoint b = geometry_.PageToDevice({rect.right, rect.bottom});
            cairo_rectangle_int_t selected{a.x, a.y, b.x - a.x, b.y - a.y};
            cairo_region_subtract_rectangle(outside, &selected);
        }
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_MULTIPLY);
        cairo_set_source_rgb(cr, kTint.red, kTint.green, kTint.blue);
        for (int i = 0; i < cairo_region_num_rectangles(outside); ++i) {
            cairo_rectangle_int_t rect;
            cairo_region_get_rectangle(outside, i, &rect);
            cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
        }
        cairo_fill(cr);
        cairo_restore(cr);
        cairo_region_destroy(outside);
    }
    if (playing_)
        DrawLitNotes(cr);
    if (tracking_ || boxState_ == BandState::kDrawn) {
        DrawBandFrame(cr, BandDeviceRect(), kBoxBrush);
    } else if (boxState_ == BandState::kMarked && boxPage_ == currentPage_ && !markedBox_.IsEmpty()) {
        const DevicePoint a = geometry_.PageToDevice({markedBox_.left, markedBox_.top});
        const DevicePoint b = geometry_.PageToDevice({markedBox_.right, markedBox_.bottom});
        DrawBandFrame(cr, wxRect(wxPoint(a.x, a.y), wxPoint(b.x - 1, b.y - 1)),
                      boxFlag_ == BandMark::kSelection ? kBoxBrush : kMarkerBrush);
    }
}

void CPellumView::KeepPageOnServer(cairo_surface_t* like)
{
    if (!shownPage_.Reserve(like, static_cast<int>(pageImage_->Width()), static_cast<int>(pageImage_->Height())) ||
        !shownPage_.Fill(pageImage_->Native()))
        return;
    pageImage_.reset();
    // A page after a rest gives its memory back at once, as the first page
    // does: only quick turns and zooms keep it for the next.
    const auto now = std::chrono::steady_clock::now();
    const bool quickTurn = now - lastPageKept_ < std::chrono::milliseconds(kSpareMemoryIdleMs);
    lastPageKept_ = now;
    TrimSpareMemoryLater();
    if (!quickTurn)
        TrimSpareMemory();
}

void CPellumView::ForgetShownPage()
{
    shownPage_.Drop();
    TrimSpareMemoryLater();
}

void CPellumView::TrimSpareMemoryLater()
{
    spareMemoryTimer_.StartOnce(kSpareMemoryIdleMs);
}

void CPellumView::TrimSpareMemory()
{
    shownPage_.Trim();
    // The page worker reuses its pixels while playing.
    if (!playing_)
        gfx::ImageMemory::Shared().Trim();
}

void CPellumView::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    SyncScrollPosition();
    wxGraphicsContext* graphics = dc.GetGraphicsContext();
    cairo_t* cr = graphics ? static_cast<cairo_t*>(graphics->GetNativeContext()) : nullptr;
    if (!cr)
        return;
    wxRect clip = GetUpdateRegion().GetBox();
    if (clip.IsEmpty())
        clip = wxRect(GetClientSize());
    cairo_save(cr);
    cairo_rectangle(cr, clip.x, clip.y, clip.width, clip.height);
    cairo_clip(cr);
    if (!document_.HasPages()) {
        const CSplashWnd* splash = CSplashWnd::Current();
        DrawNoMusicScreen(cr, clip, GetClientSize(), Resource(platform::kIdsNoMusic), !(splash && splash->IsShown()));
    } else {
        // The page reaches the window as a copy inside the display server,
        // moved there before its first paint: drawn from our memory, it
        // would leave the window's surface holding shared memory the size
        // of the window for good. Not while playing: pages turn fast then,
        // and the page worker reuses their memory.
        if (pageImage_ && !playing_ && !shownPage_.Held())
            KeepPageOnServer(cairo_get_target(cr));
        DrawPage(cr, clip);
    }
    cairo_restore(cr);
    if (document_.HasPages() && !paintedPage_) {
        paintedPage_ = true;
        if (firstPaint_)
            CallAfter([this] { firstPaint_(); });
    }
}

// ---- zoom and pages -------------------------------------------------------

void CPellumView::SetZoom(PagePoint point, double ratio)
{
    if (IsPlaying())
        return;
    SyncScrollPosition();
    if (boxState_ == BandState::kMarked)
        trackedRect_ = {};
    const bool changed = geometry_.SetZoom(point, ratio);
    ApplyGeometry();
    if (changed)
        RebuildPageImage();
    Refresh(false);
}

void CPellumView::ZoomToRect(PageRect rect)
{
    if (PerformanceActive())
        return;
    MeasureClientArea();
    const bool changed = geometry_.ZoomToRect(rect);
    ApplyGeometry();
    zoomCommand_ = 0;
    if (changed)
        RebuildPageImage();
    Refresh(false);
}

void CPellumView::SetFitMode(int mode)
{
    // The performance's pages and scrolls are made for the playing zoom.
    if (PerformanceActive())
        return;
    MeasureClientArea();
    const double before = geometry_.Factor();
    geometry_.SetFitMode(mode);
    zoomCommand_ = 0;
    ApplyGeometry();
    if (geometry_.Factor() != before)
        RebuildPageImage();
    Refresh(false);
}

void CPellumView::ToggleFitMode(int mode)
{
    if (playZoom_.RequestFitToggle(mode)) {
        options_.lastViewMode = playZoom_.Target(geometry_.Factor()).fitMode;
        return;
    }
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
    if (playZoom_.RequestZoomLevel(command)) {
        if (command == kCmdZoomFirst)
            options_.lastViewMode = 0;
        return;
    }
    zoomCommand_ = command;
    if (command == kCmdZoomFirst)
        options_.lastViewMode = 0;
    const double ratio = ZoomLevelRatio(command);
    if (std::abs(geometry_.Factor() - ratio * kFullSizeFactor) < 1e-9)
        return;
    SyncScrollPosition();
    SetZoom(geometry_.GetPagePointOfScroll(), ratio);
}

void CPellumView::GoToPage(int index)
{
    if (PerformanceActive())
        return;
    index = ClampPage(index, document_.PageCount());
    if (CPageNumberEdit* box = frame_.PageBox())
        box->SetPageNumber(index + 1);
    if (index == currentPage_)
        return;
    EraseBox();
    currentPage_ = index;
    NotifyPageDialog(pageDialog_, index);
    RebuildPageImage();
    geometry_.ScrollTo(0, 0);
    ApplyGeometry();
    RefreshSelectionRegion();
    Refresh(false);
}

void CPellumView::OnPageKey(int command)
{
    SyncScrollPosition();
    const bool shift = wxGetKeyState(WXK_SHIFT);
    const app::PageKey key = command == kCmdEndKey      ? app::PageKey::kEnd
                             : command == kCmdHomeKey   ? app::PageKey::kHome
                             : command == kCmdPageUpKey ? app::PageKey::kPageUp
                                                        : app::PageKey::kPageDown;
    const PageKeyResult result = ApplyPageKey(key, options_.pgKeyOption, shift, geometry_, currentPage_,
                                              document_.PageCount());
    if (result.page != currentPage_) {
        GoToPage(result.page);
        if (result.scrollToBottom)
            geometry_.ScrollTo(0, geometry_.MaxScrollY());
    }
    ApplyGeometry();
    Refresh(false);
}

// ---- selections -----------------------------------------------------------

bool CPellumView::RefreshSelectionRegion()
{
    selectionRects_.clear();
    hasSelectionRegion_ = hasSelectionRects_ = false;
    Refresh(false);
    auto rectangles = document_.SelectionRectangles(currentPage_, &hasSelectionRects_);
    if (!rectangles)
        return false;
    selectionRects_ = std::move(*rectangles);
    hasSelectionRegion_ = true;
    return hasSelectionRects_;
}

void CPellumView::ClearSelection()
{
    if (document_.SelectWholeScore()) {
        lastSelectedBox_ = {};
        selectionCommand_ = 0;
        RefreshSelectionRegion();
        if (frame_.GetPlayState() == kShowPaused)
            frame_.SetPlayState(kShowStopped);
    }
    // While playing the rule looks at the zoom playback ends at.
    const ViewZoom user = playZoom_.Active() ? playZoom_.Target(geometry_.Factor())
                                             : ViewZoom{geometry_.Factor(), geometry_.FitMode(), zoomCommand_};
    if (user.fitMode == kFitNone && user.factor < kFullSizeFactor)
        ZoomLevel(kCmdZoomFirst);
}

void CPellumView::BoxToSelection()
{
    if (document_.SelectBox(currentPage_, markedBox_.left, markedBox_.top, markedBox_.right, markedBox_.bottom, true)) {
        lastSelectedBox_ = markedBox_;
        selectionCommand_ = 0;
        RefreshSelectionRegion();
    }
}

void CPellumView::ShowSelection(int id)
{
    if (id == selectionCommand_) {
        ClearSelection();
        return;
    }
    selectionCommand_ = id;
    lastSelectedBox_ = {};
    document_.SelectSection(id);
    if (!RefreshSelectionRegion()) {
        if (const ScoreContext* context = CurrentScoreContext()) {
            const int page = PositionPage(context->start);
            if (page >= 0)
                GoToPage(page);
        }
    }
    if (hasSelectionRects_) {
        PageRect bounds = selectionRects_.front();
        for (const PageRect& rect : selectionRects_) {
            bounds.left = std::min(bounds.left, rect.left);
            bounds.top = std::min(bounds.top, rect.top);
            bounds.right = std::max(bounds.right, rect.right);
            bounds.bottom = std::max(bounds.bottom, rect.bottom);
        }
        const PagePoint origin = geometry_.GetPagePointOfScroll();
        const PagePoint size = geometry_.ClientSizeInPage();
        const bool inside = bounds.left >= origin.x && bounds.top >= origin.y && bounds.right <= origin.x + size.x &&
                            bounds.bottom <= origin.y + size.y;
        if (!inside)
            SetZoom({bounds.left, bounds.top}, 0);
    }
}

void CPellumView::CopyToClipboard()
{
    auto image = RenderPageImage(currentPage_, boxState_ == BandState::kMarked ? markedBox_ : PageRect{}, false);
    bool copied = false;
    if (image && wxTheClipboard->Open()) {
        wxBusyCursor busy;
        const int width = static_cast<int>(image->Width()), height = static_cast<int>(image->Height());
        wxImage picture(width, height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const gfx::Argb pixel = image->Pixel(x, y);
                picture.SetRGB(x, y, (pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
            }
        }
        wxTheClipboard->Clear();
        copied = wxTheClipboard->SetData(new wxBitmapDataObject(wxBitmap(picture)));
        wxTheClipboard->Close();
    }
    if (copied)
        frame_.SetMessageText(wxString::FromUTF8(Resource(platform::kIdsSelectionCopied)));
    else
        common::ShowMessage(Resource(platform::kIdsCopyFailed), Resource(platform::kIdsAppTitle),
                            common::kMbOk | common::kMbIconWarning, &frame_);
}

// ---- the pointer ----------------------------------------------------------

wxRect CPellumView::BandDeviceRect() const
{
    // The band was drawn at another scroll position when the view scrolled since.
    const DevicePoint scroll = geometry_.ScrollPosition();
    wxRect rect = trackedRect_;
    rect.Offset(trackedScroll_.x - scroll.x, trackedScroll_.y - scroll.y);
    return rect;
}

void CPellumView::EraseBox()
{
    if (boxState_ != BandState::kNone || boxFlag_ != BandMark::kNone)
        Refresh(false);
}

void CPellumView::OnLeftDown(wxMouseEvent& event)
{
    SetFocus();
    // A click on the music closes the help popup, as its text says, and
    // does nothing else (on its mark it would open it again).
    helpPopupClosed_ = frame_.Help().CloseHelpPopup();
    if (helpPopupClosed_)
        return;
    SyncScrollPosition();
    if (boxState_ != BandState::kNone || boxFlag_ != BandMark::kNone) {
        EraseBox();
        boxFlag_ = BandMark::kNone;
    }
    const wxPoint point = event.GetPosition();
    if (!IsPlaying()) {
        boxState_ = BandState::kPressed;
        anchor_ = point;
        trackedScroll_ = geometry_.ScrollPosition();
        if (!HasCapture())
            CaptureMouse();
    }
    hitTested_ = false;
    if (!event.ShiftDown() && !event.ControlDown() && document_.Model()) {
        const PagePoint at = geometry_.DeviceToPage({point.x, point.y});
        HitRecord* hit = HitTestScore(kHitClick, 0, currentPage_, at.x, at.y, document_.Model(), &hitRecord_);
        hitTested_ = true;
        if (hit && hit->clickAction != kActionNone) {
            const bool played = PreviewPress(*hit);
            if (!played && (hit->clickAction == kActionPlayChord || hit->clickAction == kActionPlayNote ||
                            hit->clickAction == kActionShowTuning)) {
                boxState_ = BandState::kNone;
                if (HasCapture())
                    ReleaseMouse();
            }
        } else if (!hit) {
            hitTested_ = false;
        }
    }
    event.Skip();
}

void CPellumView::OnMotion(wxMouseEvent& event)
{
    const wxPoint point = event.GetPosition();
    if (boxState_ == BandState::kPressed && event.LeftIsDown()) {
        const int dragX = std::max(wxSystemSettings::GetMetric(wxSYS_DRAG_X, this), 1);
        const int dragY = std::max(wxSystemSettings::GetMetric(wxSYS_DRAG_Y, this), 1);
        if (std::abs(point.x - anchor_.x) > dragX || std::abs(point.y - anchor_.y) > dragY) {
            boxState_ = BandState::kDragging;
            EraseBox();
            boxFlag_ = BandMark::kNone;
            tracking_ = true;
        }
    }
    if (tracking_) {
        SyncScrollPosition();
        // Beyond an edge the view scrolls by half a line.
        const wxSize client = GetClientSize();
        int dx = 0, dy = 0;
        if (point.y < 0)
            dy = -std::max(geometry_.LineStepY() / 2, 1);
        else if (point.y > client.y)
            dy = std::max(geometry_.LineStepY() / 2, 1);
        if (point.x < 0)
            dx = -std::max(geometry_.LineStepX() / 2, 1);
        else if (point.x > client.x)
            dx = std::max(geometry_.LineStepX() / 2, 1);
        if (dx != 0 || dy != 0)
            ScrollView(dx, dy);
        // The band stays inside the page's extent.
        const DevicePoint scroll = geometry_.ScrollPosition();
        const DevicePoint anchorNow{anchor_.x + trackedScroll_.x - scroll.x, anchor_.y + trackedScroll_.y - scroll.y};
        const int maxX = geometry_.VirtualWidth() - scroll.x, maxY = geometry_.VirtualHeight() - scroll.y;
        const int x = std::clamp(point.x, -scroll.x, std::max(maxX, 0));
        const int y = std::clamp(point.y, -scroll.y, std::max(maxY, 0));
        trackedRect_ = wxRect(wxPoint(std::min(anchorNow.x, x), std::min(anchorNow.y, y)),
                              wxPoint(std::max(anchorNow.x, x), std::max(anchorNow.y, y)));
        trackedScroll_ = scroll;
        anchor_ = wxPoint(anchorNow.x, anchorNow.y);
        boxState_ = BandState::kDrawn;
        Refresh(false);
    }
    lastPoint_ = point;
    const PagePoint at = geometry_.DeviceToPage({point.x, point.y});
    lastPagePoint_ = at;
    if (!tracking_)
        UpdateHover(at);
    event.Skip();
}

void CPellumView::OnLeftUp(wxMouseEvent& event)
{
    if (std::exchange(helpPopupClosed_, false)) {
        event.Skip();
        return;
    }
    EndNotePreview();
    SyncScrollPosition();
    boxPage_ = currentPage_;
    const wxPoint point = event.GetPosition();
    if (boxState_ == BandState::kDrawn && HasCapture()) {
        tracking_ = false;
        boxState_ = BandState::kMarked;
        const wxRect band = BandDeviceRect();
        markedBox_ = geometry_.DeviceRectToPage(band.GetLeft(), band.GetTop(), band.GetRight() + 1, band.GetBottom() + 1);
        if (document_.SelectBox(currentPage_, markedBox_.left, markedBox_.top, markedBox_.right, markedBox_.bottom,
                                false)) {
            boxFlag_ = BandMark::kSelection;
            BoxToSelection();
        } else if (document_.Model()) {
            boxFlag_ = BandMark::kMarker;
        }
        Refresh(false);
    } else {
        tracking_ = false;
        boxState_ = BandState::kNone;
        if (!event.RightIsDown() && document_.Model()) {
            const bool modified = event.ShiftDown() || event.ControlDown();
            const int purpose = modified ? kHitDoubleClick : kHitClick;
            const PagePoint at = geometry_.DeviceToPage({point.x, point.y});
            HitRecord* hit = hitTested_ && !modified
                                 ? &hitRecord_
                                 : HitTestScore(purpose, 0, currentPage_, at.x, at.y, document_.Model(), &hitRecord_);
            if (hit) {
                if (!modified && hit->clickAction == kActionSetPlayer) {
                    document_.SelectInstrument(hit->clickValue);
                    RefreshSelectionRegion();
                } else if (!modified && hit->clickAction == kActionOpenSection) {
                    ShowSelection(kCmdSelectionFirst + hit->clickValue);
                } else if (!modified && hit->clickAction == kActionCommand) {
                    frame_.Help().ShowHelpPopup(hit->clickValue);
                } else if (modified && (hit->clickAction == kActionSelectRange ||
                                        hit->clickAction == kActionSelectElement)) {
                    document_.SelectHitRange(hit);
                    selectionCommand_ = 0;
                    RefreshSelectionRegion();
                }
            }
        }
    }
    hitTested_ = false;
    if (HasCapture())
        ReleaseMouse();
    event.Skip();
}

int CPellumView::GetHitCommandId(const wxPoint& point) const
{
    if (!document_.Model())
        return 0;
    const PagePoint at = geometry_.DeviceToPage({point.x, point.y});
    return HitCommandId(document_.Model(), currentPage_, at.x, at.y, 0);
}

void CPellumView::OnLeftDoubleClick(wxMouseEvent& event)
{
    if (document_.Model() && hitTested_ && hitRecord_.doubleClickAction == kActionSetPlayer) {
        document_.SelectInstrument(hitRecord_.clickValue);
        RefreshSelectionRegion();
    } else if (document_.Model() && hitTested_ && hitRecord_.doubleClickAction == kActionPieceInformation &&
               hitRecord_.clickValue >= 0) {
        frame_.Dialogs().ShowPieceInfo(hitRecord_.clickValue);
    }
    event.Skip();
}

void CPellumView::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    if (boxState_ == BandState::kDrawn) {
        tracking_ = false;
        boxFlag_ = BandMark::kNone;
        boxState_ = BandState::kNone;
        Refresh(false);
    }
}

// ---- commands -------------------------------------------------------------

void CPellumView::OnGoToMessage(int request, int number)
{
    switch (request) {
    case kGoToPageDialogClosed:
    case kGoToMeasureDialogClosed:
        break;
    case kGoToNumberingOff:
    case kGoToNumberingOn:
        // The page dialog sends its numbering with the page chosen: both count.
        pageNumbering_ = request == kGoToNumberingOn;
        GoToPage(number);
        break;
    case kGoToMeasure: {
        if (PerformanceActive())
            return;
        int left = 0, top = 0, right = 0, bottom = 0;
        const int page = document_.FindMeasure(number, &left, &top, &right, &bottom);
        if (page < 0)
            return;
        EraseBox();
        markedBox_ = {left, top, right, bottom};
        boxState_ = BandState::kMarked;
        boxFlag_ = BandMark::kSelection;
        boxPage_ = page;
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
        GoToPage(id == kCmdDigitKeyLast ? document_.PageCount() - 1 : id - kCmdDigitKeyFirst);
        return true;
    }
    if (id >= kCmdSelectionFirst && id <= kCmdSelectionLast) {
        ShowSelection(id);
        return true;
    }
    const bool shift = wxGetKeyState(WXK_SHIFT);
    switch (id) {
    case kCmdEndKey:
    case kCmdHomeKey:
    case kCmdPageDownKey:
    case kCmdPageUpKey:
        OnPageKey(id);
        return true;
    case kCmdTuneGuitar:
        TuneGuitar();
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
        if (boxState_ == BandState::kMarked) {
            currentPage_ = boxPage_;
            ZoomToRect(markedBox_);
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
        OnCommand(kCmdZoomOnBox);
        if (boxFlag_ != BandMark::kNone)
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
        ShowGoToDialog(id);
        return true;
    default:
        return false;
    }
}

CommandState CPellumView::UpdateCommand(int id) const
{
    CommandState state;
    state.handled = true;
    const bool pages = document_.HasPages();
    const int last = document_.PageCount() - 1;
    if (id >= kCmdZoomFirst && id <= kCmdZoomLast) {
        state.enabled = !IsPlaying() && pages;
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
        state.enabled = !PerformanceActive() && currentPage_ > 0;
        break;
    case kCmdLastPage:
    case kCmdNextPage:
        state.enabled = !PerformanceActive() && currentPage_ < last;
        break;
    case kCmdFitWidth:
    case kCmdFitIntoWindow:
        state.enabled = !IsPlaying() && pages;
        state.checked = state.enabled && geometry_.FitMode() == (id == kCmdFitWidth ? kFitWidth : kFitIntoWindow);
        break;
    case kCmdZoomOnBox:
        state.enabled = boxState_ == BandState::kMarked && !IsPlaying();
        break;
    case kCmdClearSelection:
        state.enabled = document_.Model() != nullptr;
        state.checked = document_.IsFullScoreSelected();
        break;
    case kCmdBoxToSelection:
        state.enabled = boxFlag_ != BandMark::kNone;
        state.checked = boxFlag_ != BandMark::kNone && markedBox_ == lastSelectedBox_;
        break;
    case kCmdCancelSelections:
        state.enabled = document_.Model() &&
                        (!lastSelectedBox_.IsEmpty() || boxState_ == BandState::kMarked || IsPlaying() ||
                         document_.CurrentInstrument() != 0 || !document_.IsFullScoreSelected());
        break;
    case kCmdCopy:
        state.enabled = true;
        break;
    case kIdPageNumberBox:
        state.enabled = !PerformanceActive() && pages;
        break;
    case kCmdGoToPage:
    case kCmdJumpToMeasure:
        state.enabled = !PerformanceActive();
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
    if (playing_)
        return MeasurePaneText(playingMeasure_, lyricSheet_);
    const int measure = document_.MeasureAtPoint(currentPage_, lastPagePoint_.x, lastPagePoint_.y);
    return MeasurePaneText(measure, lyricSheet_);
}

// ---- playback ------------------------------------------------------------

void CPellumView::BeginPlayback()
{
    EraseBox();
    SyncScrollPosition();
    beforePlay_ = {geometry_.Factor(), geometry_.FitMode(), zoomCommand_, geometry_.GetPagePointOfScroll()};
    playZoom_.Start(geometry_.Factor());
    playing_ = true;
    // The performance scrolls the page itself: its view is the whole window.
    ShowScrollbars(wxSHOW_SB_NEVER, wxSHOW_SB_NEVER);
    litNotes_.clear();
    playingMeasure_ = 0;
    Refresh(false);
}

PlayFit CPellumView::PlayFitRequest()
{
    PlayFit fit;
    fit.zoomLowerBound = PlayZoomLowerBound(options_.expandPlayOption != 0);
    fit.wideLayout = options_.includeClefOption != 0;
    // Tall systems show only the chosen part's staves.
    fit.partKey = document_.CurrentInstrument();
    fit.applyZoom = [this](double ratio) { return ApplyPlayZoom(ratio); };
    return fit;
}

double CPellumView::ApplyPlayZoom(double ratio)
{
    if (!playing_)
        return 1.0;
    const double old = geometry_.Factor();
    const double factor = playZoom_.Apply(ratio, PlayZoomLowerBound(options_.expandPlayOption != 0));
    if (factor != old) {
        SyncScrollPosition();
        // The page point at the corner stays.
        geometry_.SetZoom(geometry_.GetPagePointOfScroll(), factor / kFullSizeFactor);
        ApplyGeometry();
        RebuildPageImage();
    }
    // The lit notes are drawn from the line-free page at the playing zoom.
    overlay_ = RenderPageImage(currentPage_, {}, true);
    Refresh(false);
    return geometry_.Factor() / old;
}

void CPellumView::EndPlayback(bool forgetZoom)
{
    if (!playing_)
        return;
    playing_ = false;
    litNotes_.clear();
    overlay_.reset();
    playRegion_.reset();
    if (forgetZoom)
        playZoom_.Forget();
    if (std::optional<ViewZoom> zoom = playZoom_.End(geometry_.Factor())) {
        // The playing zoom stays, without a fit mode, with the place the music
        // reached at the corner; a zoom chosen while playing applies now.
        // Measured while the bars are still hidden: they come back as the
        // zoom needs them, and a fit mode follows them as it always does.
        MeasureClientArea();
        const double before = geometry_.Factor();
        if (zoom->fitMode != kFitNone)
            geometry_.SetFitMode(zoom->fitMode);
        else
            geometry_.SetZoom(geometry_.GetPagePointOfScroll(),
                              zoom->factor == before ? 0 : zoom->factor / kFullSizeFactor);
        zoomCommand_ = zoom->zoomCommand;
        if (geometry_.Factor() != before)
            RebuildPageImage();
    }
    ShowScrollbars(wxSHOW_SB_DEFAULT, wxSHOW_SB_DEFAULT);
    ApplyGeometry();
    Refresh(false);
}

void CPellumView::CancelPlayback()
{
    if (!playing_)
        return;
    playing_ = false;
    litNotes_.clear();
    overlay_.reset();
    playRegion_.reset();
    playZoom_.Forget();
    MeasureClientArea();
    const double before = geometry_.Factor();
    if (beforePlay_.fitMode != kFitNone)
        geometry_.SetFitMode(beforePlay_.fitMode);
    else
        geometry_.SetZoom(beforePlay_.corner, beforePlay_.factor == before ? 0 : beforePlay_.factor / kFullSizeFactor);
    zoomCommand_ = beforePlay_.zoomCommand;
    if (geometry_.Factor() != before)
        RebuildPageImage();
    ShowScrollbars(wxSHOW_SB_DEFAULT, wxSHOW_SB_DEFAULT);
    ApplyGeometry();
    Refresh(false);
}

bool CPellumView::RenderPageImage(std::unique_ptr<gfx::Surface>* image, int page, const PageRect& part, int kind)
{
    // The geometry and the document do not change while playback runs.
    *image = RenderPageImage(page, part, kind == kPageMaskKind);
    return *image != nullptr;
}

namespace {

std::unique_ptr<gfx::GdiRegion> RegionOf(const std::optional<std::vector<PageRect>>& rectangles)
{
    if (!rectangles)
        return nullptr;
    auto region = std::make_unique<gfx::GdiRegion>();
    for (const PageRect& rect : *rectangles)
        region->AddRectangle({rect.left, rect.top, rect.right, rect.bottom});
    return region;
}

} // namespace

std::unique_ptr<gfx::GdiRegion> CPellumView::GetSelectionRegion(int page)
{
    return RegionOf(document_.SelectionRectangles(page));
}

PerformanceView::SelectionRegions CPellumView::HandSelectionRegions()
{
    // The worker tints from the passage as it is now, not from the current
    // context, which a selection command may replace while it draws.
    auto snapshot = std::make_shared<const SelectionSnapshot>(document_.SnapshotSelection());
    return [snapshot](int page) { return RegionOf(snapshot->Rectangles(page)); };
}

void CPellumView::ShowPreparedPage(PreparedPage& page)
{
    const int shown = page.Page();
    if (shown < 0)
        return;
    const bool rendered = page.PageImage() != nullptr;
    int previous = currentPage_;
    page.Exchange(&previous, &pageImage_, &playRegion_, &overlay_);
    ForgetShownPage();
    currentPage_ = shown;
    if (CPageNumberEdit* box = frame_.PageBox())
        box->SetPageNumber(shown + 1);
    litNotes_.clear();
    // The tint follows the passage onto the new page.
    selectionRects_.clear();
    hasSelectionRegion_ = playRegion_ != nullptr;
    hasSelectionRects_ = false;
    if (playRegion_) {
        for (const gfx::Rect& rect : playRegion_->Rectangles())
            selectionRects_.push_back({rect.left, rect.top, rect.right, rect.bottom});
        hasSelectionRects_ = !(selectionRects_.size() == 1 && selectionRects_.front() == PageRect{0, 0, 1, 1});
    }
    if (!rendered) {
        // Rendering failed or came late: this page is drawn directly.
        RebuildPageImage();
        overlay_ = RenderPageImage(currentPage_, {}, true);
    }
    Refresh(false);
}

void CPellumView::RefreshPageRect(const PageRect& rect)
{
    const DevicePoint a = geometry_.PageToDevice({rect.left, rect.top});
    const DevicePoint b = geometry_.PageToDevice({rect.right, rect.bottom});
    RefreshRect(wxRect(wxPoint(a.x - 1, a.y - 1), wxPoint(b.x + 1, b.y + 1)), false);
}

void CPellumView::DrawPlayingNotes(const std::vector<PageRect>& rectangles, bool lit)
{
    for (const PageRect& rect : rectangles) {
        if (rect.left < 0)
            continue;
        // Every sounding note comes again at each change: only the notes
        // that light or go out are repainted.
        auto at = std::find(litNotes_.begin(), litNotes_.end(), rect);
        if (lit == (at != litNotes_.end()))
            continue;
        if (lit)
            litNotes_.push_back(rect);
        else
            litNotes_.erase(at);
        RefreshPageRect(rect);
    }
}

void CPellumView::DrawLitNotes(cairo_t* cr)
{
    if (litNotes_.empty())
        return;
    cairo_save(cr);
    for (const PageRect& rect : litNotes_) {
        const DevicePoint a = geometry_.PageToDevice({rect.left, rect.top});
        const DevicePoint b = geometry_.PageToDevice({rect.right, rect.bottom});
        cairo_rectangle(cr, a.x, a.y, b.x - a.x, b.y - a.y);
    }
    cairo_clip(cr);
    const DevicePoint scroll = geometry_.ScrollPosition();
    if (options_.liteBackOption == 1) {
        // The paper of the sounding notes takes the background colour.
        const Rgb back = ColorRefRgb(static_cast<uint32_t>(options_.backColorOption));
        if (overlay_ && options_.IsEnhancedMode()) {
            // Notes alone, without staff lines, on the background colour.
            FillClip(cr, back);
            cairo_set_operator(cr, CAIRO_OPERATOR_MULTIPLY);
            cairo_set_source_surface(cr, overlay_->Native(), -scroll.x, -scroll.y);
            cairo_paint(cr);
        } else {
            cairo_set_operator(cr, CAIRO_OPERATOR_MULTIPLY);
            cairo_set_source_rgb(cr, back.red, back.green, back.blue);
            cairo_paint(cr);
        }
    } else if (overlay_) {
        // The line-free page's notes in the note colour, laid over the page
        // so that only black turns: the option holds the colour's inverse.
        const Rgb note = ColorRefRgb(InvertColor(static_cast<uint32_t>(options_.foreColorOption)));
        cairo_push_group(cr);
        cairo_set_source_surface(cr, overlay_->Native(), -scroll.x, -scroll.y);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_MULTIPLY);
        cairo_set_source_rgb(cr, note.red, note.green, note.blue);
        cairo_paint(cr);
        cairo_pop_group_to_source(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_SCREEN);
        cairo_paint(cr);
    } else {
        // Without the line-free page the page's black takes the option's colour.
        const Rgb fore = ColorRefRgb(static_cast<uint32_t>(options_.foreColorOption));
        cairo_set_operator(cr, CAIRO_OPERATOR_SCREEN);
        cairo_set_source_rgb(cr, fore.red, fore.green, fore.blue);
        cairo_paint(cr);
    }
    cairo_restore(cr);
}

void CPellumView::RestoreFromPageImage(int x, int y, int, int)
{
    SyncScrollPosition();
    const DevicePoint scroll = geometry_.ScrollPosition();
    const DevicePoint at = geometry_.PageToDevice({x, y});
    if (geometry_.ScrollTo(scroll.x + at.x, scroll.y + at.y))
        ApplyGeometry();
    Refresh(false);
}

void CPellumView::ClientSizeInScoreUnits(int* width, int* height)
{
    int w = 0, h = 0;
    GetClientSize(&w, &h);
    const double perTwip = geometry_.PixelsPerTwip();
    *width = perTwip > 0 ? static_cast<int>(w / perTwip) : 0;
    *height = perTwip > 0 ? static_cast<int>(h / perTwip) : 0;
}

void CPellumView::StopPlayback()
{
    frame_.StopPlayback();
}

void CPellumView::SetPlayingMeasure(int measure)
{
    playingMeasure_ = measure;
}

} // namespace app
