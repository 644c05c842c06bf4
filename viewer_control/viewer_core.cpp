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

constexpr const char* kRevisionLine = "Rev. 1.20.0";
constexpr size_t kStatusLength = 95;
constexpr int64_t kStatusRepostMs = 2000;

class SystemClock final : public ViewerClock {
public:
    int64_t MonotonicMilliseconds() override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    int64_t UnixSeconds() override
    {
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
};

class StoreSettings final : public IViewerSettings {
public:
    bool ReadZoom(uint32_t& zoom) override
    {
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
        return platform::ascii::EqualsNoCase(name, common::settings_keys::kSamples) ? common::MusicFolder::kSamples
                                                                            : common::MusicFolder::kOwn;
    }

    common::ViewerSettings settings_;
};

} // namespace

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

CViewerCore::CViewerCore(ViewerServices services)
    : services_(services), reader_(&decodedPosition_)
{
    settings_ = services_.settings ? services_.settings : &StoreViewerSettings();
    clock_ = services_.clock ? services_.clock : &SystemViewerClock();
    if (!services_.dealer) {
        DealerHooks hooks;
        hooks.findProgram = [this] { return FindProgram(); };
        hooks.fontsToCheck = [this] { return fonts_.ToCheck(); };
        hooks.setFontsToCheck = [this](bool check) { fonts_.SetToCheck(check); };
        ownDealer_ = std::make_unique<CDealerRequests>(*clock_, std::move(hooks));
        ownDealer_->AttachCore(this);
        services_.dealer = ownDealer_.get();
    }
}

CViewerCore::~CViewerCore()
{
    Teardown();
}

std::string CViewerCore::String(unsigned id)
{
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
    attached_ = true;

    params_ = ReadTagParameters(params, [this](uint8_t r, uint8_t g, uint8_t b) {
        return view_ ? view_->MakeColor(r, g, b) : uint32_t{r} | uint32_t{g} << 8 | uint32_t{b} << 16;
    });
    backgroundColor_ = params_.background;
    textColor_ = params_.text;
    focal_ = params_.focal;
    colorBar_ = params_.colorBar;
    gap_ = params_.gap;
    bar_ = params_.bar;
    menu_ = params_.menu;
    page_ = params_.page;
    horizontal_.position = params_.x;
    vertical_.position = params_.y;
    if (!params_.pendingAddress.empty())
        pendingAddress_.Set(params_.pendingAddress);
    srcGiven_ = params_.srcGiven;
    messageText_.Set(params_.message);
    if (params_.fullScreen)
        flags_ &= ~kFlagNotFullScreen;

    ViewerProcessState& process = ProcessState();
    firstInstance_ = process.liveInstances.fetch_add(1) + 1 == 1;
    if (firstInstance_) {
        uint32_t zoom = 0;
        if (settings_->ReadZoom(zoom) && zoom < kZoomNone)
            process.lastZoom = static_cast<int32_t>(zoom);
        process.zoomAtStart = process.lastZoom;
        if (view_)
            process.scrollBarWidth = view_->GetScrollBarWidth();
    } else {
        flags_ |= kFlagNotFirstInstance;
    }
    common::MigrateLegacySettings();
    if (services_.dealer)
        services_.dealer->TakeParams(params_, flags_);

    if (params_.fit != kNotGiven)
        zoom_ = params_.fit;
    else if (process.lastZoom < kZoomNone)
        zoom_ = process.lastZoom;
    else
        zoom_ = kZoomWide;
    return true;
}

