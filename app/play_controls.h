// The frame's share of playing, without the toolkit: the Play button's
// picture, the start delay and its popup menu, and the tempo commands that
// turn tempo-control positions into the players' speed ratio.
#pragma once

#include "app/commands/frame_ids.h"
#include "app/menu_model.h"
#include "app/tempo_scale.h"

#include <cstdint>

namespace app {

inline constexpr int kMsgStartDelayMenu = 8025;

// Toolbar images of the Play button.
inline constexpr int kImagePlay = 3;
inline constexpr int kImagePause = 6;

// The popup's items, the one of `delayMs` checked.
MenuModel StartDelayMenu(int delayMs);
// The delay a popup result gives: 0 for "No Delayed Start" and for a dismissed menu.
int StartDelayForChoice(int command);

// Play state and the Play button's picture.
class PlayButtonState {
public:
    // Stores a changed state; true when the button's image must change
    // (Image() then gives the new one).
    bool SetPlayState(int state);
    // Stores a changed flag; true when the image must change.
    bool SetShowsPlay(bool showsPlay);
    int PlayState() const { return state_; }
    bool ShowsPlay() const { return showsPlay_; }
    int Image() const { return showsPlay_ ? kImagePlay : kImagePause; }

private:
    int state_ = 0;
    bool showsPlay_ = true;
};

// Where the players' speed is set.
class TempoTarget {
public:
    virtual ~TempoTarget() = default;
    // False when refused (a CD is current, or the player failed).
    virtual bool SetTempoRatio(uint32_t numerator, uint32_t denominator) = 0;
};

// The speed ratio of a tempo-control position: (p - 2048) / 1024 from 3072
// up, 1024 / (4096 - p) below.
void TempoRatioOfPosition(int position, uint32_t* numerator, uint32_t* denominator);

enum class TempoChangeResult { kUnchanged, kApplied, kRefused };

// The last position handed to the players is one for the whole program.
class TempoChanger {
public:
    explicit TempoChanger(TempoTarget& target) : target_(target) {}
    // A position from the tempo control: nothing when it is the last one passed.
    TempoChangeResult Change(int position);
    // Faster (+1) or Slower (-1) from the shown value; the new position.
    int StepPosition(TempoScale& scale, int shownValue, int step) const;
    static int LastPosition();
    // Forgets the last position (a new performance starts at the piece's tempo).
    static void ResetLastPosition();

private:
    TempoTarget& target_;
};

} // namespace app
