// The viewer core: life, layout, painting, progress, pages, zoom, Play,
// Save, the pending address and the status text.
#include "viewer_control/viewer_core.h"

#include "common/registry_key.h"
#include "common/settings.h"
#include "platform/ascii_text.h"
#include "platform/gfx/dc_objects.h"
#include "resources/string_ids.h"
#include "score/draw/drawcode.h"
#include "score/draw/drawdevice.h"
#include "viewer_control/dealer_requests.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

using score::DrawBackEndState;
using score::DrawDevice;
using score::DrawOps;
using score::MakeTag;
using score::NewDrawDevice;
using score::PageInfo;
using score::RunPageCode;
using score::kMtdNoMemory;
using score::kMtdOk;

namespace viewer {

namespace {

// The middle fallback line when there is neither a message text nor a file name.
constexpr const char* kRevisionLine = "Rev. 1.20.0";

class SystemClock final : public ViewerClock {
public:
    int64_t MonotonicMilliseconds() override
    {
        // The steady clock never goes back, so differences between readings are safe to use for
        // pacing.
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    int64_t UnixSeconds() override
    {
        // Seconds since the Unix epoch in UTC, taken from the system clock, which may be reset.
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
};

class StoreSettings final : public IViewerSettings {
public:
    bool ReadZoom(uint32_t& zoom) override
    {
        // When nothing is stored, `zoom` is left untouched and the result is false.
        std::optional<uint32_t> stored = settings_.Zoom();
        if (!stored)
            return false;
        zoom = *stored;
        return true;
    }
    void WriteZoom(uint32_t zoom) override { settings_.SetZoom(zoom); }
    bool ReadFolder(const char* name, std::string& folder) override
    {
        std::optional<std::string> value = settings_.Folder(FolderOf(name));
        if (!value)
            return false;
        folder = *value;
        return true;
    }
    void WriteFolder(const char* name, const std::string& folder) override
    {
        settings_.SetFolder(FolderOf(name), folder);
    }
    void DeleteFolder(const char* name) override { settings_.ForgetFolder(FolderOf(name)); }

private:
    // The core names its two folders by their value names.
    static common::MusicFolder FolderOf(const char* name)
    {
        // Only the samples value name matches, ignoring case; every other name, null included,
        // maps to the own-music folder.
        return platform::ascii::EqualsNoCase(name, common::settings_keys::kSamples) ? common::MusicFolder::kSamples
                                                                            : common::MusicFolder::kOwn;
    }

    common::ViewerSettings settings_;
};

} // namespace

// Each factory below returns one process-wide instance, built on its first call.
ViewerClock& SystemViewerClock()
{
    static SystemClock clock;
    return clock;
}

IViewerSettings& StoreViewerSettings()
{
    static StoreSettings settings;
    return settings;
}

ViewerProcessState& ProcessState()
{
    static ViewerProcessState state;
    return state;
}

namespace {

// The store's settings and the system's clock where none were given.
ViewerServices WithDefaults(ViewerServices services)
{
    // Only the services left empty are filled; a supplied settings store or clock is kept.
    if (!services.settings)
        services.settings = &StoreViewerSettings();
    if (!services.clock)
        services.clock = &SystemViewerClock();
    return services;
}

} // namespace

// The lambdas capture `this` and run only later, once the core is whole. reader_ is built from
// reading_'s decoded slot, so reading_ must come first in the class's member order.
CViewerCore::CViewerCore(ViewerServices services)
    : services_(WithDefaults(services)), play_(services.launcher),
      reading_(ReadingContext{reader_, download_, save_, fonts_, requests_, hostPage_, view_,
                            [this] { return TempNameSeed(); }}),
      reader_(reading_.DecodedSlot()),
      saving_(SaveContext{save_, reader_, fileName_, requests_, view_, services_.settings, services_.clock, [this] { return GetTitle(); },
                        [this](unsigned id) { return Ask(id, nullptr); },
                        [this](uint32_t bits) {
                            if (services_.dealer)
                                services_.dealer->AddEventBits(bits);
                        },
                        [this](int32_t kind) { return RefetchIntoFile(kind); }, [this] { return TempNameSeed(); }})
{
    // With no dealer supplied, the core makes and owns one, wired back to its own program lookup
    // and font-check state, and routes every dealer call through it.
    if (!services_.dealer) {
        DealerHooks hooks;
        hooks.findProgram = [this] { return FindProgram(); };
        hooks.fontsToCheck = [this] { return fonts_.ToCheck(); };
        hooks.setFontsToCheck = [this](bool check) { fonts_.SetToCheck(check); };
        ownDealer_ = std::make_unique<CDealerRequests>(*services_.clock, std::move(hooks));
        ownDealer_->AttachCore(this);
        services_.dealer = ownDealer_.get();
    }
}

CViewerCore::~CViewerCore()
{
    // Teardown guards against a second run, so an explicit teardown before destruction is
    // harmless.
    Teardown();
}

std::string CViewerCore::String(unsigned id)
{
    // Without a view every string is empty.
    return view_ ? view_->GetString(id) : std::string();
}

// ---------------------------------------------------------------- life

bool CViewerCore::Initialize(IUserView* view, IBrowServ* browser, ITagParameters* params)
{
    view_ = view;
    browser_ = browser;
    if (view_)
        view_->AttachViewer(this);
    if (browser_)
        browser_->AttachViewer(this);
    // Only a new core becomes attached; a core that was torn down stays torn down.
    if (life_ == Life::kNew)
        life_ = Life::kAttached;

    hostPage_.Take(ReadTagParameters(params, [this](uint8_t r, uint8_t g, uint8_t b) {
        // Without a view the colour is packed as red | green<<8 | blue<<16, so (1,2,3) gives
        // 0x030201.
        return view_ ? view_->MakeColor(r, g, b) : uint32_t{r} | uint32_t{g} << 8 | uint32_t{b} << 16;
    }));
    const ViewerParams& page = hostPage_.Params();
    pageView_.SetGap(page.gap);
    pageView_.SetPage(page.page);
    pageView_.Horizontal().position = page.x;
    pageView_.Vertical().position = page.y;
    if (!page.pendingAddress.empty())
        requests_.SetPending(page.pendingAddress.c_str(), page.srcGiven);
    messageText_.Set(page.message);

    ViewerProcessState& process = ProcessState();
    // fetch_add returns the count before the increment, so only the instance that raised it from 0
    // to 1 is the first.
    bool firstInstance = process.liveInstances.fetch_add(1) + 1 == 1;
    if (firstInstance) {
        uint32_t zoom = 0;
        // Only stored zooms below kZoomNone are used. zoomAtStart records the starting value so
        // that Teardown can tell whether the zoom changed.
        if (services_.settings->ReadZoom(zoom) && zoom < kZoomNone)
            process.lastZoom = static_cast<int32_t>(zoom);
        process.zoomAtStart = process.lastZoom;
        if (view_)
            process.scrollBarWidth = view_->GetScrollBarWidth();
    } else {
        // Later instances are flagged before the flags reach the dealer below.
        hostPage_.AddFlags(kFlagNotFirstInstance);
    }
    common::MigrateLegacySettings();
    if (services_.dealer)
        services_.dealer->TakeParams(page, hostPage_.Flags());
    pageView_.SetZoom(hostPage_.StartZoom(process.lastZoom));
    return true;
}

bool CViewerCore::SetWindowSize(int32_t width, int32_t height, bool toolbar, DeviceContext* dc)
{
    pageView_.SetWindowSize(width, height);
    if (!view_)
        return false;
    std::string folder;
    if (browser_)
        browser_->GetModuleFolder(folder);
    if (!view_->InstallFonts(folder, dc))
        view_->ShowMessage(String(platform::kIdsViewerName).c_str(), platform::kIdsNoMusicFont, nullptr);
    // A pending address is followed only when no file is open yet; the work is posted to the
    // window thread.
    if (!fileName_.IsSet() && requests_.Pending().IsSet())
        view_->PostGoPending();
    pageView_.SetWindowSize(width, height);
    ViewColors& colors = hostPage_.Colors();
    // Without a toolbar the bar gets kNoColor.
    view_->SetColors(colors.text, colors.background, toolbar ? colors.bar : kNoColor, colors.focal, dc);
    if (toolbar) {
        status_.ShowButtons();
        view_->CheckZoomButton(pageView_.Zoom());
    }
    return true;
}

void CViewerCore::Teardown()
{
    if (life_ == Life::kTornDown)
        return;
    // Read before being overwritten: only an attached core gives back its count and zoom below.
    bool attached = life_ == Life::kAttached;
    life_ = Life::kTornDown;
    // Order matters. The browser goes first, then the save file is closed while view_ can still
    // close and remove it, then the view is detached.
    if (view_ && browser_) {
        // The browser side stops the download and joins its worker first, so
        // nothing of the worker runs on this core afterwards.
        browser_->DetachViewer();
        CloseSaveFile();
        view_->DetachViewer();
        view_ = nullptr;
        browser_ = nullptr;
    }
    if (!attached)
        return;
    ViewerProcessState& process = ProcessState();
    int live = process.liveInstances.load();
    // Decrements without ever going below zero. On success `live` holds the count before the
    // decrement, so 1 means this was the last instance.
    while (live > 0 && !process.liveInstances.compare_exchange_weak(live, live - 1)) {
    }
    // The last instance writes the zoom only if it changed during the process and is a real mode.
    if (live == 1 && process.lastZoom != process.zoomAtStart && process.lastZoom < kZoomNone) {
        process.zoomAtStart = process.lastZoom;
        services_.settings->WriteZoom(static_cast<uint32_t>(process.lastZoom));
    }
    play_.Terminate();
}

// ---------------------------------------------------------------- layout

bool CViewerCore::Layout()
{
    if (!pageView_.HasWindow())
        return false;
    // Full-page zoom needs the view's device scale, read once from the view's own device context.
    if (pageView_.Zoom() == kZoomFull && !pageView_.DeviceScaleKnown())
        view_->GetScaling(nullptr, pageView_.DeviceScale());
    const PageInfo& info = reader_.PageInformation();
    // A failed fit leaves the scroll bars unchanged.
    if (!pageView_.Fit(PageArea{info.areaLeft, info.areaTop, info.areaWidth, info.areaHeight},
                       ProcessState().scrollBarWidth))
        return false;
    ScrollInfo verticalInfo = pageView_.Vertical().FillScrollInfo();
    ScrollInfo horizontalInfo = pageView_.Horizontal().FillScrollInfo();
    view_->SetScrollBar(kVerticalBar, verticalInfo);
    view_->SetScrollBar(kHorizontalBar, horizontalInfo);
    return true;
}

void CViewerCore::Redisplay()
{
    if (!view_)
        return;
    view_->InvalidateView();
    view_->ClampScrollPosition(pageView_.Vertical().minimum, pageView_.Horizontal().minimum);
}

bool CViewerCore::SetPage(int32_t page)
{
    int32_t received = reader_.PageCount();
    // Clamped to the received pages; with 3 pages, 7 becomes 2, and with none every page is 0. An
    // unchanged page returns false and redraws nothing.
    page = received > 0 ? std::clamp(page, 0, received - 1) : 0;
    if (page == pageView_.Page())
        return false;
    pageView_.SetPage(page);
    // A single-page document shows no page number.
    if (view_ && received != 1)
        view_->ShowPageNumber(page);
    Redisplay();
    return true;
}

bool CViewerCore::PreviousPage(int32_t* distanceX, int32_t* distanceY)
{
    // Moves to the bottom of the previous page. The scroll distances are reported only when both
    // pointers are given.
    if (pageView_.Page() <= 0 || !SetPage(pageView_.Page() - 1))
        return false;
    if (distanceX && distanceY) {
        int32_t value = 0;
        *distanceX = pageView_.Vertical().Scroll(kScrollBottom, value);
        *distanceY = value;
    }
    return true;
}

void CViewerCore::SetZoom(int32_t mode)
{
    // Modes outside kZoomFull..kZoomHigh are ignored.
    if (mode < kZoomFull || mode > kZoomHigh)
        return;
    pageView_.SetZoom(mode);
    // The process-wide zoom is what Teardown may store and what later instances start from.
    ProcessState().lastZoom = mode;
    if (view_)
        view_->CheckZoomButton(mode);
    Redisplay();
    // The layout is marked stale and then rebuilt at once when a view exists.
    pageView_.InvalidateLayout();
    if (view_)
        Layout();
}

// ---------------------------------------------------------------- painting

bool CViewerCore::Paint(DeviceContext* dc, const platform::gfx::Rect& client)
{
    if (!view_)
        return false;
    const int32_t page = pageView_.Page();
    // A page not yet received draws three centred lines instead. The middle line is the message
    // text (unless the download failed), else the file name, else the revision line; the failure
    // line appears only when its string is non-empty.
    if (page >= reader_.PageCount() && pageView_.Display() != PageDisplay::kPartialFirstPage) {
        std::string name = String(platform::kIdsViewerName);
        bool failed = browser_ && browser_->HasDownloadFailed();
        std::string failure = failed ? String(platform::kIdsReadFailed) : std::string();
        const char* middle = kRevisionLine;
        if (!failed && messageText_.IsSet())
            middle = messageText_.Text();
        else if (fileName_.IsSet())
            middle = fileName_.Text();
        view_->DrawCenteredLines(dc, name.empty() ? nullptr : name.c_str(), middle,
                                 failed && !failure.empty() ? failure.c_str() : nullptr, client);
        return false;
    }
    // Full-page zoom draws in twips, and its scale is read from this context if still unknown.
    if (pageView_.Zoom() == kZoomFull) {
        view_->SetTwipsMapping(dc);
        if (pageView_.DeviceScale().pixels == 0)
            view_->GetScaling(dc, pageView_.DeviceScale());
    }
    if (!pageView_.LayoutValid() && !Layout())
        return false;
    PageScaling scaling;
    // 2 while the first page is only partly here, otherwise 1 or 0 according to whether the page
    // or scroll changed since the last draw.
    if (pageView_.Display() == PageDisplay::kPartialFirstPage)
        scaling.changeKind = 2;
    else
        scaling.changeKind = pageView_.TakeDrawChanges() ? 1 : 0;
    const ScrollAxis& horizontal = pageView_.Horizontal();
    const ScrollAxis& vertical = pageView_.Vertical();
    scaling.viewWidth = horizontal.viewExtent;
    scaling.viewHeight = vertical.viewExtent;
    scaling.visibleWidth = horizontal.visibleExtent;
    scaling.visibleHeight = vertical.visibleExtent;
    scaling.originX = horizontal.position;
    scaling.originY = vertical.position;
    // The view may replace `dc` here, so the page is drawn on whichever context it leaves.
    view_->SetPageScaling(dc, scaling);
    DrawPage(dc, page, hostPage_.Colors().background, kDrawScreenBySetting);
    return true;
}

int CViewerCore::DrawPage(DeviceContext* dc, int32_t page, uint32_t background, DrawingMode mode)
{
    // Each failure to set up drawing reports kMtdNoMemory.
    if (!view_)
        return kMtdNoMemory;
    DrawBackEndState* state = nullptr;
    const DrawOps* ops = view_->BeginRender(dc, mode, &state);
    if (!ops)
        return kMtdNoMemory;
    std::unique_ptr<DrawDevice> device = NewDrawDevice(state, ops);
    if (!device)
        return kMtdNoMemory;
    uintptr_t token = 0;
    int result = kMtdOk;
    int32_t size = 0;
    const uint8_t* code = reader_.GetPage(page, &size);
    view_->PrepareDevice(device.get(), &token, background);
    // Stored page code is run directly. Page 0 that is still arriving is drawn from the downloaded
    // part, and any other missing page draws nothing.
    if (code) {
        result = RunPageCode(device.get(), &reader_, code, size);
    } else if (pageView_.Display() == PageDisplay::kPartialFirstPage && page == 0) {
        result = download_.DrawPartial([&](const uint8_t* partial, size_t length) {
            return RunPageCode(device.get(), &reader_, partial, static_cast<int32_t>(length));
        });
    }
    view_->EndRender(device.get(), state, token);
    return result;
}

// ---------------------------------------------------------------- progress and status

void CViewerCore::OnProgress(int reading)
{
    if (!view_)
        return;
    const int32_t page = pageView_.Page();
    const PageDisplay before = pageView_.Display();
    // A received page, or a finished download, switches to the page display once layout succeeds.
    // Otherwise only a new partial first page is shown.
    bool pageThere = page >= 0 && page < reader_.PageCount();
    if (pageThere || !reading) {
        if (before != PageDisplay::kPages && Layout()) {
            pageView_.SetDisplay(PageDisplay::kPages);
            // A display already showing something has its redraw posted; the first display
            // invalidates the view directly.
            if (before != PageDisplay::kNothing)
                view_->PostRedraw();
            else
                view_->InvalidateView();
        }
    } else {
        if (page == 0 && download_.TakeNewPartial()) {
            pageView_.SetDisplay(PageDisplay::kPartialFirstPage);
            if (before != PageDisplay::kNothing)
                view_->PostRedraw();
            else
                view_->InvalidateView();
        }
    }
    int32_t percent = 0;
    // Progress is reported only for downloads, never for local files, and only when the download
    // has a new percentage.
    if (!hostPage_.IsLocalFile() && download_.TakeProgress(&percent)) {
        if (status_.Bar() == BarMode::kProgress)
            view_->ShowProgress(percent);
        status_.SetProgress(download_.StatusText(GetTitle(), percent, reader_.PageCount()));
        PostStatus();
    }
}

void CViewerCore::EndProgressStatus()
{
    // The title's own rule posts it only under the mouse; a progress text
    // left standing would say the document is still arriving.
    if (!status_.ShowsProgress())
        return;
    status_.Set(GetTitle());
    PostStatus();
}

void CViewerCore::PostStatus()
{
    // An empty status text is never sent to the browser.
    if (browser_ && !status_.Text().empty())
        browser_->SetStatusText(status_.Text().c_str());
}

void CViewerCore::ShowTitleStatus()
{
    status_.Set(GetTitle());
    // The title is posted only while the cursor is over the view; otherwise it waits for the next
    // mouse move.
    if (view_ && view_->IsCursorInView())
        PostStatus();
}

void CViewerCore::OnMouseMove(int64_t milliseconds)
{
    // The status keeps the mouse timing and decides whether this move should post the text.
    if (status_.TakeMouseMove(milliseconds))
        PostStatus();
}

bool CViewerCore::CanDescribe() const
{
    // While a worker reads, the reader's INFO may still be written; once a
    // page is stored the describing chunks are settled.
    return reader_.PageCount() > 0 || !download_.Reading();
}

std::string CViewerCore::GetTitle()
{
    // The document's own title counts only once describing is safe and it is non-empty. After it
    // comes the file name, then the pending address's text.
    if (CanDescribe()) {
        const char* title = reader_.GetInfo(MakeTag("INAM"));
        if (title && *title)
            return title;
    }
    if (fileName_.IsSet())
        return fileName_.Value();
    return requests_.Pending().Text();
}

std::string CViewerCore::MessageCaption()
{
    std::string title = GetTitle();
    const StringSlot& pending = requests_.Pending();
    // Falls back to the viewer's name when the title is empty, or when neither a file name nor a
    // pending address is set and the title is just the pending slot's text.
    if (title.empty() || (!fileName_.IsSet() && !pending.IsSet() && title == pending.Text()))
        return String(platform::kIdsViewerName);
    return title;
}

void CViewerCore::EndProgress()
{
    if (status_.EndProgress() && view_)
        view_->EndProgress();
}

bool CViewerCore::GetMenuState(bool& multiPage, bool& canGoBack, bool& canGoForward, int32_t& zoom,
                               bool& canPurchase, bool& canPlay, bool& canSave)
{
    // Returns false without filling anything when the host page gave no menu parameter.
    if (!hostPage_.Params().menu)
        return false;
    int32_t received = reader_.PageCount();
    // Declared pages count as well, so a document still arriving can already report several pages.
    multiPage = download_.DeclaredPages() > 1 || received > 1;
    canGoBack = pageView_.Page() > 0;
    canGoForward = pageView_.Page() + 1 < received;
    zoom = pageView_.Zoom();
    canPurchase = CanPurchase();
    canPlay = CanPlay();
    canSave = save_.State() == kSaveDone;
    return true;
}

// ---------------------------------------------------------------- commands

bool CViewerCore::FindProgram()
{
    return play_.FindProgram(IsGuitarDocument());
}

bool CViewerCore::Ask(unsigned id, const char* text)
{
    return view_ && view_->AskYesNo(id, MessageCaption().c_str(), text);
}

bool CViewerCore::CanPurchase()
{
    return services_.dealer && services_.dealer->CanTrade() && !hostPage_.Params().crtOff;
}

bool CViewerCore::CanPlay()
{
    PlayFacts facts;
    facts.ply = hostPage_.Params().ply;
    facts.downloadDone = save_.State() == kSaveDone;
    facts.saved = save_.SavedPath().IsSet();
    facts.canTrade = services_.dealer && services_.dealer->CanTrade();
    facts.localFile = hostPage_.IsLocalFile();
    facts.playable = download_.Playable();
    facts.guitar = IsGuitarDocument();
    // Only the undecided case goes on to search for a program.
    switch (OfferPlay(facts)) {
    case PlayOffer::kYes:
        return true;
    case PlayOffer::kNo:
        return false;
    case PlayOffer::kIfProgramFound:
        break;
    }
    return FindProgram();
}

void CViewerCore::RefreshToolbar()
{
    // Only a bar in button mode is refreshed.
    if (status_.Bar() != BarMode::kButtons || !view_)
        return;
    int32_t pages = download_.DeclaredPages();
    view_->ShowToolbar(CanPurchase(), pages >= 1, CanPlay(), save_.State() == kSaveDone, pages);
}

void CViewerCore::AddToCart()
{
    if (services_.dealer)
        services_.dealer->AddToCart();
}

uint32_t CViewerCore::TempNameSeed()
{
    int32_t size = 0;
    reader_.GetPage(0, &size);
    // Unsigned sum that wraps on overflow. For example, page size 1000 plus 1 700 000 000 seconds
    // gives 1 700 001 000, before the dealer's seed is added.
    uint32_t seed = static_cast<uint32_t>(size) + static_cast<uint32_t>(services_.clock->UnixSeconds());
    if (services_.dealer)
        seed += services_.dealer->TimeSeed();
    return seed;
}

void CViewerCore::CloseSaveFile()
{
    // The handle is taken out of the save state, so it is closed only once.
    FileHandle handle = save_.TakeFile();
    if (handle != kInvalidFile && view_)
        view_->CloseFile(handle);
    // A file not marked to be kept is deleted and its path forgotten.
    if (!save_.KeepFile() && save_.Path().IsSet()) {
        if (view_)
            view_->RemoveFile(save_.Path().Value());
        save_.Path().Unset();
    }
}

bool CViewerCore::RefetchIntoFile(int32_t kind)
{
    if (!save_.FileOpen())
        return false;
    bool started = false;
    // A playable document is fetched again through a dealer sample request; otherwise the document
    // address is downloaded anew.
    if (CanPlay() && services_.dealer)
        started = services_.dealer->SendDealerRequest("sample", kind, nullptr);
    else if (browser_)
        started = browser_->StartDownload(requests_.Document().Value(), kDownloadModeDocument);
    // On failure the request is dropped and the save file closed, which also deletes a file not
    // marked to be kept.
    if (!started) {
        requests_.SetKind(kRequestNone);
        CloseSaveFile();
    }
    return started;
}

bool CViewerCore::Play()
{
    play_.ResetLookup();
    if (!view_)
        return false;
    // With nothing saved yet, Play only starts fetching into a temporary file and returns false. A
    // failure to create the file shows the error and clears the file name.
    if (!save_.SavedPath().IsSet()) {
        int code = saving_.CreateTempFile(0);
        if (code != 0) {
            view_->ShowFileError(code, fileName_.Text(), platform::kIdsNoTempFile);
            fileName_.Unset();
        } else {
            save_.Path().Set(fileName_.Value());
            requests_.SetKind(kRequestSampleForPlaying);
            RefetchIntoFile(kRequestSampleForPlaying);
        }
        return false;
    }
    bool guitar = IsGuitarDocument();
    // A non-guitar document without play data needs a program. Declining the question, or finding
    // no program, still returns true without a hand-off.
    if (!download_.Playable() && !guitar) {
        if (FindProgram()) {
            if (!Ask(platform::kIdsLacksPlayData, nullptr))
                return true;
        } else {
            view_->ShowMessage(MessageCaption().c_str(), platform::kIdsNoPlayableSample, nullptr);
            return true;
        }
    }
    play_.HandOff(save_.SavedPath().Value(), guitar, hostPage_.Params().cdMode != 0);
    return true;
}

void CViewerCore::Save()
{
    saving_.Save();
}

void CViewerCore::GoPending()
{
    if (!requests_.Pending().IsSet() || !browser_)
        return;
    // A font download keeps its request kind; every other kind is cleared before the route is
    // taken.
    if (requests_.Kind() != kRequestFontDownload)
        requests_.SetKind(kRequestNone);
    const std::string address = requests_.Pending().Value();
    bool started = false;
    switch (requests_.TakeRoute()) {
    case PendingRoute::kDocument:
        started = browser_->StartDownload(address, kDownloadModeDocument);
        break;
    case PendingRoute::kDealerPage:
        started = services_.dealer && services_.dealer->SendWithReport(address, kDownloadModeReply, FindProgram());
        break;
    case PendingRoute::kReply:
        started = browser_->StartDownload(address, kDownloadModeReply);
        break;
    case PendingRoute::kNone:
        break;
    }
    // The pending address is marked started only when a download actually began.
    if (started)
        requests_.PendingStarted();
}

// ---------------------------------------------------------------- replies and failures

bool CViewerCore::ParseReply(const char* text)
{
    // A null text or a missing dealer gives false.
    return text && services_.dealer && services_.dealer->ParseReply(text);
}

void CViewerCore::PostDocumentDone(bool cutOff, int32_t result)
{
    if (view_)
        view_->PostDocumentDone(cutOff, result);
}

bool CViewerCore::InDownloadMode()
{
    // Only the core's own dealer is asked; a supplied dealer always gives false.
    return ownDealer_ && ownDealer_->Values().downloadMode;
}

void CViewerCore::PostShowReply()
{
    if (view_)
        view_->PostShowReply();
}

void CViewerCore::ShowMessage(unsigned id)
{
    if (view_)
        view_->ShowMessage(MessageCaption().c_str(), id, nullptr);
}

void CViewerCore::OnDownloadFailed(const char* address)
{
    if (!view_)
        return;
    if (address) {
        // A failure before any document arrived has no file name yet: the
        // address that failed names it, else the viewer does.
        std::string caption = fileName_.IsSet() ? fileName_.Value() : DocumentFileName(address);
        if (caption.empty())
            caption = String(platform::kIdsViewerName);
        view_->ShowMessage(caption.c_str(), platform::kIdsDealerUnreachable, address);
    }
    // A standing progress text is replaced by the title, otherwise the title follows its usual
    // under-the-mouse rule.
    if (status_.ShowsProgress())
        EndProgressStatus();
    else
        ShowTitleStatus();
    view_->StopButtonTimers();
    CloseSaveFile();
    EndProgress();
    // With no page received, the view is invalidated so Paint draws the fallback lines with the
    // failure text.
    if (reader_.PageCount() == 0)
        view_->InvalidateView();
}

} // namespace viewer
