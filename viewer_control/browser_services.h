// What the viewer core asks of the control that hosts it: downloads, the
// browser's navigation and status bar, the reply window, the module folder
// and the user-agent text. The core never touches the network or the browser
// itself. `CDownloadService` (download_service.h) implements it.
#pragma once

#include <cstdint>
#include <string>

namespace viewer {

class IDownloadCore;

// How a download is to be treated: plain document fetches use 1; the dealer
// requests give their own (2 and 3). It travels with the download and is the
// last argument of the content decision.
inline constexpr int32_t kDownloadModeDocument = 1;

// The kind of a download once its first data is seen.
inline constexpr int32_t kDownloadKindRefused = 0;
inline constexpr int32_t kDownloadKindDocument = 4;
inline constexpr int32_t kDownloadKindReply = 5;

class IBrowServ {
public:
    virtual ~IBrowServ() = default;

    // Slots 0 and 1: the core that downloads report to. Detaching stops
    // the current download and waits for its threads, so nothing reaches
    // the core afterwards.
    virtual void AttachViewer(IDownloadCore* core) = 0;
    virtual void DetachViewer() = 0;

    // Stops any download in progress and starts fetching `address` (http,
    // https, or file: for the page's own document). True when it started.
    virtual bool StartDownload(const std::string& address, int32_t mode) = 0;
    // True once a failure of the current download has been reported.
    virtual bool HasDownloadFailed() = 0;
    // Shows the kept reply text in a new browser window.
    virtual void ShowReplyWindow() = 0;
    // Navigates the hosting browser; no target name opens a new window.
    virtual void Navigate(const std::string& address, const char* targetName) = 0;
    // Index 0 "_self", 1 "_parent", 2 "_top"; relative addresses are
    // resolved against the current download address.
    virtual void NavigateTarget(const std::string& address, int32_t targetIndex) = 0;
    // The browser's status bar text; null clears it.
    virtual void SetStatusText(const char* text) = 0;
    // The folder of the control's module, with its trailing "/"; the slot is
    // left alone when it cannot be had.
    virtual void GetModuleFolder(std::string& slot) = 0;
    // The browser's user-agent text, the same for the control's whole life.
    virtual const char* GetUserAgent() = 0;
};

} // namespace viewer
