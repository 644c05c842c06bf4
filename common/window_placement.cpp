// Placement text and screen fitting.
#include "common/window_placement.h"

#include "platform/app_profile.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>

using platform::gfx::Rect;

namespace common {
namespace {

// These are the same six bytes that isspace accepts in the C locale.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// One "%d": blanks, an optional sign, digits. Advances `at` past it.
std::optional<int> ScanInt(std::string_view text, std::size_t& at)
{
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    std::size_t start = at;
    if (at < text.size() && text[at] == '+')
        ++start, ++at;   // from_chars takes no plus sign
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    int value = 0;
    auto [end, error] = std::from_chars(first, last, value);
    // No digits, or a value outside int (from_chars then reports result_out_of_range), gives
    // nullopt.
    if (error != std::errc() || end == first)
        return std::nullopt;
    at = static_cast<std::size_t>(end - text.data());
    return value;
}

// No blanks are skipped here, so a comma must come right after the previous number: "1, 2,3,4"
// reads, but "1 ,2,3,4" does not.
bool ScanLiteral(std::string_view text, std::size_t& at, char c)
{
    if (at >= text.size() || text[at] != c)
        return false;
    ++at;
    return true;
}

std::int64_t IntersectionArea(const Rect& a, const Rect& b)
{
    // Edges are widened to 64 bits before subtracting, as right minus left of two int edges can
    // exceed int. Rectangles {0,0,100,100} and {50,50,200,200} share 50 by 50, area 2500;
    // rectangles that touch or lie apart give 0.
    std::int64_t width = std::int64_t(std::min(a.right, b.right)) - std::max(a.left, b.left);
    std::int64_t height = std::int64_t(std::min(a.bottom, b.bottom)) - std::max(a.top, b.top);
    return width > 0 && height > 0 ? width * height : 0;
}

// The monitor that holds most of `rect`; for a rectangle without area, the
// one holding its corner.
const MonitorArea* MonitorFromRect(const Rect& rect, const ScreenLayout& screen)
{
    const MonitorArea* best = nullptr;
    std::int64_t bestArea = 0;
    for (const auto& monitor : screen.monitors) {
        std::int64_t area = IntersectionArea(rect, monitor.bounds);
        // Only a strictly larger share wins, so with equal shares the first monitor in the list is
        // kept.
        if (area > bestArea) {
            best = &monitor;
            bestArea = area;
        }
    }
    if (!best && rect.IsEmpty()) {
        for (const auto& monitor : screen.monitors)
            if (monitor.bounds.Contains(rect.left, rect.top))
                return &monitor;
    }
    return best;
}

const MonitorArea* MonitorNearestPoint(std::int64_t x, std::int64_t y, const ScreenLayout& screen)
{
    const MonitorArea* best = nullptr;
    std::int64_t bestDistance = INT64_MAX;
    for (const auto& monitor : screen.monitors) {
        const Rect& b = monitor.bounds;
        // This is the distance to the nearest pixel inside the half-open bounds, with right-1 and
        // bottom-1 as the last ones. The point (1930, 500) against {0,0,1920,1080} gives dx 11, dy
        // 0 and distance 121. Squared distances compare without a root, and the result is null
        // only when the list is empty.
        std::int64_t dx = x < b.left ? b.left - x : x >= b.right ? x - (std::int64_t(b.right) - 1) : 0;
        std::int64_t dy = y < b.top ? b.top - y : y >= b.bottom ? y - (std::int64_t(b.bottom) - 1) : 0;
        std::int64_t distance = dx * dx + dy * dy;
        if (distance < bestDistance) {
            best = &monitor;
            bestDistance = distance;
        }
    }
    return best;
}

// No screen comes near this; a stored edge beyond it comes from a damaged
// entry, and clamping keeps the moves below from overflowing.
constexpr int kCoordinateLimit = 1 << 28;

// The limit is 2^28 each way, so the difference of two clamped values is at most 2^29 and every
// Offset below stays inside int.
int Clamped(int value)
{
    return std::clamp(value, -kCoordinateLimit, kCoordinateLimit);
}

} // namespace

std::string FormatWindowPlacement(const Rect& rect, std::optional<bool> maximized)
{
    // {10,20,810,620} with maximized true gives "10,20,810,620 1". Without a flag only the four
    // numbers are written, which ParseWindowPlacement reads back.
    std::string text = std::to_string(rect.left) + "," + std::to_string(rect.top) + "," +
                       std::to_string(rect.right) + "," + std::to_string(rect.bottom);
    if (maximized)
        text += *maximized ? " 1" : " 0";
    return text;
}

std::optional<ParsedPlacement> ParseWindowPlacement(std::string_view text)
{
    std::size_t at = 0;
    int numbers[4];
    // Numbers go left, top, right, bottom. "10,20,810,620 1" fills all five, "10,20,810,620x"
    // fills four with no flag, and "10,20,810" gives nothing.
    for (int i = 0; i < 4; ++i) {
        if (i > 0 && !ScanLiteral(text, at, ','))
            return std::nullopt;
        auto value = ScanInt(text, at);
        if (!value)
            return std::nullopt;
        numbers[i] = *value;
    }
    ParsedPlacement parsed;
    parsed.rect = {numbers[0], numbers[1], numbers[2], numbers[3]};
    // The format's blank matches any run of blanks, none included.
    parsed.maximized = ScanInt(text, at);
    return parsed;
}

bool FitRectToScreen(Rect& rect, bool useWorkArea, const ScreenLayout& screen)
{
    // An empty virtual screen falls back to the primary monitor's size at the origin.
    Rect bounds = screen.virtualScreen;
    if (bounds.IsEmpty())
        bounds = {0, 0, screen.fullScreenWidth, screen.fullScreenHeight};

    // Clamping comes first, so even a rectangle that needs no move may come back changed. Inverted
    // edges are then swapped, so {100,0,0,50} becomes {0,0,100,50}.
    rect = {Clamped(rect.left), Clamped(rect.top), Clamped(rect.right), Clamped(rect.bottom)};
    bounds = {Clamped(bounds.left), Clamped(bounds.top), Clamped(bounds.right), Clamped(bounds.bottom)};
    if (rect.left > rect.right)
        std::swap(rect.left, rect.right);
    if (rect.top > rect.bottom)
        std::swap(rect.top, rect.bottom);

    const MonitorArea* monitor = MonitorFromRect(rect, screen);
    if (!monitor) {
        // A monitor that is gone: the nearest one's work area takes the window.
        std::int64_t centreX = rect.left + (std::int64_t(rect.right) - rect.left) / 2;
        std::int64_t centreY = rect.top + (std::int64_t(rect.bottom) - rect.top) / 2;
        monitor = MonitorNearestPoint(centreX, centreY, screen);
        useWorkArea = true;
    }
    // With no monitor in the layout both lookups give null, and the bounds stay the virtual
    // screen.
    if (monitor && useWorkArea) {
        const Rect& area = monitor->workArea;
        bounds = {Clamped(area.left), Clamped(area.top), Clamped(area.right), Clamped(area.bottom)};
    }

    // With bounds {0,0,1920,1080}, {1800,100,2200,400} moves left by 280 to {1520,100,1920,400}. A
    // 2000-wide {0,0,2000,400} first moves to left -80, then the left check moves it back to 0,
    // keeping its left edge in and returning false.
    if (rect.right > bounds.right)
        rect.Offset(bounds.right - rect.right, 0);
    if (rect.bottom > bounds.bottom)
        rect.Offset(0, bounds.bottom - rect.bottom);
    if (rect.top < bounds.top)
        rect.Offset(0, bounds.top - rect.top);
    if (rect.left < bounds.left)
        rect.Offset(bounds.left - rect.left, 0);

    // Only the size decides the result; the rectangle has been moved either way.
    return rect.Width() <= bounds.Width() && rect.Height() <= bounds.Height();
}

bool ReadWindowPlacement(const platform::AppProfile& profile, std::string_view section, std::string_view name,
                         Rect* rect, bool* maximized, const ScreenLayout& screen)
{
    if (!rect)
        return false;
    // A missing entry reads as empty text.
    std::string text = profile.GetProfileString(section, name, "");
    if (text.empty())
        return false;
    auto parsed = ParseWindowPlacement(text);
    if (!parsed)
        return false;
    // The fit's result is not used: a rectangle larger than the screen is still returned, with its
    // top-left corner on it.
    FitRectToScreen(parsed->rect, false, screen);
    // Any nonzero stored flag reads as maximized.
    if (maximized && parsed->maximized)
        *maximized = *parsed->maximized != 0;
    *rect = parsed->rect;
    return true;
}

bool SaveWindowPlacement(const platform::AppProfile& profile, std::string_view section, std::string_view name,
                         const Rect& rect, std::optional<bool> maximized)
{
    // The result is the profile's own write result.
    return profile.WriteProfileString(section, name, FormatWindowPlacement(rect, maximized));
}

} // namespace common
