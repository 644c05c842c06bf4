// The viewer control's window side: `CWinUI` implements IUserView over
// wxWidgets. It owns the control's view window (page drawing through Cairo,
// scroll bars, keys and mouse), its in-page toolbar and progress bar, the
// context menu and commands, messages and questions (through the prompt in
// force), the save dialog, files, and printing through the desktop's print
// job. Work other threads post reaches it through wxQueueEvent and a
// liveness token, so nothing runs on a control that is gone.
#pragma once

#include "platform/ui/screen_page.h"
#include "viewer_control/toolbar_state.h"
#include "viewer_control/user_view.h"
#include "viewer_control/viewer_core.h"
#include "viewer_control/viewer_files.h"

#include <wx/window.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class wxGauge;
class wxMenu;

namespace score {
class MtdFile;
} // namespace score

namespace platform::gfx {
class Surface;
}
class wxTimer;

namespace app {
class WebPrintHost;
}

namespace viewer {

class ViewerToolbar;
class ViewWindow;
class ControlWindow;

// The control's private messages, with the numbers of the Parts.
enum ViewerMessage : int {
    kVmDocInfo = 0x8000 + 192,
    kVmPlay = 0x8000 + 193,
    kVmShowReply = 0x8000 + 194,
    kVmGoPending = 0x8000 + 195,
    kVmDocDone = 0x8000 + 196,
    kVmRedraw = 0x8000 + 197,
    kVmStatusText = 0x8000 + 198,
    kVmFonts = 0x8000 + 199,
    kVmProgress = 0x8000 + 200,
    kVmDownloadFailed = 0x8000 + 201,
    kVmNavKey = 0x8000 + 202,
};

// The modal dialogs of the control, behind one interface so that tests
// answer them; the default shows the toolkit's dialogs.
class IViewerDialogs {
public:
    virtual ~IViewerDialogs() = default;
    struct SaveRequest {
        std::string title;            // empty: the toolkit's own
        std::string folder;           // where the dialog starts
        std::string defaultName;      // the file name offered
        std::vector<SaveFileType> types; // the filters, in the order shown
        std::string defaultExtension; // added to a name without one
        bool sample = false;          // the sample's texts, else the purchase's
        std::string offeredFolder;    // the "always" folder; empty when none
        bool always = false;          // the same folder is always used
        std::string desktopFolder;    // empty when unknown
        std::string site;             // the dealer's site, after the first text
        std::string note;             // replaces the second text when not empty
    };
    struct SaveAnswer {
        std::string path;     // empty when cancelled
        bool always = false;  // the always flag as the dialog ends
        bool changed = false; // the user clicked the always box
    };
    virtual SaveAnswer AskSavePath(wxWindow* owner, const SaveRequest& request) = 0;
    // The print dialog and the desktop's printers.
    virtual app::WebPrintHost& PrintHost(wxWindow* owner) = 0;
    // Shows `menu` at `at` in the owner's coordinates and answers the id of
    // the chosen item, or wxID_NONE.
    virtual int ChooseFromMenu(wxWindow* owner, wxMenu& menu, const wxPoint& at) = 0;
};
// The toolkit's dialogs.
IViewerDialogs& ToolkitViewerDialogs();

// The context menu's text of a command, with its mnemonic and key; the
// toolbar's tooltips read it too. Empty for another command.
const char* CommandMenuText(int command);

class CWinUI : public IUserView, private IButtonTimerHost {
public:
    CWinUI();
    ~CWinUI() override;
    CWinUI(const CWinUI&) = delete;
    CWinUI& operator=(const CWinUI&) = delete;

    // Makes the control window as a child of `parent`: the toolbar (when
    // the core's BAR allows it) and the view below it; the core, when
    // attached, is told the view's size.
    wxWindow* CreateControl(wxWindow* parent, const wxPoint& position, const wxSize& size);
    void SetDialogs(IViewerDialogs* dialogs) { dialogs_ = dialogs ? dialogs : &ToolkitViewerDialogs(); }
    // The status text of the hosting browser and new windows it opens.
    void SetWindowIdForHandOff(unsigned long id) { windowId_ = id; }

    // ---- IStringResourceProvider ----
    std::string GetString(unsigned id) override;
    int DetectDiscs(uint32_t bits, uint32_t identities[2]) override;

