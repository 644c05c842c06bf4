// The page drawing-code interpreter, checked call by call against a
// recording back end.
#include "score/draw/drawcode.h"

#include "draw_recording.h"
#include "score/document/mtdfile.h"
#include "tools/writer/container_writer.h"
#include "tools/writer/drawing_assembler.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

using score::DrawDevice;
using score::DrawOps;
using score::MemorySource;
using score::MtdFile;
using score::NewDrawDevice;
using score::ReadFromMemorySource;
using score::RunPageCode;
using score::ScaleVector;
using score::kDefaultThickLineThreshold;
using score::kMtdOk;
using score::kPageCodeDamaged;
using score::kPageCodeOk;
using score::kPageCodeShort;

namespace {

using draw_testing::RecordingOps;
using draw_testing::RecordingState;
using mtdwriter::DrawingAssembler;

// What one page run produced: the result code, every call the recording back end logged in order,
// and how many device resets it saw.
struct PageRun {
    int result = 0;
    std::vector<std::string> calls;
    int resets = 0;
};

PageRun Interpret(const std::vector<uint8_t>& code, const MtdFile* file = nullptr)
{
    RecordingState state;
    auto device = NewDrawDevice(&state, &RecordingOps());
    // Zeroed after NewDrawDevice so resets counts only those made during RunPageCode.
    state.resets = 0;
    PageRun run;
    run.result = RunPageCode(device.get(), file, code.data(), static_cast<int32_t>(code.size()));
    run.calls = state.calls;
    run.resets = state.resets;
    return run;
}

// One table row: raw page bytes, the result they must give and the exact calls in order.
struct Case {
    const char* name;
    std::vector<uint8_t> code;
    int result;
    std::vector<std::string> calls;
};

// Test names come from the case's own name, never from its bytes.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class InterpreterCases : public ::testing::TestWithParam<Case> {};

TEST_P(InterpreterCases, PerformsTheOperations)
{
    const Case& c = GetParam();
    // Runs with no file, so these cases do not depend on any file's font descriptions.
    PageRun run = Interpret(c.code);
    EXPECT_EQ(run.result, c.result);
    EXPECT_EQ(run.calls, c.calls);
}

// Test names come from each case's name, so names must be unique and valid identifiers. A damaged
// case may still list the calls made before the damage, as with the zero repeat count.
INSTANTIATE_TEST_SUITE_P(
    Bytes, InterpreterCases,
    ::testing::Values(
        Case{"EmptyPage", {}, kPageCodeOk, {}},
        Case{"UnsignedMoveTo", {0x13, 0x0A, 0x14}, kPageCodeOk, {"MoveTo(10,20)"}},
        Case{"ZigZagMoveTo", {0x53, 0x05, 0x03}, kPageCodeOk, {"MoveTo(-3,-2)"}},
        Case{"RepeatedMoveTo", {0x93, 0x02, 0x01, 0x02, 0x03, 0x04}, kPageCodeOk, {"MoveTo(1,2)", "MoveTo(3,4)"}},
        Case{"LineAtXKeepsLengthAndDirection", {0x16, 0x0A, 0x14, 0x64, 0x05, 0x34, 0x1E}, kPageCodeOk,
             {"DrawLine(10,20,100,5)", "DrawLine(30,20,100,5)"}},
        Case{"LineAtYAndAt", {0x16, 0x0A, 0x14, 0x64, 0x00, 0x35, 0x28, 0x36, 0x01, 0x02}, kPageCodeOk,
             {"DrawLine(10,20,100,0)", "DrawLine(10,40,100,0)", "DrawLine(1,2,100,0)"}},
        Case{"NumberCutOffAtTheEnd", {0x13, 0x0A, 0x94}, kPageCodeDamaged, {}},
        Case{"OperationAbove58", {0x3F}, kPageCodeDamaged, {}},
        Case{"RepeatByteMissingAtTheEnd", {0x93}, kPageCodeDamaged, {}},
        Case{"RepeatCountZeroPerformsOnceThenEnds", {0x93, 0x00, 0x01, 0x02, 0x13, 0x03, 0x04}, kPageCodeDamaged,
             {"MoveTo(1,2)"}},
        Case{"ArgumentsMissing", {0x16, 0x01, 0x02}, kPageCodeDamaged, {}},
        Case{"ReservedOperationsEndThePage", {0x28, 0x05, 0x13, 0x01, 0x02}, kPageCodeDamaged, {}},
        Case{"Operation41EndsThePage", {0x29}, kPageCodeDamaged, {}},
        Case{"IgnoredOperationsReadTheirArguments", {0x2D, 0x2E, 0x01, 0x31, 0x01, 0x02, 0x03, 0x04, 0x14},
             kPageCodeOk, {"StrokePath"}},
        Case{"GrayLevelIsAFractionOf127", {0x00, 0x7F, 0x00, 0x00}, kPageCodeOk, {"SetGray(1000)", "SetGray(0)"}},
        Case{"CmykTakesLowBytes", {0x08, 0x82, 0x02, 0x01, 0x02, 0x03}, kPageCodeOk, {"SetCmykColor(2,1,2,3)"}},
        Case{"RotateIgnoresItsSecondNumber", {0x0C, 0x1E, 0x63}, kPageCodeOk, {"Rotate(30)"}},
        Case{"CurveIsRelativeToItsStart", {0x20, 0x0A, 0x0A, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06}, kPageCodeOk,
             {"CurveTo(10,10 11,12 13,14 15,16;0)"}},
        Case{"CurveContinues", {0x3A, 0x0A, 0x0A, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06}, kPageCodeOk,
             {"CurveTo(10,10 11,12 13,14 15,16;1)"}},
        Case{"SlantedBarEndIsRelative", {0x24, 0x0A, 0x14, 0x05, 0x06, 0x07}, kPageCodeOk,
             {"FillSlantedBar(10,20,15,26,7)"}},
        Case{"TextWithItsString", {0x1B, 0x05, 0x06, 0x02, 'h', 'i'}, kPageCodeOk, {"ShowText(hi;5,6)"}},
        Case{"TextAfterLastText", {0x37, 0x01, 'x'}, kPageCodeOk, {"ShowTextRelative(x;0,0)"}},
        Case{"TextCutByTheEndOfThePage", {0x1B, 0x05, 0x06, 0x09, 'a', 'b'}, kPageCodeOk, {"ShowText(ab;5,6)"}},
        Case{"TextWithoutItsStringIsSkipped", {0x1B, 0x05, 0x06}, kPageCodeOk, {}},
        Case{"CharacterThenLastCharacterAtX", {0x27, 0x0A, 0x14, 0x41, 0x32, 0x1E, 0x28, 0x33, 0x32},
             kPageCodeOk, {"ShowChar(10,20,65)", "ShowChar(30,40,65)", "ShowChar(30,50,65)"}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(Interpreter, ShortSourceIsAShortRead)
{
    // The page says 10 bytes, the source holds 3.
    std::vector<uint8_t> code = {0x13, 0x0A, 0x14};
    RecordingState state;
    auto device = NewDrawDevice(&state, &RecordingOps());
    MemorySource source{code.data(), code.size()};
    // The overload taking a size and a reader reports kPageCodeShort when the source ends before
    // the declared 10 bytes, yet the move-to read before that is still performed.
    EXPECT_EQ(RunPageCode(device.get(), nullptr, 10, ReadFromMemorySource, &source), kPageCodeShort);
    EXPECT_EQ(state.calls, (std::vector<std::string>{"MoveTo(10,20)"}));
}

TEST(Interpreter, PointShapesGetAbsolutePoints)
{
    DrawingAssembler a;
    // The last pair 100,200 is the origin added to each relative point: 1,2 becomes 101,202.
    a.Op(mtdwriter::kOpCurvedBand, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 100, 200, 1});
    // The origin 100,200 followed by ten relative pairs made of 1 to 20, eleven points in all.
    std::vector<int32_t> eleven = {100, 200};
    for (int i = 1; i <= 20; ++i)
        eleven.push_back(i);
    a.OpUnsigned(mtdwriter::kOpCurvedShape, std::vector<uint32_t>(eleven.begin(), eleven.end()));
    // The span form takes four more numbers, which appear after the points in the expected call.
    eleven.insert(eleven.end(), {30, 40, 10, 90});
    a.OpUnsigned(mtdwriter::kOpCurvedShapeSpan, std::vector<uint32_t>(eleven.begin(), eleven.end()));
    // The first pair is the start and the next three pairs are relative to it: 1,1 becomes 11,11.
    a.Op(mtdwriter::kOpCurveSpan, {10, 10, 1, 1, 2, 2, 3, 3, 20, 30, 0, 100, 1});
    PageRun run = Interpret(a.Take());
    ASSERT_EQ(run.result, kPageCodeOk);
    std::string points = "101,202 103,204 105,206 107,208 109,210 111,212 113,214 115,216 117,218 119,220";
    EXPECT_EQ(run.calls,
              (std::vector<std::string>{
                  "FillCurvedBand(101,202 103,204 105,206 107,208 109,210 111,212 113,214;100,200;1)",
                  "FillCurvedShape(100,200 " + points + ";0,0,0,0,0)",
                  "FillCurvedShape(100,200 " + points + ";1,30,40,10,90)",
                  "StrokeCurveSpan(10,10 11,11 12,12 13,13;20,30,0,100,1)"}));
}

TEST(Interpreter, SelectsFontDescriptionsOfTheFile)
{
    mtdwriter::ScoreSpec spec = mtdwriter::MakeExampleScore(1, false);
    // Two font entries, so indexes 0 and 1 name different faces.
    spec.fonts = {{"Cantrel", 6, 0, 0, 0, std::nullopt}, {"Zeph", 0, 0, 0, 0, std::nullopt}};
    std::vector<uint8_t> bytes = mtdwriter::WriteScoreFile(spec);
    MtdFile file;
    MemorySource source{bytes.data(), bytes.size()};
    ASSERT_EQ(file.Read(ReadFromMemorySource, &source), kMtdOk);

    RecordingState state;
    auto device = NewDrawDevice(&state, &RecordingOps());
    // Font 1 at 240, then the square form of font 0 (which keeps the index),
    // then an index outside the file (entry 0).
    std::vector<uint8_t> code = {0x26, 0x01, 0x81, 0x70, 0x81, 0x70, 0x00, 0x39, 0x00, 0x64, 0x26, 0x09, 0x0A, 0x0B, 0x00};
    // Run without the closing reset so the index is still visible.
    MemorySource page{code.data(), code.size()};
    EXPECT_EQ(RunPageCode(device.get(), &file, static_cast<int32_t>(code.size()), ReadFromMemorySource, &page),
              kPageCodeOk);
    EXPECT_EQ(state.calls, (std::vector<std::string>{"SelectFont(Zeph;240,240,0)", "SelectFont(Cantrel;100,100,0)",
                                                     "SelectFont(Cantrel;10,11,0)"}));
}

TEST(Interpreter, SquareFontKeepsTheFontIndex)
{
    // Operation 38 sets the index, 57 does not; the device keeps it until the page's reset.
    RecordingState state;
    auto device = NewDrawDevice(&state, &RecordingOps());
    // A copy of the recording table with ShowChar replaced, so the device's font index can be read
    // in the middle of the page.
    struct Spy : DrawOps {} ops;
    // Static so the captureless lambda, which converts to a plain function pointer, can write it;
    // -2 remains if ShowChar never ran.
    static int32_t seen = -2;
    ops = static_cast<const Spy&>(RecordingOps());
    ops.ShowChar = [](DrawDevice* d, int32_t, int32_t, int32_t) { seen = d->fontIndex; };
    device->ops = &ops;
    std::vector<uint8_t> code = {0x26, 0x02, 0x0A, 0x0A, 0x00, 0x39, 0x00, 0x14, 0x27, 0x01, 0x01, 0x41};
    ASSERT_EQ(RunPageCode(device.get(), nullptr, code.data(), static_cast<int32_t>(code.size())), kPageCodeOk);
    // The index set by the first operation survives the square font selection that follows it.
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(device->fontIndex, -1) << "reset at the end of the page";
}

TEST(Interpreter, ResetsTheDeviceAroundEveryPageAndTakesTheThreshold)
{
    RecordingState state;
    // The state's threshold of 7 is expected on the device while the page runs.
    state.threshold = 7;
    auto device = NewDrawDevice(&state, &RecordingOps());
    state.resets = 0;
    static int32_t threshold = 0;
    struct Spy : DrawOps {} ops;
    ops = static_cast<const Spy&>(RecordingOps());
    // Records the threshold at the moment the page sets a line width.
    ops.SetLineWidth = [](DrawDevice* d, int32_t w) {
        d->lineWidth = w;
        threshold = d->thickLineThreshold;
    };
    device->ops = &ops;
    std::vector<uint8_t> code = {0x03, 0x28, 0x16, 0x01, 0x02, 0x03, 0x04};
    ASSERT_EQ(RunPageCode(device.get(), nullptr, code.data(), static_cast<int32_t>(code.size())), kPageCodeOk);
    EXPECT_EQ(threshold, 7);
    // One reset before the page and one after it.
    EXPECT_EQ(state.resets, 2);
    // After the closing reset the device is back to line width 1, a last line x of -1 and the
    // default threshold.
    EXPECT_EQ(device->lineWidth, 1);
    EXPECT_EQ(device->lastLineX, -1);
    EXPECT_EQ(device->thickLineThreshold, kDefaultThickLineThreshold);
}

TEST(Interpreter, ExtremeNumbersWrapInsteadOfOverflowing)
{
    DrawingAssembler a;
    // Relative points added to 2147483647 wrap: 2147483647 + 1 gives -2147483648 instead of
    // overflowing.
    a.OpUnsigned(mtdwriter::kOpCurveTo, std::vector<uint32_t>{0x7FFFFFFF, 0, 1, 0, 1, 0, 1, 0});
    a.OpUnsigned(mtdwriter::kOpSlantedBar, std::vector<uint32_t>{0x7FFFFFFF, 0x7FFFFFFF, 1, 1, 1});
    PageRun run = Interpret(a.Take());
    EXPECT_EQ(run.result, kPageCodeOk);
    EXPECT_EQ(run.calls,
              (std::vector<std::string>{"CurveTo(2147483647,0 -2147483648,0 -2147483648,0 -2147483648,0;0)",
                                        "FillSlantedBar(2147483647,2147483647,-2147483648,-2147483648,1)"}));
}

TEST(Interpreter, RandomBytesEndCleanly)
{
    std::mt19937 random(12345);
    for (int round = 0; round < 3000; ++round) {
        // Lengths run from 0 to 199, so empty pages are included.
        std::vector<uint8_t> code(random() % 200);
        for (uint8_t& b : code)
            b = static_cast<uint8_t>(random());
        PageRun run = Interpret(code);
        EXPECT_TRUE(run.result == kPageCodeOk || run.result == kPageCodeDamaged) << "round " << round;
    }
}

TEST(Interpreter, TwoThreadsInterpretingOnePageAgree)
{
    DrawingAssembler a;
    // Five calls per iteration, so 2000 iterations log 10000 calls.
    for (int i = 0; i < 2000; ++i) {
        a.MoveTo(i, i * 2).LineTo(i + 5, i);
        a.DrawLine(i, i, 10, -3).LineAtY(i + 7);
        a.ShowText("abc", i, -i);
    }
    std::vector<uint8_t> code = a.Take();
    PageRun first, second;
    // Each thread gets its own state and device through Interpret and only reads the shared code.
    std::thread t1([&] { first = Interpret(code); });
    std::thread t2([&] { second = Interpret(code); });
    t1.join();
    t2.join();
    EXPECT_EQ(first.result, kPageCodeOk);
    EXPECT_EQ(first.calls, second.calls);
    EXPECT_EQ(first.calls.size(), 10000u);
}

TEST(ScaleVector, LengthsInUnitsOfTheWhole)
{
    double a = 0, b = 0, length = 0;
    // For the vector (100, 0) the length is 100, and a and b come back as 10 and 20.
    ScaleVector(100, 0, 100, 10, 20, &a, &b, &length);
    EXPECT_DOUBLE_EQ(length, 100);
    EXPECT_DOUBLE_EQ(a, 10);
    EXPECT_DOUBLE_EQ(b, 20);
    // With a zero third argument, a and b come back as 1 and 2 times the length 50.
    ScaleVector(0, -50, 0, 1, 2, &a, &b, &length);
    EXPECT_DOUBLE_EQ(length, 50);
    EXPECT_DOUBLE_EQ(a, 50);
    EXPECT_DOUBLE_EQ(b, 100);
    // Squares that do not fit in 32 bits.
    ScaleVector(60000, 80000, 1, 1, 1, &a, &b, &length);
    EXPECT_DOUBLE_EQ(length, 100000);
}

} // namespace
