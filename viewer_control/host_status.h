// What the control shows its host while it works: the status-bar text, when
// a mouse move posts it again, whether it is a download's progress, and
// whether the control's bar shows its buttons or that progress.
#pragma once

#include <cstdint>
#include <string>

namespace viewer {

// The control's bar: none, its buttons, or a download's progress in their place.
enum class BarMode : int32_t { kNone, kButtons, kProgress };

class HostStatus {
public:
    // The longest status text the host is given.
    static constexpr size_t kLength = 95;

    // A text to show; it is no longer a download's progress.
    void Set(const std::string& text);
    // A download's progress ("opening ..."), which gives way to the title
    // when the download ends.
    void SetProgress(const std::string& text);
    const std::string& Text() const { return text_; }
    bool ShowsProgress() const { return progress_; }

    // A mouse move at `milliseconds`: whether the text is posted again. Moves
    // that follow each other within two seconds post nothing.
    bool TakeMouseMove(int64_t milliseconds);

    BarMode Bar() const { return bar_; }
    void ShowButtons() { bar_ = BarMode::kButtons; }
    // The buttons give way to a download's progress: true when they did.
    bool BeginProgress();
    // The progress gives way to the buttons: true when it did.
    bool EndProgress();

private:
    std::string text_;
    int64_t lastPost_ = -2000;
    bool progress_ = false;
    BarMode bar_ = BarMode::kNone;
};

} // namespace viewer
