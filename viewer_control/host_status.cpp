// The status text and bar mode the control shows its host.
#include "viewer_control/host_status.h"


namespace viewer {

namespace {

constexpr int64_t kRepostMilliseconds = 2000;

} // namespace

void HostStatus::Set(const std::string& text)
{
    // A text longer than kLength keeps only its first 95 bytes.
    text_ = text.substr(0, kLength);
    progress_ = false;
}

void HostStatus::SetProgress(const std::string& text)
{
    Set(text);
    progress_ = true;
}

bool HostStatus::TakeMouseMove(int64_t milliseconds)
{
    if (text_.empty())
        return false;
    // Example: lastPost_ starts at -2000, so a first move at 0 posts; a move at 1500 after one at
    // 0 is quiet. A clock that goes back always posts, and every move restarts the window, so
    // steady moves keep posting nothing.
    bool quiet = milliseconds >= lastPost_ && milliseconds < lastPost_ + kRepostMilliseconds;
    lastPost_ = milliseconds;
    return !quiet;
}

bool HostStatus::BeginProgress()
{
    if (bar_ != BarMode::kButtons)
        return false;
    bar_ = BarMode::kProgress;
    return true;
}

bool HostStatus::EndProgress()
{
    if (bar_ != BarMode::kProgress)
        return false;
    bar_ = BarMode::kButtons;
    return true;
}

} // namespace viewer