    // ---- IUserView ----
    void AttachViewer(CViewerCore* core) override;
    void DetachViewer() override;
    uint32_t MakeColor(uint8_t red, uint8_t green, uint8_t blue) override;
    void SetColors(uint32_t& text, uint32_t& background, uint32_t bar, uint32_t focal, DeviceContext* dc) override;
    int32_t GetScrollBarWidth() override;
    void SetTwipsMapping(DeviceContext* dc) override;
    bool InstallFonts(const std::string& programFolder, DeviceContext* dc) override;
    void SetPageScaling(DeviceContext*& dc, const PageScaling& scaling) override;
    void DrawCenteredLines(DeviceContext* dc, const char* line1, const char* line2, const char* line3,
                           const platform::gfx::Rect& bounds) override;
    const score::DrawOps* BeginRender(DeviceContext* dc, DrawingMode mode, score::DrawBackEndState** state) override;
    void PrepareDevice(score::DrawDevice* device, uintptr_t* token, uint32_t background) override;
    void EndRender(score::DrawDevice* device, score::DrawBackEndState* state, uintptr_t token) override;
    void GetScaling(DeviceContext* dc, ScalePair& scale) override;
    void ClampScrollPosition(int32_t vertical, int32_t horizontal) override;
    void SetScrollBar(int bar, const ScrollInfo& info) override;
    void CheckZoomButton(int32_t mode) override;
    void ShowPageNumber(int32_t index) override;
    void ShowProgress(int32_t percent) override;
    void EndProgress() override;
    void ShowToolbar(bool purchase, bool print, bool play, bool save, int32_t pageCount) override;
    void StopButtonTimers() override;
    bool IsCursorInView() override;
    std::string GetDefaultUserName() override;
    int ShowMessage(const char* caption, unsigned id, const char* extra) override;
    bool AskSaveFileName(bool sample, int& remember, std::string& path, size_t& folderLength,
                         const std::string& folder) override;
    bool AskYesNo(unsigned id, const char* caption, const char* text) override;
    int ShowFileError(int code, const char* path, unsigned id) override;
    bool AskSaveElsewhere(int code, const char* path) override;
    int PrintDocument() override;
    int CopyOrMoveFile(const std::string& source, const std::string& destination, bool move) override;
    int RemoveFile(const std::string& path) override;
    int CloseFile(FileHandle handle) override;
    int CreateTempFile(StringSlot& path, FileHandle& handle, uint32_t seed) override;
    int CreateOutputFile(const std::string& path, FileHandle& handle) override;
    int WriteToFile(FileHandle handle, const void* data, size_t count) override;
    bool AppendLogLine(const std::string& line, const char* fileName, const char* header) override;
    bool IsProtectedMode() override;
    void InvalidateView() override;
    void PostRedraw() override;
    void PostShowReply() override;
    void PostGoPending() override;
    void PostDocumentInfo() override;
    void PostStatusText() override;
    void PostFontCheck() override;
    void PostPlay() override;
    void PostDocumentDone(bool cutOff, int32_t result) override;

    // ---- Window operations ----
    void OnSize(int width, int height);
    void OnPaint(wxWindow& view);
    // The view as the core draws it now, `size` pixels; false beside it
    // when no page of the document was drawn (the waiting text was).
    std::unique_ptr<platform::gfx::Surface> DrawView(wxSize size, bool* pageDrawn);
    // Gives back what only the next change of the view would reuse.
    void TrimSpareMemory();
    void OnRedraw();
    bool OnVScroll(int code, int position);
    bool OnHScroll(int code, int position);
    // True when the view scrolled or the page changed.
    bool OnKeyDown(int key, bool control);
    // The menu at a view position; true when nothing was chosen.
    bool ShowContextMenu(int x, int y);
    void OnViewFocus(bool focus);
    // `fromButton`: the command came from the toolbar's own button.
    void OnCommand(int command, bool fromButton);
    void OnPlay();
    void OnButtonDrawnPressed(int command);
    // Runs `work` later on the window thread while this object lives; any
    // thread may call it.
    void PostToWindow(std::function<void(CWinUI&)> work);
    // The liveness token of the posted work.
    std::weak_ptr<CWinUI*> Token() const { return alive_; }
    // Runs once, just after the first paint that showed a page of the document.
    void SetFirstPagePaintedHandler(std::function<void()> handler) { firstPagePainted_ = std::move(handler); }

