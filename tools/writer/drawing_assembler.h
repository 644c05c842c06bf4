// Assembles page drawing code: an operation byte (number, zig-zag flag, repeat
// flag), an optional repeat byte, numbers as 7-bit groups and counted strings.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

namespace mtdwriter {

// Bit 6 of the operation byte: every number of the operation is zig-zag coded.
inline constexpr uint8_t kOpZigZagFlag = 0x40;
// Bit 7: a count byte follows the operation byte, and then the numbers of each repetition in turn.
inline constexpr uint8_t kOpRepeatFlag = 0x80;
// The highest operation number in DrawOp; it fits the six bits that Op keeps.
inline constexpr int kMaxOperation = 58;

// Operation numbers of the drawing code.
enum DrawOp : uint8_t {
    // These values are the operation numbers themselves, written into the low six bits of the
    // operation byte.
    kOpSetGray = 0,
    kOpSetLineJoin = 1,
    kOpSetLineCap = 2,
    kOpSetLineWidth = 3,
    kOpSaveState = 4,
    kOpRestoreState = 5,
    kOpClip = 6,
    kOpIntersectClip = 7,
    kOpCmykColor = 8,
    kOpRectPath = 9,
    kOpRoundRectPath = 10,
    kOpTranslate = 11,
    kOpRotate = 12,
    kOpRotateAbout = 13,
    kOpArcPath = 14,
    kOpArcPathReverse = 15,
    kOpFillCircle = 16,
    kOpFillPath = 17,
    kOpEvenOddFill = 18,
    kOpMoveTo = 19,
    kOpStrokePath = 20,
    kOpLineTo = 21,
    kOpDrawLine = 22,
    kOpStrokeSegment = 23,
    kOpDashedLine = 24,
    kOpRepeatedChar = 25,
    kOpShowLastChar = 26,
    kOpShowText = 27,
    kOpShowTextRelative = 28,
    kOpShowTextOutline = 29,
    kOpFillTriangle = 30,
    kOpFillQuad = 31,
    kOpCurveTo = 32,
    kOpCurvedBand = 33,
    kOpCurvedShape = 34,
    kOpCurveSpan = 35,
    kOpSlantedBar = 36,
    kOpBracket = 37,
    kOpSelectFont = 38,
    kOpShowChar = 39,
    // No name is defined for numbers 40 to 49; the next name after 39 is 50.
    kOpCharAtX = 50,
    kOpCharAtY = 51,
    kOpLineAtX = 52,
    kOpLineAtY = 53,
    kOpLineAt = 54,
    kOpTextAfter = 55,
    kOpCurvedShapeSpan = 56,
    kOpSelectFontSquare = 57,
    kOpCurveContinue = 58,
};

// Free functions, so callers can code numbers into buffers of their own with the same scheme.
void AppendVarint(std::vector<uint8_t>& out, uint32_t value);
void AppendZigZag(std::vector<uint8_t>& out, int32_t value);
uint32_t ZigZag(int32_t value);

class DrawingAssembler {
public:
    // One operation with its numbers; zig-zag coding is chosen when any number is negative.
    DrawingAssembler& Op(int op, std::initializer_list<int32_t> args = {});
    // Always plain varints, so values above the int32_t range can be written.
    DrawingAssembler& OpUnsigned(int op, std::span<const uint32_t> args);
    // Forces zig-zag coding even when no number is negative.
    DrawingAssembler& OpZigZag(int op, std::span<const int32_t> args);
    // One operation byte with a repeat byte and the numbers of every repetition in a row.
    DrawingAssembler& Repeated(int op, uint8_t count, std::span<const int32_t> allArgs, bool zigZag);
    // Text operations: numbers, then a counted string (at most 255 bytes are kept).
    DrawingAssembler& Text(int op, std::initializer_list<int32_t> args, std::string_view text);
    // For hand-made byte sequences; the caller has to produce valid operations.
    DrawingAssembler& Raw(std::initializer_list<uint8_t> bytes);
    DrawingAssembler& Raw(std::span<const uint8_t> bytes);

    // The usual operations by name.
    DrawingAssembler& SetGray(int32_t level) { return Op(kOpSetGray, {level}); }
    DrawingAssembler& SetLineWidth(int32_t width) { return Op(kOpSetLineWidth, {width}); }
    DrawingAssembler& MoveTo(int32_t x, int32_t y) { return Op(kOpMoveTo, {x, y}); }
    DrawingAssembler& LineTo(int32_t x, int32_t y) { return Op(kOpLineTo, {x, y}); }
    DrawingAssembler& StrokePath() { return Op(kOpStrokePath); }
    DrawingAssembler& FillPath() { return Op(kOpFillPath); }
    DrawingAssembler& RectPath(int32_t x, int32_t y, int32_t w, int32_t h) { return Op(kOpRectPath, {x, y, w, h}); }
    // A start point plus an offset; a negative offset makes the operation zig-zag coded.
    DrawingAssembler& DrawLine(int32_t x, int32_t y, int32_t dx, int32_t dy) { return Op(kOpDrawLine, {x, y, dx, dy}); }
    // Carries only a y coordinate.
    DrawingAssembler& LineAtY(int32_t y) { return Op(kOpLineAtY, {y}); }
    DrawingAssembler& FillCircle(int32_t x, int32_t y, int32_t r) { return Op(kOpFillCircle, {x, y, r}); }
    DrawingAssembler& SelectFont(int32_t font, int32_t height, int32_t width, int32_t slant)
    {
        return Op(kOpSelectFont, {font, height, width, slant});
    }
    // The character is widened to a number, so codes of 128 and up take two varint bytes.
    DrawingAssembler& ShowChar(int32_t x, int32_t y, uint8_t character) { return Op(kOpShowChar, {x, y, character}); }
    DrawingAssembler& ShowCharAtX(int32_t x, int32_t y) { return Op(kOpCharAtX, {x, y}); }
    // The text comes first in the parameter list, but x and y are written before the counted
    // string.
    DrawingAssembler& ShowText(std::string_view text, int32_t x, int32_t y) { return Text(kOpShowText, {x, y}, text); }
    DrawingAssembler& CurveTo(
        int32_t x0, int32_t y0, int32_t dx1, int32_t dy1, int32_t dx2, int32_t dy2, int32_t dx3, int32_t dy3)
    {
        return Op(kOpCurveTo, {x0, y0, dx1, dy1, dx2, dy2, dx3, dy3});
    }

    // Reads the bytes without taking them.
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    // Moves the bytes out to the caller.
    std::vector<uint8_t> Take() { return std::move(bytes_); }

private:
    // Every method appends to this one buffer, in call order.
    std::vector<uint8_t> bytes_;
};

} // namespace mtdwriter
