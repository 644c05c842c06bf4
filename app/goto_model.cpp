// The go-to dialogs' rules; see goto_model.h.
#include "app/goto_model.h"

#include <algorithm>
#include <climits>

namespace app {

namespace {

// Slider tick spacing grows with the range: a last measure of 150 gives a tick every 10 measures.
int MeasureTickFrequency(int last)
{
    if (last < 10)
        return 1;
    if (last < 100)
        return 5;
    if (last < 200)
        return 10;
    if (last < 500)
        return 20;
    return 50;
}

} // namespace

// Leading blanks and tabs are skipped, and digits are read up to the first other character,
// saturating at INT_MAX. "  42x" gives 42, while "-3" or an empty box gives nothing.
std::optional<int> ReadBoxNumber(std::string_view text)
{
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    if (at == text.size() || text[at] < '0' || text[at] > '9')
        return std::nullopt;
    long long value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        value = std::min<long long>(value * 10 + (text[at] - '0'), INT_MAX);
    return static_cast<int>(value);
}

// Zero and negative values count as one digit.
int DigitCount(int value)
{
    int digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

// ---- measure dialog ---------------------------------------------------------

ChooseMeasureModel::ChooseMeasureModel(int current, int last, int first, GoToDisplay& display, GoToSend send)
    : current_(current), last_(last), first_(first), display_(display), send_(std::move(send))
{
}

void ChooseMeasureModel::SetRange(int measure, int last)
{
    // A non-positive last keeps the known one. A measure below the first is clamped and always
    // redrawn; one above the last is clamped to the new last. Example: first 1, last 40,
    // SetRange(55, 0) shows 40.
    if (last <= 0)
        last = last_;
    // The controls are blank until the range is first shown.
    bool force = !rangeShown_;
    if (measure < first_) {
        measure = first_;
        force = true;
    } else if (measure > last) {
        measure = last;
    }
    if (!rangeShown_ || last != last_) {
        last_ = last;
        rangeShown_ = true;
        display_.ShowRange({first_, last, MeasureTickFrequency(last), DigitCount(std::max(last, 0))});
    }
    if (measure == current_ && !force)
        return;
    current_ = measure;
    display_.ShowSlider(measure);
    display_.ShowNumber(measure);
}

void ChooseMeasureModel::GoTo(int measure, int source)
{
    // A clamped value clears the source so both controls are rewritten, since the control that
    // sent it still shows the out-of-range number.
    if (measure > last_) {
        measure = last_;
        source = 0;
    } else if (measure < first_) {
        measure = first_;
        source = 0;
    }
    if (measure == current_)
        return;
    current_ = measure;
    if (source != kGoToNumberBox)
        display_.ShowNumber(measure);
    if (source != kGoToSlider)
        display_.ShowSlider(measure);
    send_(3, measure);
}

void ChooseMeasureModel::OnEnter(std::string_view boxText)
{
    if (const std::optional<int> number = ReadBoxNumber(boxText)) {
        // A clamped number rewrites the box; an unchanged one still shows
        // what the box should hold.
        const int before = current_;
        GoTo(*number, kGoToNumberBox);
        if (current_ == before)
            display_.ShowNumber(current_);
    }
}

void ChooseMeasureModel::OnSlider(int position, bool tracking)
{
    // While the thumb is dragged, only the number follows; the release moves.
    if (tracking)
        display_.ShowNumber(position);
    else
        GoTo(position, kGoToSlider);
}

void ChooseMeasureModel::OnClosed()
{
    send_(2, current_);
}

// ---- page dialog ------------------------------------------------------------

ChoosePageModel::ChoosePageModel(int page, int pageCount, int firstPrinted, bool asPrinted, GoToDisplay& display,
                                 GoToSend send)
    : current_(asPrinted ? firstPrinted + page - 1 : page), count_(pageCount), firstPrinted_(firstPrinted),
      asPrinted_(asPrinted), display_(display), send_(std::move(send))
{
}

void ChoosePageModel::Refresh()
{
    // Setting count_ and current_ to -1 makes SetPage treat both the range and the page as
    // changed, so the range, slider and number are all shown again.
    const int index = ToIndex(current_);
    const int count = count_;
    count_ = -1;
    current_ = -1;
    SetPage(index, count - 1);
}

void ChoosePageModel::SetPage(int index, int lastIndex)
{
    // A negative lastIndex keeps the page count, and a negative index updates only the range. The
    // index is 0-based: with enough pages and printed numbering starting at 5, index 2 is page 3,
    // shown as 7.
    const int count = lastIndex >= 0 ? lastIndex + 1 : count_;
    if (count != count_) {
        count_ = count;
        const int top = LastShown();
        display_.ShowRange({FirstShown(), top, count < 10 ? 1 : 5, DigitCount(std::max(top, 0))});
    }
    if (index < 0)
        return;
    int page = std::min(index + 1, count_);
    if (asPrinted_)
        page += firstPrinted_ - 1;
    if (page == current_)
        return;
    current_ = page;
    display_.ShowSlider(page);
    display_.ShowNumber(page);
}

void ChoosePageModel::SetNumbering(bool asPrinted)
{
    if (asPrinted == asPrinted_)
        return;
    asPrinted_ = asPrinted;
    // current_ is moved into the new numbering before Refresh reads it: with the first printed
    // page 5, page 3 becomes 7, and 7 becomes 3 again.
    current_ += asPrinted ? firstPrinted_ - 1 : 1 - firstPrinted_;
    Refresh();
}

void ChoosePageModel::GoTo(int page, int source)
{
    if (page > LastShown()) {
        page = LastShown();
        source = 0;
    } else if (page < FirstShown()) {
        page = FirstShown();
        source = 0;
    }
    if (page == current_)
        return;
    current_ = page;
    if (source != kGoToNumberBox)
        display_.ShowNumber(page);
    if (source != kGoToSlider)
        display_.ShowSlider(page);
    // The first argument is 1 under printed numbering, else 0; the page goes out through ToIndex.
    send_(asPrinted_ ? 1 : 0, ToIndex(page));
}

void ChoosePageModel::OnEnter(std::string_view boxText)
{
    if (const std::optional<int> number = ReadBoxNumber(boxText)) {
        const int before = current_;
        GoTo(*number, kGoToNumberBox);
        if (current_ == before)
            display_.ShowNumber(current_);
    }
}

void ChoosePageModel::OnSlider(int position, bool tracking)
{
    if (tracking)
        display_.ShowNumber(position);
    else
        GoTo(position, kGoToSlider);
}

void ChoosePageModel::OnClosed()
{
    send_(2, current_);
}

GoToOffset& MeasureDialogOffset()
{
    // One offset per dialog kind, created on first use and kept for the rest of the process.
    static GoToOffset offset;
    return offset;
}

GoToOffset& PageDialogOffset()
{
    static GoToOffset offset;
    return offset;
}

} // namespace app
