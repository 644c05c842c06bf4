// Downloads and browser services of the viewer control.
#include "viewer_control/download_service.h"

#include "platform/ascii_text.h"
#include "platform/http/curl_library.h"
#include "resources/string_ids.h"
#include "viewer_control/download_core.h"
#include "viewer_control/kept_threads.h"

namespace viewer {
namespace {

// Answered when the browser gives no user-agent text.
constexpr const char* kFallbackUserAgent = "Quillpad64/1.20";
// A reader waits this long beyond the transfer's own time-outs before it
// gives up by itself.
constexpr auto kReaderSlack = std::chrono::seconds(20);

bool IsFileAddress(std::string_view address)
{
    return platform::ascii::StartsWithNoCase(address, "file:");
}

// A page read from the disk, not from a server: only such a page may name
// a local document.
bool IsLocalPage(std::string_view page)
{
    return IsFileAddress(page) || CDownloadService::IsRelativeAddress(page);
}

} // namespace

// Takes the transfer's notifications on the transfer thread.
class CDownBack::Receiver : public platform::HttpStreamReceiver {
public:
    Receiver(CDownloadService& service, std::shared_ptr<CDownBack> download)
        : service_(service), download_(std::move(download))
    {
    }
    bool OnDataAvailable(unsigned flags, const char* data, std::size_t count,
                         const platform::HttpStreamInfo& info) override
    {
        if (!download_->TakeData(flags, data, count, info.contentType, info.address))
            return false;
        if (flags & platform::kHttpFirstData) {
            std::weak_ptr<CDownBack> weak = download_;
            service_.Post([weak](CDownloadService& service) { service.OnFirstData(weak.lock()); });
        }
        return true;
    }

private:
    CDownloadService& service_;
    std::shared_ptr<CDownBack> download_;
};

CDownloadService::CDownloadService(IDownloadHost& host, platform::HttpGetOptions options)
    : host_(host), options_(std::move(options)), alive_(std::make_shared<CDownloadService*>(this))
{
}

CDownloadService::~CDownloadService()
{
    StopDownload();
    alive_.reset();
}

void CDownloadService::AttachViewer(IDownloadCore* core)
{
    // A worker of the old core must not outlive it.
    if (core != core_)
        StopDownload();
    core_ = core;
}

void CDownloadService::DetachViewer()
{
    // The worker reads through the core: it must be gone first.
    StopDownload();
    core_ = nullptr;
}

void CDownloadService::Post(std::function<void(CDownloadService&)> work)
{
    std::weak_ptr<CDownloadService*> token = alive_;
    host_.PostToControl([token, work = std::move(work)] {
        if (auto alive = token.lock())
            work(**alive);
    });
}

bool CDownloadService::IsRelativeAddress(std::string_view address)
{
    const std::size_t colon = address.find(':');
    return colon == std::string_view::npos || colon >= 11;
}

std::string CDownloadService::ResolveAddress(std::string_view base, std::string_view address)
{
    // The base's query and fragment are no part of its path.
    base = base.substr(0, base.find_first_of("?#"));
    if (base.find(':') == std::string_view::npos)
        return std::string(address);
    const std::size_t scheme = base.find("://");
    const std::size_t hostStart = scheme == std::string_view::npos ? base.find(':') + 1 : scheme + 3;
    if (address.starts_with('/')) {
        const std::size_t pathStart = base.find('/', hostStart);
        if (pathStart == std::string_view::npos)
            return std::string(base) + std::string(address);
        return std::string(base.substr(0, pathStart)) + std::string(address);
    }
    const std::size_t last = base.rfind('/');
    if (last == std::string_view::npos)
        return std::string(address);
    if (last < hostStart)
        return std::string(base) + "/" + std::string(address);
    return std::string(base.substr(0, last + 1)) + std::string(address);
}

bool CDownloadService::StartDownload(const std::string& address, int32_t mode)
{
    StopDownload();
    failureState_ = 0;
    downloadAddress_ = address;

    auto started = [&]() -> bool {
        if (address.empty())
            return false;
        std::string resolved = address;
        if (IsRelativeAddress(address))
            resolved = ResolveAddress(host_.PageAddress(), address);
        // The page's own document may be a local file, and only when the
        // page is one itself: a server's page never reads the user's disk.
        const bool file =
            IsFileAddress(resolved) && mode == kDownloadModeDocument && IsLocalPage(host_.PageAddress());
        if (!file && !platform::IsWebAddress(resolved))
            return false;
        auto download = std::make_shared<CDownBack>(resolved, mode);
        download->readerPatience_ = std::chrono::duration_cast<std::chrono::milliseconds>(
            options_.connectTimeout + options_.stallTimeout + kReaderSlack);
        platform::HttpGetOptions options = options_;
        options.allowFile = file;
        options.noCache = core_ && core_->InDownloadMode();
        if (options.userAgent.empty())
            options.userAgent = GetUserAgent();
        current_ = download;
        // The HTTP library (and OpenSSL under it) is set up before the kept
        // threads' end at exit is arranged, so that they end before its
        // clean-up and their TLS state goes with them.
        platform::LoadCurlLibrary();
        EndKeptThreadsAtExit();
        // The reader waits for the content decision from the start, so that
        // the first data starts no thread.
        if (!download->StartTask([this, download] { RunWorker(download); }))
            return false;
        const bool transferring = download->StartTask([this, download, resolved, options] {
            CDownBack::Receiver receiver(*this, download);
            const platform::HttpOutcome outcome
                = platform::HttpGet(resolved, options, receiver, [&download] { return download->Cancelled(); });
            if (!platform::HttpGetSucceeded(outcome) && !download->Cancelled()) {
                download->failed_ = true;
                ReportDownloadFailure(download);
            }
            std::weak_ptr<CDownBack> weak = download;
            Post([weak](CDownloadService& service) { service.OnTransferEnd(weak.lock()); });
            {
                std::lock_guard lock(download->mutex_);
                download->stopped_ = true;
            }
            download->changed_.notify_all();
        });
        if (!transferring) {
            download->Cancel();
            download->Join();
            return false;
        }
        return true;
    }();
    if (started)
        return true;
    current_.reset();
    if (failureState_ != 2)
        OnDownloadFailed(true);
    return false;
}

void CDownloadService::StopDownload()
{
    if (!current_)
        return;
    stopping_ = true;
    std::shared_ptr<CDownBack> download = std::move(current_);
    download->Cancel();
    download->Join();
    stopping_ = false;
}

void CDownloadService::DropDownload(const std::shared_ptr<CDownBack>& download)
{
    download->Cancel();
    download->Join();
    if (current_ == download)
        current_.reset();
}

void CDownloadService::ReportDownloadFailure(const std::shared_ptr<CDownBack>& download)
{
    if (download->failureReported_.exchange(true))
        return;
    std::weak_ptr<CDownBack> weak = download;
    Post([weak](CDownloadService& service) {
        auto download = weak.lock();
        if (!download || download != service.current_ || service.failureState_ != 0)
            return;
        service.failureState_ = 1;
        service.OnDownloadFailed(false);
    });
}

void CDownloadService::OnFirstData(const std::shared_ptr<CDownBack>& download)
{
    if (!download || download != current_)
        return;
    int32_t kind = kDownloadKindRefused;
    const std::string contentType = download->ContentType();
    const std::string address = download->Address();
    if (!contentType.empty() && core_)
        kind = core_->DecideContent(contentType.c_str(), address.empty() ? nullptr : address.c_str(),
                                    download->Mode());
    if (kind != kDownloadKindDocument && kind != kDownloadKindReply)
        kind = kDownloadKindRefused;
    if (kind == kDownloadKindDocument) {
        download->postProgress_ = [this] {
            Post([](CDownloadService& service) {
                if (service.core_)
                    service.core_->OnProgress(1);
            });
        };
    }
    // Wakes the reader, which reads only a document.
    download->SetKind(kind);
    if (kind == kDownloadKindRefused) {
        download->Cancel();
        // Told here, not posted: a transfer that has already ended has its
        // end queued behind this decision, and that end lets go of the
        // download before a posted report would find it current.
        if (!download->failureReported_.exchange(true) && failureState_ == 0) {
            failureState_ = 1;
            OnDownloadFailed(false);
        }
    }
}

void CDownloadService::RunWorker(const std::shared_ptr<CDownBack>& download)
{
    if (!download->WaitForDocument())
        return;
    int32_t result = -3;
    try {
        if (core_)
            result = core_->ReadDownload(&CDownBack::ReadFromDownload, download.get());
    } catch (...) {
        result = -3;
    }
    // Cut off: stopped, or the reader gave up waiting for data. A reader
    // that ended by itself (the document's end, or data it refused) is not,
    // even when the transfer has not told its own end yet.
    const bool cutOff = download->Cancelled() || download->Starved();
    if (download->Starved() && !download->Cancelled())
        ReportDownloadFailure(download);
    std::weak_ptr<CDownBack> weak = download;
    Post([weak](CDownloadService& service) { service.OnWorkerEnd(weak.lock()); });
    if (core_)
        core_->PostDocumentDone(cutOff, result);
}

void CDownloadService::OnWorkerEnd(const std::shared_ptr<CDownBack>& download)
{
    if (download && download == current_)
        DropDownload(download);
    if (core_)
        core_->OnProgress(0);
}

void CDownloadService::OnTransferEnd(const std::shared_ptr<CDownBack>& download)
{
    if (!download || download != current_)
        return;
    const int32_t kind = download->Kind();
    if (download->decided_ && kind == kDownloadKindDocument)
        return; // the worker ends it
    if (download->decided_ && kind == kDownloadKindReply && !download->Failed()) {
        std::string text;
        const bool readable = download->TakeReplyText(text);
        const bool taken = core_ && core_->ParseReply(readable ? text.c_str() : nullptr);
        if (!taken)
            KeepReplyText(readable ? std::move(text) : std::string());
    }
    DropDownload(download);
}

void CDownloadService::KeepReplyText(std::string text)
{
    replyText_ = std::move(text);
    if (core_)
        core_->PostShowReply();
}

void CDownloadService::OnDownloadFailed(bool direct)
{
    if (!direct && failureState_ != 1)
        return;
    failureState_ = 2;
    if (core_)
        core_->OnDownloadFailed(stopping_ ? nullptr : downloadAddress_.c_str());
    stopping_ = false;
}

bool CDownloadService::HasDownloadFailed()
{
    return failureState_ != 0 || (current_ && current_->failureReported_);
}

void CDownloadService::ShowReplyWindow()
{
    if (!replyText_.empty() && host_.OpenReplyWindow(replyText_)) {
        replyText_.clear();
        return;
    }
    if (core_)
        core_->ShowMessage(platform::kIdsCouldNotReadReply);
}

void CDownloadService::Navigate(const std::string& address, const char* targetName)
{
    if (address.empty())
        return;
    // Only web pages are opened; other schemes would run in the browser.
    const bool web = IsRelativeAddress(address) || platform::IsWebAddress(address);
    if (web && host_.NavigateBrowser(address, targetName))
        return;
    downloadAddress_ = address;
    if (failureState_ == 0) {
        failureState_ = 1;
        Post([](CDownloadService& service) { service.OnDownloadFailed(false); });
    }
}

void CDownloadService::NavigateTarget(const std::string& address, int32_t targetIndex)
{
    static constexpr const char* kTargets[] = {"_self", "_parent", "_top"};
    if (address.empty() || targetIndex < 0 || targetIndex > 2)
        return;
    std::string resolved = address;
    if (IsRelativeAddress(address) && downloadAddress_.find(':') != std::string::npos)
        resolved = ResolveAddress(downloadAddress_, address);
    Navigate(resolved, kTargets[targetIndex]);
}

void CDownloadService::SetStatusText(const char* text)
{
    host_.SetBrowserStatusText(text);
}

void CDownloadService::GetModuleFolder(std::string& slot)
{
    std::string folder = host_.ModuleFolder();
    if (!folder.empty())
        slot = std::move(folder);
}

const char* CDownloadService::GetUserAgent()
{
    if (!userAgentKnown_) {
        userAgent_ = host_.BrowserUserAgent();
        if (userAgent_.empty())
            userAgent_ = kFallbackUserAgent;
        userAgentKnown_ = true;
    }
    return userAgent_.c_str();
}

} // namespace viewer
