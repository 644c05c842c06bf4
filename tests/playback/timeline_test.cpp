// Scripts, performers and timelines.
#include "playback/performers.h"
#include "playback/script.h"
#include "playback/timeline.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using playback::CJumpToXY;
using playback::CNewMeas;
using playback::CNoteLite;
using playback::CNoteOff;
using playback::CNoteUnLite;
using playback::CPageDraw;
using playback::CPageTurn;
using playback::CScore;
using playback::CScript;
using playback::CShowSlices;
using playback::CStop;
using playback::CTempoChange;
using playback::PerformanceActions;
using playback::PerformerPrototype;
using playback::ReadPerformer;
using playback::kOpCount;
using playback::kOpPageTurn;
using playback::kTimelineLastTime;
using playback::kTimelineNever;
using score::PageRect;

namespace {

using ::testing::ElementsAre;
using ::testing::InSequence;

// Mock of the performance interface with one method per performer kind, so running a script can be
// checked call by call. ScriptTest expects each appended performer to reach exactly one of these
// methods, with its operands unchanged.
class MockPerformance : public PerformanceActions {
public:
    MOCK_METHOD(void, EndPerformance, (), (override));
    MOCK_METHOD(void, TurnPage, (const PageRect&), (override));
    MOCK_METHOD(void, PrefetchPage, (int), (override));
    MOCK_METHOD(void, JumpTo, (int, int, int, int), (override));
    MOCK_METHOD(void, LightNote, (const PageRect&, int), (override));
    MOCK_METHOD(void, UnlightNote, (int), (override));
    MOCK_METHOD(void, ShowSlices, (), (override));
    MOCK_METHOD(void, SetMeasure, (int), (override));
    MOCK_METHOD(void, ShowTempo, (uint16_t, uint16_t), (override));
};

// Copies out the script's words, or gives an empty vector when the script has no word storage at
// all.
std::vector<uint16_t> WordsOf(const CScript& script)
{
    return script.Words() ? *script.Words() : std::vector<uint16_t>();
}

TEST(ScriptTest, PageTurnWordsAndReadBack)
{
    CScript script(0);
    script.Append(CPageTurn(PageRect{10, 20, 12240, 15840}));
    // The expected words are the page-turn opcode, 1, followed by the rectangle's four coordinates
    // in order.
    EXPECT_THAT(WordsOf(script), ElementsAre(1, 10, 20, 12240, 15840));
    // Rewind moves the read cursor back to the first word. ReadPerformer then decodes one opcode
    // and its operands, leaving the script at its end.
    script.Rewind();
    auto* performer = ReadPerformer(script);
    ASSERT_NE(performer, nullptr);
    ASSERT_EQ(performer->GetOpcode(), kOpPageTurn);
    EXPECT_EQ(static_cast<CPageTurn*>(performer)->Rect(), (PageRect{10, 20, 12240, 15840}));
    EXPECT_TRUE(script.IsAtEnd());
}

TEST(ScriptTest, EveryOpcodeRunsInAppendOrder)
{
    CScript script(5);
    script.Append(CNewMeas(12))
        .Append(CNoteLite(PageRect{1, 2, 3, 4}, 7))
        .Append(CNoteUnLite(3))
        .Append(CJumpToXY(100, 200, 300, 40000))
        .Append(CPageDraw(2))
        .Append(CShowSlices())
        .Append(CTempoChange(120, 72))
        .Append(CPageTurn(PageRect{0, 0, 612, 792}))
        .Append(CStop());
    MockPerformance performance;
    {
        InSequence order;
        EXPECT_CALL(performance, SetMeasure(12));
        EXPECT_CALL(performance, LightNote(PageRect{1, 2, 3, 4}, 7));
        EXPECT_CALL(performance, UnlightNote(3));
        EXPECT_CALL(performance, JumpTo(100, 200, 300, 40000));
        EXPECT_CALL(performance, PrefetchPage(2));
        EXPECT_CALL(performance, ShowSlices());
        EXPECT_CALL(performance, ShowTempo(120, 72));
        EXPECT_CALL(performance, TurnPage(PageRect{0, 0, 612, 792}));
        EXPECT_CALL(performance, EndPerformance());
    }
    // Each performer calls its one matching method. InSequence fails the test if the calls come
    // out in any order other than the order of appending.
    script.Run(performance);
    // Running again rewinds first.
    ::testing::Mock::VerifyAndClearExpectations(&performance);
    // The first round's expectations are cleared, and the second Run is made without a Rewind
    // call. Every call must still happen once more, because Run starts from the first word again.
    EXPECT_CALL(performance, SetMeasure(12));
    EXPECT_CALL(performance, EndPerformance());
    EXPECT_CALL(performance, LightNote).Times(1);
    EXPECT_CALL(performance, UnlightNote).Times(1);
    EXPECT_CALL(performance, JumpTo).Times(1);
    EXPECT_CALL(performance, PrefetchPage).Times(1);
    EXPECT_CALL(performance, ShowSlices).Times(1);
    EXPECT_CALL(performance, ShowTempo).Times(1);
    EXPECT_CALL(performance, TurnPage).Times(1);
    script.Run(performance);
}

TEST(ScriptTest, CoordinatesTravelAsSixteenBits)
{
    CScript script(0);
    script.Append(CNoteLite(PageRect{65535, 70000, -1, 0}, 1));
    // Each coordinate travels as one 16-bit word: 70000 wraps to 70000 - 65536 = 4464, and -1
    // becomes 65535. The leading 4 is the note-lite opcode and the trailing 1 is the slot.
    EXPECT_THAT(WordsOf(script), ElementsAre(4, 65535, 70000 - 65536, 65535, 0, 1));
}

TEST(ScriptTest, UnknownOpcodeStopsTheScript)
{
    CScript script(0);
    script.Append(CNewMeas(1));
    // 42 is written raw as an opcode no performer has. Run stops there, and the second measure is
    // never performed even though its words follow.
    script.WriteWord(42);
    script.Append(CNewMeas(2));
    MockPerformance performance;
    EXPECT_CALL(performance, SetMeasure(1));
    EXPECT_CALL(performance, SetMeasure(2)).Times(0);
    script.Run(performance);
    EXPECT_TRUE(script.IsAtEnd());
}

TEST(ScriptTest, ShortScriptReadsZerosPastItsEnd)
{
    CScript script(0);
    // A page turn needs four operands, but only one is written after its opcode.
    script.WriteWord(kOpPageTurn);
    script.WriteWord(10);
    script.Rewind();
    auto* performer = static_cast<CPageTurn*>(ReadPerformer(script));
    ASSERT_NE(performer, nullptr);
    // The three missing operands read as zero.
    EXPECT_EQ(performer->Rect(), (PageRect{10, 0, 0, 0}));
    // Reading past the end yields 0, and the cursor stays at the word count, 2, instead of moving
    // on.
    EXPECT_EQ(script.ReadWord(), 0);
    EXPECT_EQ(script.Cursor(), 2);
}

TEST(ScriptTest, CopiesShareTheirWords)
{
    CScript first(3);
    first.WriteWord(8);
    {
        // The copy shares its word storage with first, so a word written through either appears in
        // both.
        CScript copy(first);
        copy.WriteWord(9);
        EXPECT_THAT(WordsOf(first), ElementsAre(8, 9));
        CScript assigned(0);
        assigned.WriteWord(1);
        assigned = copy;
        // Assigned to itself, through a second name as code would do it.
        const CScript& itself = assigned;
        assigned = itself;
        // Assigning to itself keeps the time of 3 inherited from first and keeps the shared words,
        // so the write below still reaches first.
        EXPECT_EQ(assigned.Time(), 3);
        assigned.WriteWord(10);
    }
    EXPECT_THAT(WordsOf(first), ElementsAre(8, 9, 10));
    // Release drops first's words; the script then counts as empty and at its end.
    first.Release();
    EXPECT_TRUE(first.IsEmpty());
    EXPECT_TRUE(first.IsAtEnd());
    EXPECT_TRUE(CScript(0).IsEmpty());
}

TEST(PerformerTest, PrototypesAndTheirDefaults)
{
    // Every opcode below kOpCount has a prototype reporting that same opcode. Anything from
    // kOpCount up to the largest 16-bit value gets nullptr.
    for (uint16_t opcode = 0; opcode < kOpCount; ++opcode) {
        ASSERT_NE(PerformerPrototype(opcode), nullptr);
        EXPECT_EQ(PerformerPrototype(opcode)->GetOpcode(), opcode);
    }
    EXPECT_EQ(PerformerPrototype(kOpCount), nullptr);
    EXPECT_EQ(PerformerPrototype(0xFFFF), nullptr);
    CTempoChange tempo;
    // A default tempo change holds 1 for both values.
    EXPECT_EQ(tempo.Tempo(), 1);
    EXPECT_EQ(tempo.Beat(), 1);
}

TEST(PerformerTest, NoteOffReadsBack)
{
    CScript script(0);
    script.Append(CNoteOff(61, 3)).Append(CNoteOff(64, 0));
    script.Rewind();
    auto* first = static_cast<CNoteOff*>(ReadPerformer(script));
    EXPECT_EQ(first->Note(), 61);
    EXPECT_EQ(first->Part(), 3);
    auto* second = static_cast<CNoteOff*>(ReadPerformer(script));
    EXPECT_EQ(second->Note(), 64);
    EXPECT_EQ(second->Part(), 0);
}

TEST(TimelineTest, ScriptAtTheSameTimeCollectsBothActions)
{
    CScore timeline;
    // ScriptAt makes a script at that time if none exists and returns it; the cursor points at the
    // one last returned.
    timeline.ScriptAt(0);
    EXPECT_EQ(timeline.Count(), 1);
    EXPECT_EQ(timeline.Cursor(), 0);
    timeline.ScriptAt(96).Append(CNewMeas(1));
    timeline.ScriptAt(48);
    // Asking for 96 again returns the existing script, now at index 2 because 48 was inserted
    // before it. Both measures therefore land in one script: opcode 8 with its operand, twice.
    timeline.ScriptAt(96).Append(CNewMeas(2));
    ASSERT_EQ(timeline.Count(), 3);
    EXPECT_EQ(timeline.Cursor(), 2);
    EXPECT_THAT(WordsOf(timeline.At(2)), ElementsAre(8, 1, 8, 2));
    EXPECT_EQ(timeline.At(0).Time(), 0);
    EXPECT_EQ(timeline.At(1).Time(), 48);
    MockPerformance performance;
    InSequence order;
    EXPECT_CALL(performance, SetMeasure(1));
    EXPECT_CALL(performance, SetMeasure(2));
    timeline.At(2).Run(performance);
}

TEST(TimelineTest, ScriptsStayInTimeOrderWhateverTheInsertionOrder)
{
    CScore timeline;
    // The duplicates 10 and 300 add no second script, and out-of-order times are inserted in
    // place. This leaves eight scripts sorted by time.
    const int32_t times[] = {500, 10, 300, 10, 700, 0, 300, 450, 2147483646, 20};
    for (int32_t t : times)
        timeline.ScriptAt(t);
    std::vector<int32_t> kept;
    for (int32_t i = 0; i < timeline.Count(); ++i)
        kept.push_back(timeline.At(i).Time());
    EXPECT_THAT(kept, ElementsAre(0, 10, 20, 300, 450, 500, 700, 2147483646));
}

TEST(TimelineTest, SeekTo)
{
    CScore timeline;
    timeline.ScriptAt(0);
    timeline.ScriptAt(100);
    timeline.ScriptAt(200);
    struct Case {
        int32_t time;
        int32_t cursor;
        int64_t distance;
        int32_t next;
    };
    // SeekTo(t) leaves the cursor on the last script strictly before t, or -1 if none, and returns
    // the distance to the next script's time. For 150 that is the script at 100 (cursor 1) with
    // distance 200 - 150 = 50. Past the last script the distance runs to 2147483647 and there is
    // no next script.
    const Case cases[] = {
        {100, 0, 0, 100},
        {150, 1, 50, 200},
        {250, 2, 2147483647 - 250, kTimelineNever},
        {0, -1, 0, 0},
        {-5, -1, 5, 0},
        {200, 1, 0, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(timeline.SeekTo(c.time), c.distance);
        EXPECT_EQ(timeline.Cursor(), c.cursor);
        EXPECT_EQ(timeline.NextTime(), c.next);
        // NextScript hands out the script at NextTime, or nullptr when NextTime is kTimelineNever.
        CScript* next = timeline.NextScript();
        if (c.next == kTimelineNever) {
            EXPECT_EQ(next, nullptr);
        } else {
            ASSERT_NE(next, nullptr);
            EXPECT_EQ(next->Time(), c.next);
        }
    }
}

TEST(TimelineTest, AtEndOnceOnlyTheSentinelIsLeft)
{
    CScore timeline;
    timeline.ScriptAt(960).Append(CStop());
    // The script at kTimelineLastTime is a sentinel. AtEnd turns true once the script at 960 has
    // been taken and only the sentinel is left.
    timeline.ScriptAt(kTimelineLastTime).Append(CStop());
    timeline.SeekTo(0);
    EXPECT_FALSE(timeline.AtEnd());
    ASSERT_NE(timeline.NextScript(), nullptr);
    EXPECT_TRUE(timeline.AtEnd());
}

TEST(TimelineTest, DropConsumedMovesTheLowerBound)
{
    CScore queue;
    for (int32_t t : {10, 20, 30})
        queue.ScriptAt(t).Append(CNoteOff(60, 0));
    queue.ScriptAt(kTimelineLastTime).Append(CStop());
    // Index 1 is emptied by hand. The first DropConsumed then empties index 0 and also steps over
    // index 1, giving a lower bound of 2.
    queue.At(1).Release();   // already empty
    queue.DropConsumed();
    EXPECT_EQ(queue.LowerBound(), 2);
    EXPECT_TRUE(queue.At(0).IsEmpty());
    queue.DropConsumed();
    EXPECT_EQ(queue.LowerBound(), 3);
    queue.DropConsumed();    // the sentinel stays
    EXPECT_EQ(queue.LowerBound(), 3);
    EXPECT_FALSE(queue.At(3).IsEmpty());

    // A search never looks below the lower bound.
    int32_t found = 0;
    // Find starts at the lower bound, 3, so time 5 is answered with the sentinel rather than the
    // emptied scripts at 10 and 20.
    EXPECT_EQ(queue.Find(5, &found), 3);
    EXPECT_EQ(found, kTimelineLastTime);

    // Compact removes the scripts below the lower bound and resets it to 0, leaving only the
    // sentinel. A new script at 40 then goes in front of it.
    queue.Compact();
    EXPECT_EQ(queue.Count(), 1);
    EXPECT_EQ(queue.LowerBound(), 0);
    queue.ScriptAt(40).Append(CNoteOff(61, 1));
    EXPECT_EQ(queue.Count(), 2);
    EXPECT_EQ(queue.At(0).Time(), 40);
}

TEST(TimelineTest, ClearEmptiesTheTimeline)
{
    CScore timeline;
    timeline.ScriptAt(5);
    timeline.Clear();
    EXPECT_EQ(timeline.Count(), 0);
    EXPECT_EQ(timeline.Cursor(), 0);
    EXPECT_EQ(timeline.LowerBound(), 0);
    int32_t found = 0;
    // On an empty timeline Find returns index 0 and reports kTimelineNever as the time found.
    EXPECT_EQ(timeline.Find(5, &found), 0);
    EXPECT_EQ(found, kTimelineNever);
    EXPECT_EQ(timeline.NextScript(), nullptr);
}

} // namespace
