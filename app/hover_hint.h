// What the score view shows while the pointer rests over the music: the
// pointer's shape from the application's cursor table, the hint on the
// status line and whether the tooltip is live. Kept apart from the window
// so the rules can be checked without a display.
#pragma once

#include "score/model/scoreservices.h"

namespace common {
class CPieceString;
}

#include <string>

namespace app {

// The application's cursors: 0 the standard arrow, 1 to 3 the cursor
// resources 143, 140 and 132, chosen by a hit's kind.
inline constexpr int kAppCursorCount = 4;
int AppCursorResource(int index);
// The cursor index of a hit (its kind); 0, the arrow, for none.
int CursorIndexForHit(const score::HitRecord* hit);

// The tooltip's text buffer held 79 characters: longer hints are cut there
// (at a whole UTF-8 character).
inline constexpr size_t kMaxTooltipCharacters = 79;
std::string CutTooltipText(const std::string& text);

struct HoverChange {
    int cursorIndex = 0;
    // The status line shows `statusText` (a hint, or the idle text when the
    // hint went away); nothing to show when false.
    bool setStatus = false;
    std::string statusText;
    // The tooltip is switched off first (another hint, or none).
    bool deactivateTooltip = false;
    bool activateTooltip = false;
};

class HoverHint {
public:
    // The hint texts come from `strings`, the program's string cache.
    explicit HoverHint(common::CPieceString& strings) : strings_(strings) {}

    // The pointer moved; `hit` is the hit test for the pointer's shape, none
    // when nothing lies there. `idleText` is the status line's idle text.
    HoverChange Update(const score::HitRecord* hit, const std::string& idleText = std::string());
    // The tooltip's text for `hit`, the hit test without the click hints;
    // empty for none.
    std::string TooltipText(const score::HitRecord* hit) const;
    // The first string id of the hint shown; 0 none, -1 a hint without ids.
    int LastHintId() const { return lastHintId_; }

private:
    common::CPieceString& strings_;
    int lastHintId_ = 0;
};

} // namespace app
