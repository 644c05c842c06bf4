// The tempo control's position scale.
#include "app/tempo_scale.h"

#include <gtest/gtest.h>

namespace {

using namespace app;

TEST(TempoScaleTest, PositionsShowTempoValues)
{
    TempoScale scale;
    scale.SetBaseTempo(60);
    // Position 3072 shows the base tempo, 6144 four times it and 0 a quarter of it.
    EXPECT_EQ(scale.PosToValue(3072), 60);
    EXPECT_EQ(scale.PosToValue(6144), 240);
    EXPECT_EQ(scale.PosToValue(0), 15);
    EXPECT_EQ(scale.PosToValue(99999), 240) << "positions are held in the range";
    // The upper half is linear: 60 to 240 over 3072 positions gives 120 at 3072 + 3072·60/180 =
    // 4096.
    EXPECT_EQ(scale.ValueToPos(120), 4096);
    EXPECT_EQ(scale.ValueToPos(60), 3072);
    EXPECT_EQ(scale.ValueToPos(0), 0);
    EXPECT_EQ(scale.ValueToPos(1000000), 6144);
    // Values below the minimum of 15 are held to position 0.
    EXPECT_EQ(scale.ValueToPos(1), 0);
}

TEST(TempoScaleTest, ABaseTempoOf0BehavesAs60)
{
    TempoScale scale;
    scale.SetBaseTempo(0);
    EXPECT_EQ(scale.BaseTempo(), 60);
    EXPECT_EQ(scale.PosToValue(6144), 240);
}

TEST(TempoScaleTest, EveryValueReturnsToItsPosition)
{
    TempoScale scale;
    scale.SetBaseTempo(96);
    // Every whole value from the minimum to the maximum must survive the trip to a position and
    // back, so the rounding in ValueToPos may never land on a neighbour's position.
    for (int value = scale.PosToValue(0); value <= scale.PosToValue(6144); ++value)
        EXPECT_EQ(scale.PosToValue(scale.ValueToPos(value)), value) << value;
}

TEST(TempoScaleTest, PopupLabelsAndPositions)
{
    struct Label {
        int position;
        const char* text;
    };
    // Only the exact middle shows "Default Tempo"; one step either side already reads ±100%, and
    // the ends read ±400%. The rows show that an out-of-range -1 also gives "Default Tempo".
    const Label labels[] = {{3072, "Default Tempo"}, {3073, " +100% "}, {6144, " +400% "},
                            {0, " -400% "},          {3071, " -100% "}, {-1, "Default Tempo"}};
    for (const Label& l : labels)
        EXPECT_EQ(TempoPopupLabel(l.position, 0, 6144), l.text) << l.position;

    // A 250-pixel popup: 244 pixels of scale, the ends held.
    EXPECT_EQ(TempoPopupPositionAt(-20, 250, 0, 6144), 0);
    // 250 pixels leave 244 of scale, so x = 122 is the middle and maps to 3072.
    EXPECT_EQ(TempoPopupPositionAt(122, 250, 0, 6144), 3072);
    EXPECT_EQ(TempoPopupPositionAt(244, 250, 0, 6144), 6144);
    EXPECT_EQ(TempoPopupPositionAt(900, 250, 0, 6144), 6144);
    // A 4-pixel popup has no room for a scale, so any x maps to the minimum.
    EXPECT_EQ(TempoPopupPositionAt(10, 4, 0, 6144), 0) << "no room for a scale";
}

} // namespace
