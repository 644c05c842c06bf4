// CScore: a timeline of scripts in increasing time, at most one per time,
// with a cursor on the script last taken. A played timeline ends with two
// stop scripts: one at the performance's end and one at kTimelineLastTime.
#pragma once

#include "playback/script.h"

#include <cstdint>
#include <vector>

namespace playback {

class CScore {
public:
    // The script due at `time`, inserted empty when there is none; the
    // cursor is left on it.
    CScript& ScriptAt(int32_t time);
    // Index of the script at `time`, else of the first later one (the script
    // count when none); `foundTime` gets that script's time or kTimelineNever.
    int32_t Find(int32_t time, int32_t* foundTime);
    // Places the cursor so that NextScript gives the first script at or after
    // `time`; returns the distance to it.
    int64_t SeekTo(int32_t time);
    // The next script, or null past the last one.
    CScript* NextScript();
    int32_t NextTime() const;
    // Only the closing sentinel is left.
    bool AtEnd() const;
    void Clear();
    // Frees the words of the script at the lower bound and moves the bound
    // past every following script that holds no words.
    void DropConsumed();
    // Forgets the scripts below the lower bound, so that a long build keeps
    // only what is still pending. Indexes shift down; times do not change.
    void Compact();

    int32_t Count() const { return static_cast<int32_t>(scripts_.size()); }
    int32_t Cursor() const { return cursor_; }
    int32_t LowerBound() const { return lowerBound_; }
    CScript& At(int32_t index) { return scripts_[static_cast<size_t>(index)]; }
    const CScript& At(int32_t index) const { return scripts_[static_cast<size_t>(index)]; }

private:
    int32_t cursor_ = -1;
    int32_t lowerBound_ = 0;
    std::vector<CScript> scripts_;
};

} // namespace playback