bool CViewerCore::SetWindowSize(int32_t width, int32_t height, bool toolbar, DeviceContext* dc)
{
    auto setExtents = [&] {
        layoutValid_ = false;
        horizontal_.viewExtent = horizontal_.windowExtent = width;
        vertical_.viewExtent = vertical_.windowExtent = height;
    };
    setExtents();
    if (!view_)
        return false;
    std::string folder;
    if (browser_)
        browser_->GetModuleFolder(folder);
    if (!view_->InstallFonts(folder, dc))
        view_->ShowMessage(String(platform::kIdsViewerName).c_str(), platform::kIdsNoMusicFont, nullptr);
    if (!fileName_.IsSet() && pendingAddress_.IsSet())
        view_->PostGoPending();
    setExtents();
    view_->SetColors(textColor_, backgroundColor_, toolbar ? colorBar_ : kNoColor, focal_, dc);
    if (toolbar) {
        windowState_ = BarMode::kButtons;
        view_->CheckZoomButton(zoom_);
    }
    return true;
}

void CViewerCore::Detach(bool really)
{
    if (!really || !view_ || !browser_)
        return;
    // The browser side stops the download and joins its worker first, so
    // nothing of the worker runs on this core afterwards.
    browser_->DetachViewer();
    CloseSaveFile();
    view_->DetachViewer();
    view_ = nullptr;
    browser_ = nullptr;
}

void CViewerCore::Teardown()
{
    if (tornDown_)
        return;
    tornDown_ = true;
    Detach(true);
    if (!attached_)
        return;
    ViewerProcessState& process = ProcessState();
    int live = process.liveInstances.load();
    while (live > 0 && !process.liveInstances.compare_exchange_weak(live, live - 1)) {
    }
    if (live == 1 && process.lastZoom != process.zoomAtStart && process.lastZoom < kZoomNone) {
        process.zoomAtStart = process.lastZoom;
        settings_->WriteZoom(static_cast<uint32_t>(process.lastZoom));
    }
    if (services_.launcher)
        services_.launcher->Terminate();
}

// ---------------------------------------------------------------- layout

bool CViewerCore::PickFitScale(int32_t mode, ScalePair& pair)
{
    bool horizontalPair;
    if (mode == kZoomWide)
        horizontalPair = true;
    else if (mode == kZoomHigh)
        horizontalPair = false;
    else
        horizontalPair = int64_t{vertical_.windowExtent} * horizontal_.viewExtent
                         < int64_t{vertical_.viewExtent} * horizontal_.windowExtent;
    const ScrollAxis& axis = horizontalPair ? horizontal_ : vertical_;
    pair.pixels = axis.viewExtent;
    pair.twips = axis.pageExtent;
    return horizontalPair;
}

