// Feeds arbitrary bytes to the viewer control's reply parser as the
// download hands a text reply over (ended after its bytes), then uses the
// keys as the control does: report values taken, addresses given schemes
// and hosts, the report escaped, log lines formed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "viewer_control/dealer_requests.h"
#include "viewer_control/download_job.h"
#include "viewer_control/download_log.h"
#include "viewer_control/report_values.h"

namespace {

volatile std::size_t sink = 0;

void Touch(const std::string& text)
{
    sink = sink + text.size();
}

class FixedClock : public viewer::ViewerClock {
public:
    int64_t MonotonicMilliseconds() override { return 0; }
    int64_t UnixSeconds() override { return 1714979289; }
};

void Address(const std::optional<std::string>& address)
{
    if (!address)
        return;
    Touch(viewer::HostOfAddress(*address));
    if (auto full = viewer::WithWebScheme(*address))
        Touch(*full);
    if (auto page = viewer::DealerPageAddress(*address, "sample"))
        Touch(*page);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Replies reach the parser only below 60,000 bytes.
    if (size >= viewer::kMaxReplyBytes)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    viewer::ReplyKeys keys;
    if (!viewer::ParseReplyKeys(text.c_str(), keys))
        return 0;
    Address(keys.page);
    Address(keys.navigation);
    Address(keys.pending);
    Address(keys.pop);
    // No dealer is named, so nothing reaches the settings store.
    FixedClock clock;
    viewer::ReportValues values(clock);
    auto value = [](const std::optional<std::string>& v) { return v ? v->c_str() : nullptr; };
    values.TakeReply(value(keys.ses), value(keys.cid), value(keys.time), keys.minutes, value(keys.wpr), value(keys.pop),
        keys.download, keys.log, keys.shr);
    Touch(viewer::EscapeReport(text));
    if (auto line = viewer::FormatDownloadLogLine(keys.shr & 3, keys.minutes, text))
        Touch(*line);
    return 0;
}
