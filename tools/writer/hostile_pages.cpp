#include "tools/writer/hostile_pages.h"

#include "tools/writer/drawing_assembler.h"

#include <algorithm>

namespace mtdwriter {

namespace {

// Repeats `op` with the same numbers `count` times, in runs of up to 255.
void RepeatOp(DrawingAssembler& page, int op, const std::vector<int32_t>& args, int64_t count, bool zigZag)
{
    while (count > 0) {
        uint8_t run = static_cast<uint8_t>(std::min<int64_t>(count, 255));
        std::vector<int32_t> all;
        for (int i = 0; i < run; ++i)
            all.insert(all.end(), args.begin(), args.end());
        page.Repeated(op, run, all, zigZag);
        count -= run;
    }
}

} // namespace

std::vector<uint8_t> LongDashedCurvePage(uint8_t repeat)
{
    DrawingAssembler page;
    page.SetLineWidth(4000000);
    // P0 and the control and end points relative to it: the curve swings 3·10^7
    // units out and back three times over, inside what a device can address.
    std::vector<int32_t> span = {1000, 1000, 30000000, 30000000, -30000000, 30000000, 10000, 0, 31, 32, 0, 100, 0};
    RepeatOp(page, kOpCurveSpan, span, repeat, true);
    return page.Take();
}

std::vector<uint8_t> LongDashedLinePage(uint8_t repeat)
{
    DrawingAssembler page;
    page.SetLineWidth(4000000);
    // From (-5·10^7, 500) to (500, 500) in units of 1: dash 31, gap 32.
    std::vector<int32_t> line = {500, 500, 50000000, 0, 50000000, 32, 31, 1};
    RepeatOp(page, kOpDashedLine, line, repeat, true);
    return page.Take();
}

std::vector<uint8_t> ManyPathsPage(int64_t paths, int64_t lines)
{
    DrawingAssembler page;
    for (int64_t path = 0; path < paths; ++path) {
        page.MoveTo(0, 0);
        int64_t left = lines;
        int32_t x = 0;
        while (left > 0) {
            uint8_t run = static_cast<uint8_t>(std::min<int64_t>(left, 255));
            std::vector<int32_t> all;
            // A small zigzag: the path is long, the ink it makes is not.
            for (int i = 0; i < run; ++i) {
                x = (x + 7) % 300;
                all.push_back(x);
                all.push_back((i % 2) * 40);
            }
            page.Repeated(kOpLineTo, run, all, false);
            left -= run;
        }
        page.StrokePath();
    }
    return page.Take();
}

std::vector<uint8_t> LongPathPage(int64_t lines)
{
    return ManyPathsPage(1, lines);
}

std::vector<uint8_t> ManyOperationsPage(int64_t operations)
{
    DrawingAssembler page;
    RepeatOp(page, kOpSetGray, {0}, operations, false);
    return page.Take();
}

std::vector<uint8_t> HugeCurvesPage(int curves)
{
    DrawingAssembler page;
    page.SetLineWidth(1);
    for (int i = 0; i < curves; ++i)
        page.CurveTo(10 + i % 100, 10, 2000000, 2000000, -2000000, 2000000, 10, 0).StrokePath();
    return page.Take();
}

std::vector<uint8_t> NarrowingClipPage(int steps)
{
    DrawingAssembler page;
    page.RectPath(0, 0, 100000, 100000);
    RepeatOp(page, kOpIntersectClip, {}, steps, false);
    page.RectPath(0, 0, 100000, 100000).FillPath();
    return page.Take();
}

} // namespace mtdwriter
