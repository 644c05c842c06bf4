// Time as the viewer core sees it: a monotonic millisecond count for the
// status-text pacing and UTC seconds for names and report times. Tests give
// the core a clock they move themselves.
#pragma once

#include <cstdint>

namespace viewer {

class ViewerClock {
public:
    virtual ~ViewerClock() = default;
    virtual int64_t MonotonicMilliseconds() = 0;
    virtual int64_t UnixSeconds() = 0;
};

// The system's clocks.
ViewerClock& SystemViewerClock();

} // namespace viewer
