// The performance's view of the players: whichever one the player selector
// has current (the MIDI stream, a CD drive or the audio file).
#pragma once

#include "playback/performance_player.h"
#include "playback/player_selector.h"

#include <algorithm>
#include <cstdint>

namespace playback {

class SelectorPerformancePlayer : public PerformancePlayer {
public:
    explicit SelectorPerformancePlayer(PlayerSelector& selector) : selector_(selector) {}

    int32_t GetPosition() override { return AsTime(selector_.GetPosition()); }
    uint32_t StartTimer(int32_t from, int32_t to) override
    {
        const int id = selector_.StartTimer(AsPosition(from), AsPosition(to));
        return id > 0 ? static_cast<uint32_t>(id) : 0;
    }
    int32_t MsToTicks(int32_t milliseconds) override { return AsTime(selector_.MsToTicks(AsPosition(milliseconds))); }

private:
    // Players count unsigned; timelines stop below the largest signed time.
    static int32_t AsTime(uint32_t value) { return static_cast<int32_t>(std::min<uint32_t>(value, INT32_MAX)); }
    static uint32_t AsPosition(int32_t value) { return static_cast<uint32_t>(std::max<int32_t>(value, 0)); }

    PlayerSelector& selector_;
};

} // namespace playback
