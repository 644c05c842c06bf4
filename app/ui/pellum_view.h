// CPellumView: the window that shows one page of the document at a time, at
// a chosen zoom, scrolls over it, turns pages, and lets the user click notes
// and drag a band over the music to select a passage. Page images are drawn
// by the score engine into Cairo images and copied to the window; the
// selection tint and the band are composited over them. Its parts are
// classes of their own: the page image, the mouse (ViewPointer) with the
// band, the hover hint and the note preview, the selection tint, the go-to
// dialogs, and the playback display that the performance draws through.
#pragma once

#include "app/options/app_options.h"
#include "app/options/draw_backend_choice.h"
#include "app/pellum_doc.h"
#include "app/ui/view_band.h"
#include "app/ui/view_goto_dialogs.h"
#include "app/ui/view_hover.h"
#include "app/ui/view_note_preview.h"
#include "app/ui/view_page_image.h"
#include "app/ui/view_playback_display.h"
#include "app/ui/view_pointer.h"
#include "app/ui/view_selection_tint.h"
#include "app/view_geometry.h"
#include "platform/gfx/surface.h"
#include "score/model/scoreservices.h"

#include <wx/scrolwin.h>

#include <functional>
#include <memory>
#include <vector>

namespace app {

class CMainFrame;

// What a command's menu item or button shows.
struct CommandState {
    bool enabled = true;
    bool checked = false;
    bool handled = false;
};

class CPellumView : public wxScrolledCanvas {
public:
    CPellumView(wxWindow* parent, CMainFrame& frame, CPellumDoc& document, AppOptions& options,
                DrawBackEndChoice& backEnds);
    ~CPellumView() override;

    // Every time a document is opened or made new.
    void OnInitialUpdate();

    // Runs a command the view handles; false for another one.
    bool OnCommand(int id);
    // The update rule of a command; `handled` false when the view has none.
    CommandState UpdateCommand(int id) const;
    // Message 8000 from the go-to dialogs and the page-number box.
    void OnGoToMessage(int request, int number);

    void GoToPage(int index);
    // The go-to dialogs: which are open, and the page numbering they follow.
    ViewGoToDialogs& GoTo() { return goTo_; }
    // Full size (0), fit into window (1) or fit width (2), unless already so.
    void ApplyViewMode(int mode);
    int CurrentPage() const { return currentPage_; }
    const ViewGeometry& Geometry() const { return geometry_; }
    int ZoomCommand() const { return zoomCommand_; }
    // The document chose another instrument: the selection tint follows.
    void OnInstrumentSelected() { RefreshSelectionRegion(); }

    // The band dragged over the music and the box it marked.
    const ViewBand& Band() const { return band_; }
    bool HasSelectionRegion() const { return tint_.ShowsPassage(); }

    // The help id of the mark under a point of the window (client pixels);
    // 0 when none or without a score.
    int GetHitCommandId(const wxPoint& point) const;

    // Status pane texts.
    std::string PagePane() const;
    std::string MeasurePane() const;

    // Called once after the first page has been painted.
    void SetFirstPaintHandler(std::function<void()> handler) { firstPaint_ = std::move(handler); }
    bool HasPaintedPage() const { return paintedPage_; }
    // The page on screen is held by the display server, not in memory here.
    bool PageKeptByDisplay() const { return page_.Held(); }
    // True while memory is kept for a next page (given back when pages rest).
    bool HoldsSpareMemory() const { return page_.HoldsSpare(); }

    // The page image of the current page, rendered for `rect` (empty: the
    // whole page area) at the current zoom.
    std::unique_ptr<platform::gfx::Surface> RenderPageImage(int pageIndex, score::PageRect rect, bool lineFree) const;

    // What the music playing shows: page turns, lit notes and the playing
    // zoom; the performance draws through it.
    ViewPlaybackDisplay& Playback() { return playback_; }

private:
    // The view's mouse handling, a class of its own, acts on its state.
    friend class ViewPointer;
    friend class ViewPlaybackDisplay;

    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnScroll(wxScrollWinEvent& event);
    void OnMouseWheel(wxMouseEvent& event);

    void ResetViewState();
    // Pushes the geometry's sizes and scroll position to the window.
    void ApplyGeometry();
    void SyncScrollPosition();
    // The client area and the scroll bars shown, for the zoom rules.
    void MeasureClientArea();
    void ScrollView(int dx, int dy);
    void SetZoom(PagePoint point, double ratio);
    void ZoomToRect(score::PageRect rect);
    void SetFitMode(int mode);
    void ToggleFitMode(int mode);
    void ZoomLevel(int command);
    void OnPageKey(int command);
    void RebuildPageImage();
    bool RefreshSelectionRegion();
    void ClearSelection();
    void BoxToSelection();
    void ShowSelection(int id);
    void CopyToClipboard();

    void DrawPage(struct _cairo* cr, const wxRect& clip);

    CMainFrame& frame_;
    CPellumDoc& document_;
    AppOptions& options_;
    DrawBackEndChoice& backEnds_;
    ViewGeometry geometry_;
    int currentPage_ = 0;
    int zoomCommand_ = kCmdZoomFirst;
    int selectionCommand_ = 0;
    ViewBand band_;
    ViewHover hover_;
    ViewNotePreview preview_;
    bool lyricSheet_ = false;
    ViewPageImage page_;
    ViewSelectionTint tint_;
    bool inSizeHandler_ = false;
    bool paintedPage_ = false;
    std::function<void()> firstPaint_;
    ViewGoToDialogs goTo_;
    ViewPointer pointer_;
    ViewPlaybackDisplay playback_;
};

} // namespace app
