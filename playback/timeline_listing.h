// A timeline read back as a flat list of actions, without performing them:
// for the diagnostic tool's listing and for tests that check timelines.
#pragma once

#include "playback/timeline.h"

#include <cstdint>
#include <ostream>
#include <string_view>
#include <vector>

namespace playback {

struct TimelineAction {
    int32_t time = 0;
    uint16_t opcode = 0;
    std::vector<uint16_t> operands;
    bool operator==(const TimelineAction&) const = default;
};

// Every action in time order, in script order within a time. An opcode
// outside the table ends the listing of its script.
std::vector<TimelineAction> ListTimeline(const CScore& timeline);

// The performer class of an opcode ("CNoteLite"); empty outside the table.
std::string_view PerformerClassName(uint16_t opcode);

// "<time>\t<class>\t<operand>..." per action, one a line.
void PrintTimeline(const std::vector<TimelineAction>& actions, std::ostream& out);

} // namespace playback
