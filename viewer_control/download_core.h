// What a download asks of the viewer core. `CViewerCore` implements it; the
// download service calls it on the control's thread, except `ReadDownload`
// and `PostDocumentDone`, which run on the download's worker thread.
#pragma once

#include "score/file/chunkio.h"

#include <cstdint>
#include <string>

namespace viewer {

class IDownloadCore {
public:
    virtual ~IDownloadCore() = default;

    // On the first data: 0 refuse, 4 document (read by ReadDownload on the
    // worker), 5 text reply (given to ParseReply). `contentType` is lower
    // case without parameters; `address` is the address after redirects, or
    // null when none is known.
    virtual int32_t DecideContent(const char* contentType, const char* address, int32_t mode) = 0;
    // The worker's body: reads the document through `read(buffer, count,
    // context)` (see CDownBack::ReadFromDownload), which blocks until bytes
    // arrive and answers 0 at the end. Returns the reader's result code.
    virtual int32_t ReadDownload(score::ReadCallback read, void* context) = 0;
    // A text reply under 60,000 bytes (null when larger or unreadable).
    // True when a key was recognised; otherwise the reply is shown as a page.
    virtual bool ParseReply(const char* text) = 0;
    // The download failed; `address` is null when it was being stopped.
    virtual void OnDownloadFailed(const char* address) = 0;
    // VM_PROGRESS: 1 while data is read, 0 when the worker has ended.
    virtual void OnProgress(int reading) = 0;
    // Worker thread, last thing it does: VM_DOCDONE through the user view
    // (IUserView::PostDocumentDone).
    virtual void PostDocumentDone(bool cutOff, int32_t result) = 0;
    // IUserView::PostShowReply: the kept reply text is to be shown.
    virtual void PostShowReply() = 0;
    // IUserView::ShowMessage with the document title as caption and the
    // control's string `id`.
    virtual void ShowMessage(unsigned id) = 0;
    // The report values are in download mode: caches are asked for the
    // newest copy.
    virtual bool InDownloadMode() { return false; }
};

} // namespace viewer
