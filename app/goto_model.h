// The rules of the "Jump to Measure" and "Go to Page" dialogs without the
// toolkit: the ranges they show, the numbering of pages (in order or as
// printed), the clamping of what the user types or drags, and the message
// 8000 each change sends to the score view.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

namespace app {

// Control ids of both dialogs; a change names the control it came from so
// that the control is not rewritten under the user's hand.
inline constexpr int kGoToFirstButton = 1104;
inline constexpr int kGoToLastButton = 1105;
inline constexpr int kGoToSlider = 1102;
inline constexpr int kGoToNumberBox = 1401;
inline constexpr int kGoToSpin = 2002;
inline constexpr int kGoToAsPrintedRadio = 1106;
inline constexpr int kGoToInOrderRadio = 1107;

// What the dialog shows of its range.
struct GoToRange {
    int first = 0;
    int last = 0;
    int tickFrequency = 1;
    int textLimit = 1;   // digits of the last number
};

// The controls a model drives; the window code supplies it.
class GoToDisplay {
public:
    virtual ~GoToDisplay() = default;
    virtual void ShowRange(const GoToRange& range) = 0;
    virtual void ShowSlider(int value) = 0;
    // The spin control and the number box.
    virtual void ShowNumber(int value) = 0;
};

// Message 8000 to the owner: (request, page or measure number).
using GoToSend = std::function<void(int, int)>;

// The number in a number box: its leading digits, saturating at the largest
// int; none when the text starts with no digit (blanks skipped).
std::optional<int> ReadBoxNumber(std::string_view text);
// Decimal digits of a non-negative number (1 for 0).
int DigitCount(int value);

class ChooseMeasureModel {
public:
    ChooseMeasureModel(int current, int last, int first, GoToDisplay& display, GoToSend send);

    // The dialog opened: shows the range and the measure.
    void Open() { SetRange(current_, last_); }
    void SetRange(int measure, int last);
    void GoTo(int measure, int source);
    // Enter in the number box.
    void OnEnter(std::string_view boxText);
    void OnFirstButton() { GoTo(first_, 0); }
    void OnLastButton() { GoTo(last_, 0); }
    // The slider moved to `position`; while the thumb is dragged only the
    // number follows.
    void OnSlider(int position, bool tracking);
    // The window is gone: the owner hears which measure it ended on.
    void OnClosed();

    int Current() const { return current_; }
    int Last() const { return last_; }
    int First() const { return first_; }

private:
    int current_;
    int last_;
    int first_;
    bool rangeShown_ = false;
    GoToDisplay& display_;
    GoToSend send_;
};

class ChoosePageModel {
public:
    // `page` counts from 1 in order.
    ChoosePageModel(int page, int pageCount, int firstPrinted, bool asPrinted, GoToDisplay& display,
                    GoToSend send);

    void Open() { Refresh(); }
    // Zero-based page and last page; a negative value leaves that part alone.
    void SetPage(int index, int lastIndex);
    void SetNumbering(bool asPrinted);
    void GoTo(int page, int source);
    void OnEnter(std::string_view boxText);
    void OnFirstButton() { GoTo(FirstShown(), 0); }
    void OnLastButton() { GoTo(LastShown(), 0); }
    void OnSlider(int position, bool tracking);
    void OnClosed();

    // The current page in the displayed numbering.
    int Current() const { return current_; }
    int CurrentIndex() const { return ToIndex(current_); }
    int PageCount() const { return count_; }
    bool AsPrinted() const { return asPrinted_; }
    int FirstShown() const { return asPrinted_ ? firstPrinted_ : 1; }
    int LastShown() const { return count_ + FirstShown() - 1; }

private:
    void Refresh();
    int ToIndex(int page) const { return asPrinted_ ? page - firstPrinted_ : page - 1; }

    int current_;
    int count_;
    int firstPrinted_;
    bool asPrinted_;
    GoToDisplay& display_;
    GoToSend send_;
};

// Where each kind of go-to dialog last stood, as an offset from the main
// window's top-left corner; one per process.
struct GoToOffset {
    int x = 0;
    int y = 0;
};
GoToOffset& MeasureDialogOffset();
GoToOffset& PageDialogOffset();

} // namespace app
