// The control's downloads and browser services: `IBrowServ` over libcurl
// for the transfer and a small host interface for what only the window and
// the browser page can do. A download runs on a transfer thread; a document
// is read by the core on a worker thread while it arrives (both threads kept
// between downloads, see kept_threads.h); everything that
// reaches the core otherwise runs on the control's thread, posted there
// through a liveness token so that nothing runs after the service is gone.
#pragma once

#include "platform/http/http_get.h"
#include "viewer_control/browser_services.h"
#include "viewer_control/download_job.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace viewer {

class IDownloadCore;

// The window and browser side of the control.
class IDownloadHost {
public:
    virtual ~IDownloadHost() = default;
    // Runs `work` later on the control's thread; any thread may call it.
    virtual void PostToControl(std::function<void()> work) = 0;
    // Navigates the hosting browser; false when it refuses.
    virtual bool NavigateBrowser(const std::string& address, const char* targetName) = 0;
    virtual void SetBrowserStatusText(const char* text) = 0;
    // Opens a new browser window showing `text`; false when it cannot.
    virtual bool OpenReplyWindow(const std::string& text) = 0;
    // The browser's user-agent text; "" when it has none.
    virtual std::string BrowserUserAgent() = 0;
    // The folder of the control's module with its trailing "/"; "" when unknown.
    virtual std::string ModuleFolder() = 0;
    // The page's own address, against which relative addresses are resolved.
    virtual std::string PageAddress() = 0;
};

class CDownloadService : public IBrowServ {
public:
    // `options` carry the time-outs and trust anchors of every download.
    explicit CDownloadService(IDownloadHost& host, platform::HttpGetOptions options = {});
    ~CDownloadService() override;
    CDownloadService(const CDownloadService&) = delete;
    CDownloadService& operator=(const CDownloadService&) = delete;

    void AttachViewer(IDownloadCore* core) override;
    void DetachViewer() override;
    bool StartDownload(const std::string& address, int32_t mode) override;
    bool HasDownloadFailed() override;
    void ShowReplyWindow() override;
    void Navigate(const std::string& address, const char* targetName) override;
    void NavigateTarget(const std::string& address, int32_t targetIndex) override;
    void SetStatusText(const char* text) override;
    void GetModuleFolder(std::string& slot) override;
    const char* GetUserAgent() override;

    // Cancels the current download and waits for its tasks.
    void StopDownload();
    // VM_DOWNLOADFAILED, or a direct call from StartDownload.
    void OnDownloadFailed(bool direct);
    // A reply the parser did not take: kept and shown as a page.
    void KeepReplyText(std::string text);
    const std::string& ReplyText() const { return replyText_; }
    const std::string& DownloadAddress() const { return downloadAddress_; }
    std::shared_ptr<CDownBack> CurrentDownload() const { return current_; }
    // 0 none, 1 reported, 2 handled.
    int FailureState() const { return failureState_; }

    // True when the text has no ":" or its first ":" stands at position 11
    // or later: no scheme name of up to ten characters.
    static bool IsRelativeAddress(std::string_view address);
    // `address` against `base`: "/x" replaces the base's path, "x" its last
    // part; the address unchanged when the base has no such place.
    static std::string ResolveAddress(std::string_view base, std::string_view address);

private:
    friend class CDownBack;

    // Posted to the control's thread; runs only while the service lives.
    void Post(std::function<void(CDownloadService&)> work);
    void ReportDownloadFailure(const std::shared_ptr<CDownBack>& download);
    void RunWorker(const std::shared_ptr<CDownBack>& download);
    void OnFirstData(const std::shared_ptr<CDownBack>& download);
    void OnTransferEnd(const std::shared_ptr<CDownBack>& download);
    void OnWorkerEnd(const std::shared_ptr<CDownBack>& download);
    void DropDownload(const std::shared_ptr<CDownBack>& download);

    IDownloadHost& host_;
    platform::HttpGetOptions options_;
    IDownloadCore* core_ = nullptr;
    std::shared_ptr<CDownBack> current_;
    std::string downloadAddress_;
    std::string replyText_;
    std::string userAgent_;
    bool userAgentKnown_ = false;
    int failureState_ = 0;
    bool stopping_ = false;
    std::shared_ptr<CDownloadService*> alive_;
};

} // namespace viewer
