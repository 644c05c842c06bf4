// The platform-free heart of the viewer control: one document with its
// pages, zoom and scroll, the PARAMs of the page, reading a document while it
// downloads, saving it, Play, and the texts of the status bar. Windows, files
// and the browser are reached only through IUserView and IBrowServ.
#pragma once

#include "score/document/mtdfile.h"
#include "viewer_control/browser_services.h"
#include "viewer_control/document_save.h"
#include "viewer_control/download_core.h"
#include "viewer_control/download_progress.h"
#include "viewer_control/scroll_axis.h"
#include "viewer_control/string_slot.h"
#include "viewer_control/tag_parameters.h"
#include "viewer_control/user_view.h"
#include "viewer_control/viewer_clock.h"
#include "viewer_control/viewer_fonts.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace viewer {

// What the dealer request in flight was sent for.
enum RequestKind : int32_t {
    kRequestNone = 0,
    kRequestSignIn = 1,
    kRequestAddToCart = 2,
    kRequestSampleForSaving = 3,
    kRequestSampleForPlaying = 4,
    kRequestFonts = 5,
    kRequestFontDownload = 6,
};

// Download modes of the dealer's requests.
inline constexpr int32_t kDownloadModeSignIn = 2;
inline constexpr int32_t kDownloadModeReply = 3;

// Report flags and event bits.
inline constexpr uint32_t kFlagLocalFile = 1;
inline constexpr uint32_t kFlagNotFullScreen = 2;
inline constexpr uint32_t kFlagNotFirstInstance = 4;
inline constexpr uint32_t kEventDeclinedSave = 0x001;
inline constexpr uint32_t kEventDownloadEnded = 0x002;
inline constexpr uint32_t kEventSaveError = 0x080;
inline constexpr uint32_t kEventBadResult = 0x200;

// Page-table flags the core looks at.
inline constexpr uint16_t kPageTableKeep = 0x2000;
inline constexpr uint16_t kPageTableGuitar = 0x0800;
inline constexpr uint16_t kPageTableTrial = 0x1000;
inline constexpr uint16_t kKeptPageTableMask = 0x9FFF;

// What the view shows of the document: nothing yet, the part of the first
// page unpacked so far, or laid-out pages.
enum class PageDisplay : int32_t { kNothing, kPartialFirstPage, kPages };

// The control's bar: none, its buttons, or a download's progress in their place.
enum class BarMode : int32_t { kNone, kButtons, kProgress };

// Document kinds (log and save folders).
enum DocumentKind : int32_t { kDocumentFull = 0, kDocumentSample = 1, kDocumentTrial = 2, kDocumentFree = 3 };

// Embedded fonts: the largest font file unpacked from a document.
inline constexpr uint32_t kMaxEmbeddedFontBytes = 32u << 20;

// The dealer's side: report values, requests and replies. Without one given,
// the core makes its own (CDealerRequests, wired to the core).
class IDealerRequests {
public:
    virtual ~IDealerRequests() = default;
    virtual void TakeParams(const ViewerParams& params, uint32_t flags) = 0;
    // The document's INFO values; values the page or a reply set stay.
    virtual void TakeInfo(const score::CDigitalProduct& info) = 0;
    virtual bool CanTrade() = 0;
    virtual bool NeedsSignIn() = 0;
    virtual uint32_t TimeSeed() = 0;
    virtual void AddEventBits(uint32_t bits) = 0;
    virtual bool SendDealerRequest(const char* pageName, int32_t kind, const char* ecoOverride) = 0;
    // GoPending: the report text sent with `address`.
    virtual bool SendWithReport(const std::string& address, int32_t mode, bool playPossible) = 0;
    virtual bool ParseReply(const char* text) = 0;
    virtual void AddToCart() = 0;
};

// Finding and starting the desktop program.
class IPlayerLauncher {
public:
    virtual ~IPlayerLauncher() = default;
    virtual void ResetLookup() = 0;
    virtual bool FindProgram(bool guitar) = 0;
    virtual int HandOff(const std::string& path, bool guitar, bool cdMode) = 0;
    virtual void Terminate() = 0;
};

// The settings the core keeps: last zoom ("Zoom") and the save folders.
class IViewerSettings {
public:
    virtual ~IViewerSettings() = default;
    virtual bool ReadZoom(uint32_t& zoom) = 0;
    virtual void WriteZoom(uint32_t zoom) = 0;
    virtual bool ReadFolder(const char* name, std::string& folder) = 0;
    virtual void WriteFolder(const char* name, const std::string& folder) = 0;
    virtual void DeleteFolder(const char* name) = 0;
};
// The settings store's "Settings" key of the viewer.
IViewerSettings& StoreViewerSettings();

