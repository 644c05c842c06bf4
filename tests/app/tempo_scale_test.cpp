// The tempo control's position scale.
#include "app/tempo_scale.h"

#include <gtest/gtest.h>

namespace {

using namespace app;

TEST(TempoScaleTest, PositionsShowTempoValues)
{
    TempoScale scale;
    scale.SetBaseTempo(60);
    EXPECT_EQ(scale.PosToValue(3072), 60);
    EXPECT_EQ(scale.PosToValue(6144), 240);
    EXPECT_EQ(scale.PosToValue(0), 15);
    EXPECT_EQ(scale.PosToValue(99999), 240) << "positions are held in the range";
    EXPECT_EQ(scale.ValueToPos(120), 4096);
    EXPECT_EQ(scale.ValueToPos(60), 3072);
    EXPECT_EQ(scale.ValueToPos(0), 0);
    EXPECT_EQ(scale.ValueToPos(1000000), 6144);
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
    for (int value = scale.PosToValue(0); value <= scale.PosToValue(6144); ++value)
        EXPECT_EQ(scale.PosToValue(scale.ValueToPos(value)), value) << value;
}

} // namespace