    // ---- State read by the control, the toolbar and tests ----
    CViewerCore* Core() { return core_; }
    wxWindow* ControlWindowOf() const;
    wxWindow* ViewWindowOf() const;
    ViewerToolbar* Toolbar() const { return toolbar_; }
    wxGauge* ProgressBar() const { return progress_; }
    int ToolbarHeight() const { return toolbarHeight_; }
    ButtonTimer& PurchaseTimer() { return purchaseTimer_; }
    ButtonTimer& PlayTimer() { return playTimer_; }
    bool EnhancedDisplay();
    uint32_t BarColor() const { return barColor_; }
    uint32_t FocalColor() const { return focalColor_; }
    uint32_t BackgroundColor() const { return backgroundColor_; }
    bool ViewHasFocus() const { return viewFocus_; }
    // The view shown is held by the display server (repaints are copies there).
    bool ViewKeptByDisplay() const { return viewKept_ && shownView_.Held(); }
    bool HoldsSpareMemory() const { return shownView_.HoldsSpare(); }
    // The last flags ShowToolbar was given.
    struct ToolbarFlags {
        bool purchase = false, print = false, play = false, save = false;
        int32_t pages = -1;
    };
    const ToolbarFlags& LastToolbarFlags() const { return toolbarFlags_; }
    // The process-wide printing guard.
    static bool PrintBusy();

private:
    friend class ViewWindow;
    friend class ControlWindow;
    void Post(int message, intptr_t code = 0, intptr_t value = 0);
    void HandleMessage(int message, intptr_t code, intptr_t value);
    void StartTimer(int id, int milliseconds) override;
    void KillTimer(int id) override;
    void RepaintToolbar() override;
    void ApplyScroll(bool vertical);
    // What the view shows depends on; the view is drawn again when it changes.
    struct ViewKey {
        int width = 0, height = 0;
        int32_t page = 0, zoom = 0, vertical = 0, horizontal = 0, pages = 0;
        int display = 0, fonts = 0;
        bool layout = false;
        uint32_t text = 0, background = 0;
        bool operator==(const ViewKey&) const = default;
    };
    ViewKey CurrentViewKey(wxSize size);
    // The next paint draws the view again.
    void ViewChanged() { viewKept_ = false; }
    int ShowFileMessage(int code, const char* path, unsigned id, unsigned style);
    bool PageIsGuitar();

    std::shared_ptr<CWinUI*> alive_;
    CViewerCore* core_ = nullptr;
    IViewerDialogs* dialogs_;
    ControlWindow* control_ = nullptr;
    ViewWindow* view_ = nullptr;
    ViewerToolbar* toolbar_ = nullptr;
    wxGauge* progress_ = nullptr;
    int toolbarHeight_ = 0;
    int lastClientWidth_ = 0;
    uint32_t textColor_ = 0;
    uint32_t backgroundColor_ = 0xFFFFFF;
    uint32_t barColor_ = 0xFFFFFFFF;
    uint32_t focalColor_ = 0xFFFFFFFF;
    ButtonTimer purchaseTimer_{kPurchaseTimerId, *this};
    ButtonTimer playTimer_{kPlayTimerId, *this};
    ToolbarFlags toolbarFlags_;
    int enhancedState_ = 2; // 2 not yet read, 1 on, 0 off
    bool viewFocus_ = false;
    bool menuFlag_ = false;
    bool noFocusRepaint_ = false;
    bool printClicked_ = false;
    unsigned long windowId_ = 0;
    // The drawing of the paint in progress.
    platform::gfx::Surface* paintSurface_ = nullptr;
    std::unique_ptr<class RenderState> render_;
    std::string tempFolder_;
    bool pageShown_ = false;
    // The view as last drawn, on the display server; current while
    // viewKept_ and shownKey_ match the view.
    platform::ScreenPage shownView_;
    bool viewKept_ = false;
    ViewKey shownKey_;
    // The next paint follows a scroll.
    bool continuousChange_ = false;
    std::function<void()> firstPagePainted_;
};

} // namespace viewer
