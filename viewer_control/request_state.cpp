// The control's pending and current addresses and its request kind.
#include "viewer_control/request_state.h"

#include "platform/ascii_text.h"

#include <string_view>

namespace viewer {

bool RequestState::ForFonts() const
{
    // The kind is loaded once, so both comparisons see the same value even while another thread
    // stores a new kind.
    int32_t kind = kind_.load();
    return kind == kRequestFonts || kind == kRequestFontDownload;
}

void RequestState::SetPending(const char* address, bool fromSrc)
{
    SetHeapString(pending_, address);
    // The source flag is kept only when an address was actually stored; a null or empty address
    // unsets the slot and clears the flag.
    fromSrc_ = fromSrc && pending_.IsSet();
}

PendingRoute RequestState::TakeRoute()
{
    if (!pending_.IsSet())
        return PendingRoute::kNone;
    std::string_view address = pending_.Value();
    size_t dot = address.rfind('.');
    if (dot != std::string_view::npos && platform::ascii::EqualsNoCase(address.substr(dot + 1), "mtd")) {
        fromSrc_ = false;
        return PendingRoute::kDocument;
    }
    // A dealer page leaves the source flag as it is. A reply or document clears it, so a source
    // address without "?" that is taken again goes to the dealer page.
    if (address.find('?') == std::string_view::npos && !fromSrc_)
        return PendingRoute::kDealerPage;
    fromSrc_ = false;
    return PendingRoute::kReply;
}

void RequestState::PendingStarted()
{
    // The pending address moves to the fetching slot, and the pending slot is emptied, so
    // TakeRoute then returns kNone until SetPending is called again.
    fetching_.Set(pending_.Value());
    pending_.Unset();
}

} // namespace viewer
