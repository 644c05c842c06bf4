// What the control fetches and what it will fetch next: the address the page
// or a reply left pending, the one being fetched, the document's own address,
// and what the dealer request in flight was sent for (read by the download
// worker while the window thread sets it).
#pragma once

#include "viewer_control/string_slot.h"

#include <atomic>
#include <cstdint>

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

// How a pending address is fetched: not at all, as a document, as the dealer
// page it names (with the report), or as a reply page.
enum class PendingRoute : int32_t { kNone, kDocument, kDealerPage, kReply };

class RequestState {
public:
    int32_t Kind() const { return kind_.load(); }
    void SetKind(int32_t kind) { kind_ = kind; }
    // The download brings fonts, not a document to show.
    bool ForFonts() const;

    // An address to fetch next; `fromSrc` when the page's source gave it.
    void SetPending(const char* address, bool fromSrc);
    const StringSlot& Pending() const { return pending_; }
    // How the pending address is fetched. A document or a reply page is
    // fetched as the page gave it only once.
    PendingRoute TakeRoute();
    // The pending address is being fetched.
    void PendingStarted();

    const StringSlot& Fetching() const { return fetching_; }
    void FetchEnded() { fetching_.Unset(); }
    StringSlot& Document() { return document_; }
    const StringSlot& Document() const { return document_; }

private:
    std::atomic<int32_t> kind_{kRequestNone};
    StringSlot pending_, fetching_, document_;
    bool fromSrc_ = false;
};

} // namespace viewer
