// The platform-free heart of the viewer control: one document and what the
// control does with it. The core's life, drawing, progress and commands tie
// together the pieces that each keep one concern: the page view (PageView),
// the host page's PARAMs (HostPage), the status shown to the host
// (HostStatus), what is fetched (RequestState), reading on the download
// worker (DocumentReading), saving (SaveCommands) and Play (PlayHandOff).
// Windows, files and the browser are reached only through IUserView and IBrowServ.
#pragma once

#include "score/document/mtdfile.h"
#include "viewer_control/browser_services.h"
#include "viewer_control/document_reading.h"
#include "viewer_control/document_save.h"
#include "viewer_control/download_core.h"
#include "viewer_control/download_progress.h"
#include "viewer_control/host_page.h"
#include "viewer_control/host_status.h"
#include "viewer_control/page_view.h"
#include "viewer_control/play_hand_off.h"
#include "viewer_control/report_bits.h"
#include "viewer_control/request_state.h"
#include "viewer_control/save_commands.h"
#include "viewer_control/save_name.h"
#include "viewer_control/scroll_axis.h"
#include "viewer_control/string_slot.h"
#include "viewer_control/tag_parameters.h"
#include "viewer_control/user_view.h"
#include "viewer_control/viewer_clock.h"
#include "viewer_control/viewer_fonts.h"
#include "viewer_control/viewer_settings.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace viewer {

// Download modes of the dealer's requests.
inline constexpr int32_t kDownloadModeSignIn = 2;
inline constexpr int32_t kDownloadModeReply = 3;

// Page-table flags the core looks at.
inline constexpr uint16_t kPageTableGuitar = 0x0800;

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
    // Lets go of the view and the browser (which stops the download first).
    void Teardown();

    // ---- Display ----
    // True when a page of the document was drawn (not the waiting text).
    bool Paint(DeviceContext* dc, const platform::gfx::Rect& client);
    bool SetPage(int32_t page);
    bool PreviousPage(int32_t* distanceX = nullptr, int32_t* distanceY = nullptr);
    void SetZoom(int32_t mode);
    void OnProgress(int reading) override;
    void OnMouseMove(int64_t milliseconds);
    bool GetMenuState(bool& multiPage, bool& canGoBack, bool& canGoForward, int32_t& zoom, bool& canPurchase,
                      bool& canPlay, bool& canSave);
    std::string GetTitle();
    // The caption of the core's message boxes: the title, or the viewer's
    // name when nothing names the document yet.
    std::string MessageCaption();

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

    // ---- The parts, for the window side, the dealer side and tests ----
    PageView& View() { return pageView_; }
    const PageView& View() const { return pageView_; }
    const HostPage& Host() const { return hostPage_; }
    HostStatus& Status() { return status_; }
    const HostStatus& Status() const { return status_; }
    RequestState& Requests() { return requests_; }
    const RequestState& Requests() const { return requests_; }
    const DownloadProgress& Progress() const { return download_; }
    const DocumentSave& Saving() const { return save_; }
    const ViewerFonts& Fonts() const { return fonts_; }
    score::MtdFile& Reader() { return reader_; }
    // The page table marks the document as one for guitar.
    bool IsGuitarDocument() const { return (reader_.PageTable().flags & kPageTableGuitar) != 0; }
    const StringSlot& FileName() const { return fileName_; }
    void SetMessageText(const char* text) { SetHeapString(messageText_, text); }
    void PostStatus();
    void ShowTitleStatus();
    IUserView* UserView() { return view_; }
    IBrowServ* Browser() { return browser_; }
    void CloseSaveFile();
    // The core's own dealer side; null when one was given.
    CDealerRequests* OwnDealer() { return ownDealer_.get(); }

private:
    // Where the core is in its life: Teardown runs once, and lets go of the
    // process's count only when Initialize took part in it.
    enum class Life : int32_t { kNew, kAttached, kTornDown };

    bool Layout();
    void Redisplay();
    int DrawPage(DeviceContext* dc, int32_t page, uint32_t background, DrawingMode mode);
    void EndProgress();
    // A download has ended: the progress text gives way to the title.
    void EndProgressStatus();
    uint32_t TempNameSeed();
    bool RefetchIntoFile(int32_t kind);
    bool Ask(unsigned id, const char* text);
    bool FindProgram();
    std::string String(unsigned id);
    bool CanDescribe() const;

    // With the store's settings and the system's clock where none were given.
    ViewerServices services_;
    std::unique_ptr<CDealerRequests> ownDealer_;
    IUserView* view_ = nullptr;
    IBrowServ* browser_ = nullptr;
    PlayHandOff play_;
    HostPage hostPage_;
    HostStatus status_;
    RequestState requests_;
    PageView pageView_;
    // Reads on the download worker; made before the reader, which writes
    // where its decompressor has got to into it.
    DocumentReading reading_;
    score::MtdFile reader_;
    StringSlot fileName_, messageText_;
    DownloadProgress download_;
    DocumentSave save_;
    SaveCommands saving_;
    ViewerFonts fonts_;
    Life life_ = Life::kNew;
};

} // namespace viewer