bool CViewerCore::Layout()
{
    if (horizontal_.windowExtent <= 0 || vertical_.windowExtent <= 0)
        return false;
    int32_t bar = ProcessState().scrollBarWidth;
    horizontal_.viewExtent = horizontal_.windowExtent;
    vertical_.viewExtent = vertical_.windowExtent;
    const PageInfo& info = reader_.PageInformation();
    horizontal_.pageOrigin = info.areaLeft;
    vertical_.pageOrigin = info.areaTop;
    horizontal_.pageExtent = info.areaWidth;
    vertical_.pageExtent = info.areaHeight;

    if (zoom_ == kZoomFull) {
        if (deviceScale_.pixels == 0 || deviceScale_.twips == 0)
            view_->GetScaling(nullptr, deviceScale_);
        if (deviceScale_.pixels <= 0 || deviceScale_.twips <= 0)
            return false;
        ScalePair scale = deviceScale_;
        vertical_.Fit(scale.pixels, scale.twips, 0);
        bool verticalBar = vertical_.pageExtent > vertical_.visibleExtent;
        if (verticalBar)
            horizontal_.viewExtent -= bar;
        horizontal_.Fit(scale.pixels, scale.twips, 0);
        if (horizontal_.pageExtent > horizontal_.visibleExtent) {
            vertical_.viewExtent -= bar;
            vertical_.Fit(scale.pixels, scale.twips, 0);
            if (!verticalBar && vertical_.pageExtent > vertical_.visibleExtent) {
                horizontal_.viewExtent -= bar;
                horizontal_.Fit(scale.pixels, scale.twips, 0);
            }
        }
    } else {
        ScalePair pair;
        bool horizontalPair = PickFitScale(zoom_, pair);
        if (pair.pixels <= 0)
            return false;
        horizontal_.Fit(pair.pixels, pair.twips, gap_);
        vertical_.Fit(pair.pixels, pair.twips, gap_);
        if (horizontalPair && vertical_.pageExtent > vertical_.visibleExtent) {
            horizontal_.viewExtent -= bar;
            PickFitScale(zoom_, pair);
            if (pair.pixels <= 0)
                return false;
            vertical_.Fit(pair.pixels, pair.twips, gap_);
            if (vertical_.pageExtent <= vertical_.visibleExtent) {
                horizontal_.viewExtent += bar;
                PickFitScale(kZoomHigh, pair);
                if (pair.pixels <= 0)
                    return false;
                vertical_.Fit(pair.pixels, pair.twips, gap_);
            }
            horizontal_.Fit(pair.pixels, pair.twips, gap_);
        } else if (!horizontalPair && horizontal_.pageExtent > horizontal_.visibleExtent) {
            vertical_.viewExtent -= bar;
            PickFitScale(zoom_, pair);
            if (pair.pixels <= 0)
                return false;
            horizontal_.Fit(pair.pixels, pair.twips, gap_);
            if (horizontal_.pageExtent <= horizontal_.visibleExtent) {
                vertical_.viewExtent += bar;
                PickFitScale(kZoomWide, pair);
                if (pair.pixels <= 0)
                    return false;
                horizontal_.Fit(pair.pixels, pair.twips, gap_);
            }
            vertical_.Fit(pair.pixels, pair.twips, gap_);
        }
    }
    layoutValid_ = true;
    ScrollInfo verticalInfo = vertical_.FillScrollInfo();
    ScrollInfo horizontalInfo = horizontal_.FillScrollInfo();
    view_->SetScrollBar(kVerticalBar, verticalInfo);
    view_->SetScrollBar(kHorizontalBar, horizontalInfo);
    return true;
}

void CViewerCore::Redisplay()
{
    if (!view_)
        return;
    view_->InvalidateView();
    view_->ClampScrollPosition(vertical_.minimum, horizontal_.minimum);
}

bool CViewerCore::SetPage(int32_t page)
{
    int32_t received = PagesReceived();
    page = received > 0 ? std::clamp(page, 0, received - 1) : 0;
    if (page == page_)
        return false;
    page_ = page;
    if (view_ && received != 1)
        view_->ShowPageNumber(page_);
    Redisplay();
    return true;
}

bool CViewerCore::PreviousPage(int32_t* distanceX, int32_t* distanceY)
{
    if (page_ <= 0 || !SetPage(page_ - 1))
        return false;
    if (distanceX && distanceY) {
        int32_t value = 0;
        *distanceX = vertical_.Scroll(kScrollBottom, value);
        *distanceY = value;
    }
    return true;
}

void CViewerCore::SetZoom(int32_t mode)
{
    if (mode < kZoomFull || mode > kZoomHigh)
        return;
    zoom_ = mode;
    ProcessState().lastZoom = mode;
    if (view_)
        view_->CheckZoomButton(mode);
    Redisplay();
    layoutValid_ = false;
    if (view_)
        Layout();
}

// ---------------------------------------------------------------- painting

