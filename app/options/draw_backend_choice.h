// Which drawing back end a page is drawn with: the anti-aliased one (the
// "enhanced" graphics) or the plain one, decided once per run from the
// "EnhancedMode" option and again after the options change.
#pragma once

namespace app {

class AppOptions;

enum class DrawBackEnd { kAntiAliased, kPlain };

// Back-end modes the callers pass: 0 and 1 follow "EnhancedMode"; 2 and 3
// always plain; 4 and 5 anti-aliased when it can be used.
inline constexpr int kBackEndFollowOption = 0;
inline constexpr int kBackEndPlain = 2;
inline constexpr int kBackEndAntiAliased = 4;

class DrawBackEndChoice {
public:
    explicit DrawBackEndChoice(AppOptions& options) : options_(options) {}

    DrawBackEnd Choose(int mode);
    // Forgets both decisions: the next drawing reads the option again.
    void Reset();

    // 2 not yet decided, 1 usable, 0 not usable.
    int AntiAliasedState() const { return state_; }

private:
    bool UseAntiAliased(int mode);

    AppOptions& options_;
    int state_ = 2;
    int enhancedCache_ = 2;
};

// Whether the anti-aliased back end can draw on this system: its library
// (Cairo with FreeType) is linked in, so it always can.
bool IsAntiAliasedUsable();

} // namespace app