class CDealerRequests;

// The last part of a document's address ("a.mtd" of "http://h/a.mtd"), or
// the value after the last "=" of a query ("x.mtd" of "get?id=x.mtd").
std::string DocumentFileName(std::string_view address);

struct ViewerServices {
    IDealerRequests* dealer = nullptr;   // the core's own CDealerRequests when null
    IPlayerLauncher* launcher = nullptr;
    IViewerSettings* settings = nullptr; // the store's when null
    ViewerClock* clock = nullptr;        // the system's when null
};

// Process-wide state of all controls.
struct ViewerProcessState {
    std::atomic<int> liveInstances{0};
    int32_t lastZoom = kZoomNone;
    int32_t zoomAtStart = kZoomNone;
    int32_t scrollBarWidth = 0;
};
ViewerProcessState& ProcessState();

class CViewerCore : public IDownloadCore {
public:
    explicit CViewerCore(ViewerServices services = {});
    ~CViewerCore() override;
    CViewerCore(const CViewerCore&) = delete;
    CViewerCore& operator=(const CViewerCore&) = delete;

    // ---- Life ----
    bool Initialize(IUserView* view, IBrowServ* browser, ITagParameters* params);
    bool SetWindowSize(int32_t width, int32_t height, bool toolbar, DeviceContext* dc);
    void Detach(bool really);
    void Teardown();

    // ---- Display ----
    // True when a page of the document was drawn (not the waiting text).
    bool Paint(DeviceContext* dc, const platform::gfx::Rect& client);
    int DrawPage(DeviceContext* dc, int32_t page, uint32_t text, uint32_t background, DrawingMode mode);
    bool SetPage(int32_t page);
    bool PreviousPage(int32_t* distanceX = nullptr, int32_t* distanceY = nullptr);
    void SetZoom(int32_t mode);
    bool Layout();
    void Redisplay();
    void OnProgress(int reading) override;
    void OnMouseMove(int64_t milliseconds);
    bool GetMenuState(bool& multiPage, bool& canGoBack, bool& canGoForward, int32_t& zoom, bool& canPurchase,
                      bool& canPlay, bool& canSave);
    std::string GetTitle();
    // The caption of the core's message boxes: the title, or the viewer's
    // name when nothing names the document yet.
    std::string MessageCaption();
    void EndProgress();

    // ---- Commands ----
    bool Play();
    void Save();
    bool CanPlay();
    bool CanPurchase();
    void RefreshToolbar();
    void GoPending();
    void AddToCart();

    // ---- Downloads ----
    int32_t DecideContent(const char* contentType, const char* address, int32_t mode) override;
    int32_t ReadDownload(score::ReadCallback read, void* context) override;
    bool ParseReply(const char* text) override;
    void OnDownloadFailed(const char* address) override;
    void PostDocumentDone(bool cutOff, int32_t result) override;
    void PostShowReply() override;
    void ShowMessage(unsigned id) override;
    bool InDownloadMode() override;
    void OnDocumentDone(bool timedOut, int32_t result);
    void OnDocumentInfo();
    void OfferFonts();
    bool ChooseSaveName(bool sample);
    int32_t DocumentKind();