bool CViewerCore::Paint(DeviceContext* dc, const platform::gfx::Rect& client)
{
    if (!view_)
        return false;
    if (page_ >= PagesReceived() && displayState_ != PageDisplay::kPartialFirstPage) {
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
    if (zoom_ == kZoomFull) {
        view_->SetTwipsMapping(dc);
        if (deviceScale_.pixels == 0)
            view_->GetScaling(dc, deviceScale_);
    }
    if (!layoutValid_ && !Layout())
        return false;
    PageScaling scaling;
    if (displayState_ == PageDisplay::kPartialFirstPage) {
        scaling.changeKind = 2;
    } else {
        bool changed = page_ != lastDrawnPage_;
        lastDrawnPage_ = page_;
        bool horizontalChanged = horizontal_.TakeChanges();
        bool verticalChanged = vertical_.TakeChanges();
        scaling.changeKind = changed || horizontalChanged || verticalChanged ? 1 : 0;
    }
    scaling.viewWidth = horizontal_.viewExtent;
    scaling.viewHeight = vertical_.viewExtent;
    scaling.visibleWidth = horizontal_.visibleExtent;
    scaling.visibleHeight = vertical_.visibleExtent;
    scaling.originX = horizontal_.position;
    scaling.originY = vertical_.position;
    view_->SetPageScaling(dc, scaling);
    DrawPage(dc, page_, textColor_, backgroundColor_, kDrawScreenBySetting);
    return true;
}

int CViewerCore::DrawPage(DeviceContext* dc, int32_t page, uint32_t text, uint32_t background, DrawingMode mode)
{
    (void)text;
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
    if (code) {
        result = RunPageCode(device.get(), &reader_, code, size);
    } else if (displayState_ == PageDisplay::kPartialFirstPage && page == 0) {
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
    bool pageThere = page_ >= 0 && page_ < PagesReceived();
    if (pageThere || !reading) {
        if (displayState_ != PageDisplay::kPages && Layout()) {
            bool drawnBefore = displayState_ != PageDisplay::kNothing;
            displayState_ = PageDisplay::kPages;
            if (drawnBefore)
                view_->PostRedraw();
            else
                view_->InvalidateView();
        }
    } else {
        if (page_ == 0 && download_.TakeNewPartial()) {
            bool drawnBefore = displayState_ != PageDisplay::kNothing;
            displayState_ = PageDisplay::kPartialFirstPage;
            if (drawnBefore)
                view_->PostRedraw();
            else
                view_->InvalidateView();
        }
    }
    int32_t percent = 0;
    if (!IsLocalFile() && download_.TakeProgress(&percent)) {
        if (windowState_ == BarMode::kProgress)
            view_->ShowProgress(percent);
        SetStatusText(download_.StatusText(GetTitle(), percent, PagesReceived()));
        PostStatus();
        progressStatus_ = true;
    }
}

void CViewerCore::EndProgressStatus()
{
    // The title's own rule posts it only under the mouse; a progress text
    // left standing would say the document is still arriving.
    if (!progressStatus_)
        return;
    progressStatus_ = false;
    SetStatusText(GetTitle());
    PostStatus();
}

void CViewerCore::SetStatusText(const std::string& text)
{
    statusText_ = text.substr(0, kStatusLength);
    progressStatus_ = false;
}

void CViewerCore::PostStatus()
{
    if (browser_ && !statusText_.empty())
        browser_->SetStatusText(statusText_.c_str());
}

void CViewerCore::ShowTitleStatus()
{
    SetStatusText(GetTitle());
    if (view_ && view_->IsCursorInView())
        PostStatus();
}

void CViewerCore::OnMouseMove(int64_t milliseconds)
{
    if (statusText_.empty())
        return;
    if (milliseconds >= lastStatusPost_ && milliseconds < lastStatusPost_ + kStatusRepostMs) {
        lastStatusPost_ = milliseconds;
        return;
    }
    PostStatus();
    lastStatusPost_ = milliseconds;
}

bool CViewerCore::CanDescribe() const
{
    // While a worker reads, the reader's INFO may still be written; once a
    // page is stored the describing chunks are settled.
    return reader_.PageCount() > 0 || !download_.Reading();
}

std::string CViewerCore::GetTitle()
{
    if (CanDescribe()) {
        const char* title = reader_.GetInfo(MakeTag("INAM"));
        if (title && *title)
            return title;
    }
    if (fileName_.IsSet())
        return fileName_.Value();
    return pendingAddress_.Text();
}

std::string CViewerCore::MessageCaption()
{
    std::string title = GetTitle();
    if (title.empty() || (!fileName_.IsSet() && !pendingAddress_.IsSet() && title == pendingAddress_.Text()))
        return String(platform::kIdsViewerName);
    return title;
}

void CViewerCore::EndProgress()
{
    if (windowState_ == BarMode::kProgress) {
        windowState_ = BarMode::kButtons;
        if (view_)
            view_->EndProgress();
    }
}

bool CViewerCore::GetMenuState(bool& multiPage, bool& canGoBack, bool& canGoForward, int32_t& zoom,
                               bool& canPurchase, bool& canPlay, bool& canSave)
{
    if (!menu_)
        return false;
    int32_t received = PagesReceived();
    multiPage = download_.DeclaredPages() > 1 || received > 1;
    canGoBack = page_ > 0;
    canGoForward = page_ + 1 < received;
    zoom = zoom_;
    canPurchase = CanPurchase();
    canPlay = CanPlay();
    canSave = save_.State() == kSaveDone;
    return true;
}

// ---------------------------------------------------------------- commands

bool CViewerCore::FindProgram()
{
    return services_.launcher && services_.launcher->FindProgram(IsGuitarDocument());
}

bool CViewerCore::Ask(unsigned id, const char* text)
{
    return view_ && view_->AskYesNo(id, MessageCaption().c_str(), text);
}

bool CViewerCore::CanPurchase()
{
    return services_.dealer && services_.dealer->CanTrade() && !params_.crtOff;
}

bool CViewerCore::CanPlay()
{
    bool canTrade = services_.dealer && services_.dealer->CanTrade();
    if (params_.ply == 1 && save_.State() == kSaveDone && !save_.SavedPath().IsSet() && canTrade && !IsLocalFile())
        return true;
    if (params_.ply == 0)
        return false;
    if (!download_.Playable() && !IsGuitarDocument())
        return false;
    if (!save_.SavedPath().IsSet() && !IsLocalFile())
        return false;
    return FindProgram();
}

void CViewerCore::RefreshToolbar()
{
    if (windowState_ != BarMode::kButtons || !view_)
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
    uint32_t seed = static_cast<uint32_t>(size) + static_cast<uint32_t>(clock_->UnixSeconds());
    if (services_.dealer)
        seed += services_.dealer->TimeSeed();
    return seed;
}

int CViewerCore::CreateTempFile(uint32_t extra)
{
    if (!view_)
        return -1;
    FileHandle handle = kInvalidFile;
    int code = view_->CreateTempFile(fileName_, handle, extra + TempNameSeed());
    save_.SetFile(code == 0 ? handle : kInvalidFile);
    return code;
}

void CViewerCore::CloseSaveFile()
{
    FileHandle handle = save_.TakeFile();
    if (handle != kInvalidFile && view_)
        view_->CloseFile(handle);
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
    if (CanPlay() && services_.dealer)
        started = services_.dealer->SendDealerRequest("sample", kind, nullptr);
    else if (browser_)
        started = browser_->StartDownload(documentAddress_.Value(), kDownloadModeDocument);
    if (!started) {
        requestKind_ = kRequestNone;
        CloseSaveFile();
    }
    return started;
}

bool CViewerCore::Play()
{
    if (services_.launcher)
        services_.launcher->ResetLookup();
    if (!view_)
        return false;
    if (!save_.SavedPath().IsSet()) {
        int code = CreateTempFile(0);
        if (code != 0) {
            view_->ShowFileError(code, fileName_.Text(), platform::kIdsNoTempFile);
            fileName_.Unset();
        } else {
            save_.Path().Set(fileName_.Value());
            requestKind_ = kRequestSampleForPlaying;
            RefetchIntoFile(kRequestSampleForPlaying);
        }
        return false;
    }
    bool guitar = IsGuitarDocument();
    if (!download_.Playable() && !guitar) {
        if (FindProgram()) {
            if (!Ask(platform::kIdsLacksPlayData, nullptr))
                return true;
        } else {
            view_->ShowMessage(MessageCaption().c_str(), platform::kIdsNoPlayableSample, nullptr);
            return true;
        }
    }
    if (services_.launcher)
        services_.launcher->HandOff(save_.SavedPath().Value(), guitar, params_.cdMode != 0);
    return true;
}

bool CViewerCore::AskSaveElsewhere(int code)
{
    return view_ && view_->AskSaveElsewhere(code, save_.Path().Text());
}

void CViewerCore::Save()
{
    if (save_.FileOpen() || !view_)
        return;
    if (view_->IsProtectedMode() && !save_.SavedPath().IsSet()) {
        int code = CreateTempFile(0);
        if (code != 0) {
            view_->ShowFileError(code, fileName_.Text(), platform::kIdsNoTempFile);
            fileName_.Unset();
            return;
        }
        requestKind_ = kRequestSampleForSaving;
        if (RefetchIntoFile(kRequestSampleForSaving))
            save_.SetState(kSaveKeeping);
        return;
    }
    for (;;) {
        if (!ChooseSaveName(DocumentKind() != kDocumentFull))
            return;
        int code = 0;
        if (save_.SavedPath().IsSet()) {
            if (save_.SavedPath().Value() == save_.Path().Value())
                return;
            code = view_->CopyOrMoveFile(save_.SavedPath().Value(), save_.Path().Value(), !save_.KeepFile());
            if (code == 0) {
                save_.SetKeepFile(true);
                WriteLogLine();
                return;
            }
        } else {
            FileHandle handle = kInvalidFile;
            code = view_->CreateOutputFile(save_.Path().Value(), handle);
            if (code == 0) {
                save_.SetFile(handle);
                save_.SetKeepFile(true);
                requestKind_ = kRequestSampleForSaving;
                RefetchIntoFile(kRequestSampleForSaving);
                if (!save_.FileOpen())
                    save_.Path().Unset();
                return;
            }
            save_.SetFile(kInvalidFile);
        }
        if (!AskSaveElsewhere(code)) {
            save_.Path().Unset();
            if (services_.dealer)
                services_.dealer->AddEventBits(kEventSaveError);
            return;
        }
        save_.Path().Unset();
    }
}

void CViewerCore::SetPendingAddress(const char* address, bool fromSrc)
{
    SetHeapString(pendingAddress_, address);
    srcGiven_ = fromSrc && pendingAddress_.IsSet();
}

void CViewerCore::GoPending()
{
    if (!pendingAddress_.IsSet() || !browser_)
        return;
    if (requestKind_.load() != kRequestFontDownload)
        requestKind_ = kRequestNone;
    const std::string& address = pendingAddress_.Value();
    size_t dot = address.rfind('.');
    bool started = false;
    if (dot != std::string::npos && platform::ascii::EqualsNoCase(std::string_view(address).substr(dot + 1), "mtd")) {
        started = browser_->StartDownload(address, kDownloadModeDocument);
        srcGiven_ = false;
    } else if (address.find('?') == std::string::npos && !srcGiven_) {
        started = services_.dealer && services_.dealer->SendWithReport(address, kDownloadModeReply, FindProgram());
    } else {
        started = browser_->StartDownload(address, kDownloadModeReply);
        srcGiven_ = false;
    }
    if (started) {
        requestAddress_.Set(address);
        pendingAddress_.Unset();
    }
}

// ---------------------------------------------------------------- replies and failures

bool CViewerCore::ParseReply(const char* text)
{
    return text && services_.dealer && services_.dealer->ParseReply(text);
}

void CViewerCore::PostDocumentDone(bool cutOff, int32_t result)
{
    if (view_)
        view_->PostDocumentDone(cutOff, result);
}

bool CViewerCore::InDownloadMode()
{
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
    if (progressStatus_)
        EndProgressStatus();
    else
        ShowTitleStatus();
    view_->StopButtonTimers();
    CloseSaveFile();
    EndProgress();
    if (PagesReceived() == 0)
        view_->InvalidateView();
}

} // namespace viewer
