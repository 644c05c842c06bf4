// Timelines of scripts: insertion, search helped by the cursor, and the
// dropping of consumed scripts.
#include "playback/timeline.h"

#include <algorithm>

namespace playback {

int32_t CScore::Find(int32_t time, int32_t* foundTime)
{
    int32_t hi = Count();
    // Scripts below the lower bound are never searched, so an earlier time resolves to the lower
    // bound at the earliest.
    int32_t lo = std::min(lowerBound_, hi);
    // The common cases (the same time again, or the next script) are decided
    // by the cursor without a search.
    if (cursor_ < lo) {
        cursor_ = lo;
    } else if (cursor_ < hi && time >= At(cursor_).Time()) {
        lo = cursor_;
    }
    // With times 0, 10, 20, 30 and the cursor on 1, time 15 narrows the search to [1, 2) and gives
    // index 2 (time 20); time 10 gives index 1.
    if (cursor_ + 1 < hi && cursor_ + 1 >= lo && time < At(cursor_ + 1).Time())
        hi = cursor_ + 1;
    int32_t index = -1;
    while (lo < hi) {
        int32_t mid = lo + (hi - lo) / 2;
        int32_t midTime = At(mid).Time();
        if (time < midTime) {
            hi = mid;
        } else if (time == midTime) {
            index = mid;
            break;
        } else {
            lo = mid + 1;
        }
    }
    if (index < 0)
        index = lo;
    if (foundTime)
        *foundTime = index < Count() ? At(index).Time() : kTimelineNever;
    return index;
}

CScript& CScore::ScriptAt(int32_t time)
{
    int32_t found = 0;
    int32_t index = Find(time, &found);
    // Inserting at the found index keeps times increasing, with one script per time.
    if (index >= Count() || found != time)
        scripts_.insert(scripts_.begin() + index, CScript(time));
    cursor_ = index;
    return At(index);
}

int64_t CScore::SeekTo(int32_t time)
{
    int32_t found = 0;
    int32_t index = Find(time, &found);
    // One before the found script, since NextScript advances before returning. The distance is
    // 64-bit because kTimelineNever minus a negative time would overflow 32 bits.
    cursor_ = index - 1;
    return int64_t{found} - time;
}

CScript* CScore::NextScript()
{
    if (cursor_ + 1 >= Count() || cursor_ + 1 < 0)
        return nullptr;
    ++cursor_;
    return &At(cursor_);
}

int32_t CScore::NextTime() const
{
    if (cursor_ + 1 >= Count() || cursor_ + 1 < 0)
        return kTimelineNever;
    return At(cursor_ + 1).Time();
}

bool CScore::AtEnd() const
{
    // True once the cursor is on the next-to-last script, leaving only the last one ahead; also
    // true on an empty timeline.
    return cursor_ >= Count() - 2;
}

void CScore::Clear()
{
    cursor_ = 0;
    lowerBound_ = 0;
    scripts_.clear();
}

void CScore::DropConsumed()
{
    int32_t last = Count() - 1;
    // The bound never reaches the last script, so the closing sentinel is never released here.
    if (lowerBound_ >= last)
        return;
    At(lowerBound_).Release();
    // The script just released now counts as empty, so the bound passes it and every empty script
    // after it. With the bound at 2, empty scripts at 3 and 4 and words at 5, it stops at 5.
    while (lowerBound_ < last && At(lowerBound_).IsEmpty())
        ++lowerBound_;
}

void CScore::Compact()
{
    if (lowerBound_ <= 0)
        return;
    scripts_.erase(scripts_.begin(), scripts_.begin() + lowerBound_);
    // A cursor below the bound is clamped to -1, so NextScript still starts at the first kept
    // script.
    cursor_ = std::max(cursor_ - lowerBound_, -1);
    lowerBound_ = 0;
}

} // namespace playback