    // ---- State read by the window side and tests ----
    ScrollAxis& Horizontal() { return horizontal_; }
    ScrollAxis& Vertical() { return vertical_; }
    bool LayoutValid() const { return layoutValid_; }
    void InvalidateLayout() { layoutValid_ = false; }
    int32_t Page() const { return page_; }
    int32_t ZoomMode() const { return zoom_; }
    int32_t PagesReceived() const { return reader_.PageCount(); }
    score::MtdFile& Reader() { return reader_; }
    const ViewerParams& Params() const { return params_; }
    const char* StatusText() const { return statusText_.c_str(); }
    SaveProgress SaveState() const { return save_.State(); }
    PageDisplay DisplayState() const { return displayState_; }
    int32_t RequestKind() const { return requestKind_.load(); }
    void SetRequestKind(int32_t kind) { requestKind_ = kind; }
    uint32_t Flags() const { return flags_; }
    bool PlayableData() const { return download_.Playable(); }
    int32_t FirstSaveError() const { return save_.FirstError(); }
    uint32_t ReadPosition() const { return download_.Position(); }
    uint32_t DocumentEnd() const { return download_.End(); }
    FontInstall FontState() const { return fonts_.State(); }
    const StringSlot& FileName() const { return fileName_; }
    const StringSlot& SavePath() const { return save_.Path(); }
    const StringSlot& SavedPath() const { return save_.SavedPath(); }
    const StringSlot& PendingAddress() const { return pendingAddress_; }
    const StringSlot& RequestAddress() const { return requestAddress_; }
    const StringSlot& DocumentAddress() const { return documentAddress_; }
    const StringSlot& LastFontFile() const { return fonts_.LastFile(); }
    void SetPendingAddress(const char* address, bool fromSrc);
    void SetMessageText(const char* text) { SetHeapString(messageText_, text); }
    void SetStatusText(const std::string& text);
    void PostStatus();
    void ShowTitleStatus();
    bool Ask(unsigned id, const char* text);
    IUserView* View() { return view_; }
    IBrowServ* Browser() { return browser_; }
    bool SaveFileOpen() const { return save_.FileOpen(); }
    void CloseSaveFile();
    // The core's own dealer side; null when one was given.
    CDealerRequests* OwnDealer() { return ownDealer_.get(); }
    bool FontsToCheck() const { return fonts_.ToCheck(); }

private:
    friend struct CoreReadHooks;

    // Layout helpers.
    bool PickFitScale(int32_t mode, ScalePair& pair);
    // Reading (worker thread).
    int32_t ReadAndSave(void* buffer, int32_t count);
    static int32_t ReadAndSaveCallback(void* buffer, int32_t count, void* context);
    static int32_t ReadRemembered(void* buffer, int32_t count, void* context);
    int OnPageTableHeader(uint16_t flags, uint32_t containerSize);
    int NotePlayableData(uint32_t size, score::ReadCallback read, void* context);
    int ReadEmbeddedFont(uint32_t size, score::ReadCallback read, void* context);
    int StartSavingDownload(uint32_t containerSize);
    int WriteContainerHeader(uint32_t containerSize);
    int WriteSave(const void* data, size_t count);
    int32_t CopyDownloadToFile();
    int32_t ReadFontDownload();
    void PublishPartialFirstPage();
    // Window thread.
    int CreateTempFile(uint32_t extra);
    uint32_t TempNameSeed();
    bool RefetchIntoFile(int32_t kind);
    void SaveAsLoop();
    void WriteLogLine();
    bool AskSaveElsewhere(int code);
    bool IsLocalFile() const { return (flags_ & kFlagLocalFile) != 0; }
    bool IsGuitarDocument() const { return (reader_.PageTable().flags & kPageTableGuitar) != 0; }
    bool FindProgram();
    std::string String(unsigned id);
    bool CanDescribe() const;
    // A download has ended: the progress text gives way to the title.
    void EndProgressStatus();

    ViewerServices services_;
    std::unique_ptr<CDealerRequests> ownDealer_;
    IUserView* view_ = nullptr;
    IBrowServ* browser_ = nullptr;
    IViewerSettings* settings_ = nullptr;
    ViewerClock* clock_ = nullptr;
    ViewerParams params_;
    uint32_t flags_ = kFlagNotFullScreen;

    // Written by the reader's decompressor on the worker thread only.
    uint8_t* decodedPosition_ = nullptr;
    score::MtdFile reader_;
    std::string statusText_;
    StringSlot documentAddress_, fileName_, messageText_, requestAddress_, pendingAddress_;
    DownloadProgress download_;
    DocumentSave save_;
    ViewerFonts fonts_;
    int32_t page_ = 0;
    int32_t lastDrawnPage_ = -1;
    std::atomic<int32_t> requestKind_{kRequestNone};
    ScalePair deviceScale_;
    int32_t gap_ = 80;
    bool layoutValid_ = false;
    bool menu_ = true;
    bool bar_ = true;
    bool srcGiven_ = false;
    bool firstInstance_ = false;
    BarMode windowState_ = BarMode::kNone;
    int32_t zoom_ = kZoomWide;
    uint32_t textColor_ = 0, backgroundColor_ = kWhite, focal_ = kNoColor, colorBar_ = kNoColor;
    PageDisplay displayState_ = PageDisplay::kNothing;
    ScrollAxis horizontal_, vertical_;
    int64_t lastStatusPost_ = -2000;
    // The status text is a download's progress ("opening ...").
    bool progressStatus_ = false;
    bool attached_ = false;
    bool tornDown_ = false;
};

} // namespace viewer
