/*
 * Interprets a page's byte code: an operation byte, an optional repeat byte, then arguments as
 * varint or zigzag numbers, and for some operations a counted string. Each operation is dispatched
 * by Perform to the device's DrawOps table. The interpreter enforces the byte budget and limits on
 * total operations, path operations and operations within one path. Any breach ends the page with
 * a damaged or short result. RunPageCode resets the device before and after a run and lets the
 * back-end state start the page and supply a thick-line threshold.
 */
#include "score/draw/drawcode.h"

#include "score/document/mtdfile.h"

#include <memory>

namespace score {

namespace {

// Numbers each operation reads per repetition (text operations read a
// counted string after them).
constexpr uint8_t kArgumentCount[kMaxPageOperation + 1] = {
    1, 1, 1, 1, 0, 0, 0, 0, 4, 4,  // 0-9
    5, 2, 2, 3, 5, 5, 3, 0, 0, 2,  // 10-19
    0, 2, 4, 2, 8, 4, 0, 2, 2, 2,  // 20-29
    6, 8, 8, 17, 22, 13, 5, 6, 4, 3, // 30-39
    1, 0, 0, 0, 1, 0, 1, 2, 3, 4,  // 40-49
    2, 1, 1, 1, 2, 0, 26, 2, 8,    // 50-58
};

// These operations read a counted string after their numbers, and Perform skips them when that
// string is null.
bool ReadsText(int op) { return op == 27 || op == 28 || op == 29 || op == 55; }

// Rectangle, rounded rectangle, arcs, circle, move, line, segment and curves.
bool AddsToPath(int op)
{
    // Each of these counts toward both the page's path-operation limit and the limit for a single
    // path.
    return op == 9 || op == 10 || op == 14 || op == 15 || op == 16 || op == 19 || op == 21 || op == 23 || op == 32
        || op == 58;
}

// Clip, fills, stroke and segment: no path outlives them on either back end.
bool EndsPath(int op) { return op == 6 || op == 17 || op == 18 || op == 20 || op == 23; }

struct TextDeleter {
    void operator()(char* text) const { delete[] text; }
};

// No file, or a file without fonts, gives a blank description. It is static, so the returned
// reference stays valid.
const FontDescription& FontOf(const MtdFile* file, int32_t index)
{
    static const FontDescription kBlank{};
    if (!file || file->FontCount() == 0)
        return kBlank;
    return file->GetFont(index);
}

// Slot 32 or 58: control and end points are relative to P0.
void Curve(DrawDevice* device, const int32_t* a, int32_t continuePath)
{
    // P1 to P3 are offsets from P0, added with WrapAdd.
    DrawPoint p[4] = {{a[0], a[1]},
                      {WrapAdd(a[2], a[0]), WrapAdd(a[3], a[1])},
                      {WrapAdd(a[4], a[0]), WrapAdd(a[5], a[1])},
                      {WrapAdd(a[6], a[0]), WrapAdd(a[7], a[1])}};
    device->ops->CurveTo(device, p, continuePath);
}

// Performs one operation; false when it ends the page as damaged.
bool Perform(DrawDevice* device, const MtdFile* file, int op, const int32_t* a, const char* text)
{
    const DrawOps& ops = *device->ops;
    switch (op) {
    // The gray byte is scaled so that 127 gives full level 1.0.
    case 0: ops.SetGray(device, a[0] / 127.0); break;
    case 1: ops.SetLineJoin(device, a[0]); break;
    case 2: ops.SetLineCap(device, a[0]); break;
    case 3: ops.SetLineWidth(device, a[0]); break;
    case 4: ops.SaveState(device); break;
    case 5: ops.RestoreState(device); break;
    case 6: ops.ClipWithPath(device); break;
    case 7: ops.IntersectClipWithPath(device); break;
    case 8:
        ops.SetCmykColor(device, static_cast<uint8_t>(a[0]), static_cast<uint8_t>(a[1]), static_cast<uint8_t>(a[2]),
                         static_cast<uint8_t>(a[3]));
        break;
    case 9: ops.RectPath(device, a[0], a[1], a[2], a[3]); break;
    case 10: ops.RoundRectPath(device, a[0], a[1], a[2], a[3], a[4]); break;
    case 11: ops.Translate(device, a[0], a[1]); break;
    case 12: ops.Rotate(device, a[0]); break;
    case 13: ops.RotateAbout(device, a[0], a[1], a[2]); break;
    case 14: ops.ArcPath(device, a[0], a[1], a[2], a[3], a[4]); break;
    case 15: ops.ArcPathReverse(device, a[0], a[1], a[2], a[3], a[4]); break;
    case 16: ops.FillCircle(device, a[0], a[1], a[2]); break;
    case 17: ops.FillPath(device); break;
    case 18: ops.EvenOddFillPath(device); break;
    case 19: ops.MoveTo(device, a[0], a[1]); break;
    case 20: ops.StrokePath(device); break;
    case 21: ops.LineTo(device, a[0], a[1]); break;
    // The line is remembered so that slots 52 to 54 can repeat it with the same vector, changing
    // only x, only y, or both.
    case 22:
        ops.DrawLine(device, a[0], a[1], a[2], a[3]);
        device->lastLineX = a[0];
        device->lastLineY = a[1];
        device->lastLineDx = a[2];
        device->lastLineDy = a[3];
        break;
    case 23: ops.StrokeSegment(device, a[0], a[1]); break;
    case 24: ops.DrawDashedLine(device, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]); break;
    case 25: ops.ShowRepeatedChar(device, a[0], a[1], a[2], a[3]); break;
    case 26: ops.ShowLastChar(device); break;
    case 27:
        if (text)
            ops.ShowText(device, text, a[0], a[1]);
        break;
    case 28:
        if (text)
            ops.ShowTextRelative(device, text, a[0], a[1]);
        break;
    case 29:
        if (text)
            ops.ShowTextOutline(device, text, a[0], a[1]);
        break;
    case 30: {
        DrawPoint p[3] = {{a[0], a[1]}, {a[2], a[3]}, {a[4], a[5]}};
        ops.FillTriangle(device, p);
        break;
    }
    case 31: {
        DrawPoint p[4] = {{a[0], a[1]}, {a[2], a[3]}, {a[4], a[5]}, {a[6], a[7]}};
        ops.FillQuad(device, p);
        break;
    }
    case 32: Curve(device, a, 0); break;
    // All seven points are offsets from the origin in a[14] and a[15], and a[16] is the clip flag.
    case 33: {
        DrawPoint p[7];
        for (int k = 1; k <= 7; ++k)
            p[k - 1] = {WrapAdd(a[2 * k - 2], a[14]), WrapAdd(a[2 * k - 1], a[15])};
        ops.FillCurvedBand(device, p, DrawPoint{a[14], a[15]}, a[16]);
        break;
    }
    case 34: DrawElevenPointShape(device, a, 0, 0, 0, 0, 0); break;
    case 35: {
        DrawPoint p[4] = {{a[0], a[1]},
                          {WrapAdd(a[2], a[0]), WrapAdd(a[3], a[1])},
                          {WrapAdd(a[4], a[0]), WrapAdd(a[5], a[1])},
                          {WrapAdd(a[6], a[0]), WrapAdd(a[7], a[1])}};
        ops.StrokeCurveSpan(device, p, a[8], a[9], a[10], a[11], a[12]);
        break;
    }
    // The second end is relative to the first.
    case 36: ops.FillSlantedBar(device, a[0], a[1], WrapAdd(a[2], a[0]), WrapAdd(a[3], a[1]), a[4]); break;
    case 37: ops.StrokeBracket(device, a[0], a[1], a[2], a[3], a[4], a[5]); break;
    case 38:
        ops.SelectFont(device, &FontOf(file, a[0]), a[1], a[2], a[3]);
        device->fontIndex = a[0];
        break;
    // Character and x are remembered: slot 50 draws the same character at a new x and y, and slot
    // 51 keeps the x and takes a new y.
    case 39:
        ops.ShowChar(device, a[0], a[1], a[2]);
        device->lastChar = a[2];
        device->lastCharX = a[0];
        break;
    // Slots 40 to 44 end the page as damaged, while 45 to 49 are accepted and do nothing, with
    // their arguments already read.
    case 40: case 41: case 42: case 43: case 44:
        return false;
    case 45: case 46: case 47: case 48: case 49:
        break;
    case 50:
        ops.ShowChar(device, a[0], a[1], device->lastChar);
        device->lastCharX = a[0];
        break;
    case 51: ops.ShowChar(device, device->lastCharX, a[0], device->lastChar); break;
    case 52:
        ops.DrawLine(device, a[0], device->lastLineY, device->lastLineDx, device->lastLineDy);
        device->lastLineX = a[0];
        break;
    case 53:
        ops.DrawLine(device, device->lastLineX, a[0], device->lastLineDx, device->lastLineDy);
        device->lastLineY = a[0];
        break;
    case 54:
        ops.DrawLine(device, a[0], a[1], device->lastLineDx, device->lastLineDy);
        device->lastLineX = a[0];
        device->lastLineY = a[1];
        break;
    case 55:
        if (text)
            ops.ShowTextRelative(device, text, 0, 0);
        break;
    case 56: DrawElevenPointShape(device, a, 1, a[22], a[23], a[24], a[25]); break;
    // The height is used for the width as well, with no slant, so no text transform results.
    case 57: ops.SelectFont(device, &FontOf(file, a[0]), a[1], a[1], 0); break;
    case 58: Curve(device, a, 1); break;
    default: return false;
    }
    return true;
}

int Interpret(DrawDevice* device, const MtdFile* file, int32_t byteCount, ReadCallback read, void* context)
{
    bool cutOff = false;
    // budget is the number of bytes left, and the varint, zigzag and string readers decrement it
    // through its pointer.
    int32_t budget = byteCount;
    int64_t operations = 0, pathOperations = 0, inPath = 0;
    while (budget > 0) {
        uint8_t opByte = 0;
        if (read(&opByte, 1, context) != 1)
            return kPageCodeShort;
        --budget;
        int repeat = 1;
        if (opByte & kRepeatByteFollows) {
            // A repeat flag on the last byte leaves no byte to read the repeat count from.
            if (budget == 0)
                return kPageCodeDamaged;
            uint8_t repeatByte = 0;
            if (read(&repeatByte, 1, context) != 1)
                return kPageCodeShort;
            --budget;
            repeat = repeatByte;
        }
        int op = opByte & kOperationMask;
        if (op > kMaxPageOperation)
            return kPageCodeDamaged;
        bool zigZag = (opByte & kZigZagArguments) != 0;
        int needed = kArgumentCount[op];
        // Each repetition reads its own arguments, so repeat 3 runs the operation three times with
        // three argument sets. A repeat of 0 runs it once and then ends the page as damaged.
        int times = repeat == 0 ? 1 : repeat;
        for (int i = 0; i < times; ++i) {
            if (++operations > kMaxPageOperations)
                return kPageCodeDamaged;
            // Short-circuiting means the per-path count is raised only while the page limit holds.
            // inPath counts path operations since the last operation that ends a path, and slot 23
            // both adds and ends.
            if (AddsToPath(op) && (++pathOperations > kMaxPagePathOperations || ++inPath > kMaxPathOperations))
                return kPageCodeDamaged;
            if (EndsPath(op))
                inPath = 0;
            // 26 is the largest count in kArgumentCount (slot 56). Unread entries stay zero.
            int32_t args[26] = {};
            int got = 0;
            while (got < needed && budget > 0 && !cutOff)
                args[got++] = zigZag ? ReadZigZag(&budget, read, context, &cutOff)
                                     : static_cast<int32_t>(ReadVarint(&budget, read, context, &cutOff));
            // Running out of bytes or being cut off mid-number before all arguments are read is
            // damage.
            if (got < needed || cutOff)
                return kPageCodeDamaged;
            std::unique_ptr<char[], TextDeleter> text;
            if (ReadsText(op))
                text.reset(ReadCountedString(&budget, read, context));
            if (!Perform(device, file, op, args, text.get()))
                return kPageCodeDamaged;
            if (device->state && device->state->WorkExhausted())
                return kPageCodeDamaged;
        }
        if (repeat == 0)
            return kPageCodeDamaged;
    }
    // The page is Ok only when its byte count is used up exactly.
    return budget == 0 ? kPageCodeOk : kPageCodeDamaged;
}

} // namespace

int RunPageCode(DrawDevice* device, const MtdFile* file, int32_t byteCount, ReadCallback read, void* context)
{
    // Without a device, table or reader, the result is damaged and the device is left untouched.
    if (!device || !device->ops || !read)
        return kPageCodeDamaged;
    ResetDrawDevice(device);
    if (device->state) {
        device->state->StartPage();
        int32_t threshold = device->state->ThickLineThreshold();
        // A negative threshold keeps the device's own value.
        if (threshold >= 0)
            device->thickLineThreshold = threshold;
    }
    int result = Interpret(device, file, byteCount, read, context);
    ResetDrawDevice(device);
    return result;
}

int RunPageCode(DrawDevice* device, const MtdFile* file, const uint8_t* code, int32_t byteCount)
{
    // A null buffer or a non-positive count gives an empty source. byteCount is passed on as
    // given, so 0 returns kPageCodeOk and a negative count returns kPageCodeDamaged.
    MemorySource source{code, code ? static_cast<size_t>(byteCount > 0 ? byteCount : 0) : 0};
    return RunPageCode(device, file, byteCount, ReadFromMemorySource, &source);
}

} // namespace score
