// The system's output volume: percent arithmetic over the element's raw
// range, and a machine without the card or element (as in CI).
#include "platform/audio/master_volume.h"

#include <gtest/gtest.h>

TEST(MasterVolume, PercentAndRawValues)
{
    struct Case {
        long value, minimum, maximum;
        int percent;
    };
    // Percent is rounded: 44 of 0 to 87 is 50.57, so 51; -30 of -60 to 0 is 50; values below the
    // range give 0; an empty range 5 to 5 gives 0; 1000 of 65536 is 1.53, so 2.
    const Case cases[] = {
        {0, 0, 87, 0},    {87, 0, 87, 100}, {44, 0, 87, 51},     {-5, 0, 87, 0},
        {-30, -60, 0, 50}, {5, 5, 5, 0},     {1000, 0, 65536, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::PercentOfRange(c.value, c.minimum, c.maximum), c.percent) << c.value;
    // 70% of 87 is 60.9, rounded to 61; percents outside 0 to 100 are clamped to the range's ends.
    EXPECT_EQ(platform::ValueOfPercent(70, 0, 87), 61);
    EXPECT_EQ(platform::ValueOfPercent(-3, 10, 20), 10);
    EXPECT_EQ(platform::ValueOfPercent(130, 10, 20), 20);
    EXPECT_EQ(platform::ValueOfPercent(50, -60, 0), -30);
    // Every whole percent survives a round trip through a raw range of 65536.
    for (int percent = 0; percent <= 100; ++percent)
        EXPECT_EQ(platform::PercentOfRange(platform::ValueOfPercent(percent, 0, 65536), 0, 65536), percent);
}

TEST(MasterVolume, MissingCardIsUnavailableAndQuiet)
{
    // Without the card or the element the getters give nullopt, the setters do nothing and the
    // watcher must never be called.
    platform::MasterVolume missingCard("hw:velmora-no-such-card");
    EXPECT_FALSE(missingCard.Available());
    EXPECT_EQ(missingCard.Percent(), std::nullopt);
    EXPECT_EQ(missingCard.Muted(), std::nullopt);
    missingCard.SetPercent(40);
    missingCard.SetMuted(true);
    missingCard.Watch([](int, bool) { ADD_FAILURE() << "no card, no changes"; });

    platform::MasterVolume missingElement("default", "Velmora No Such Element");
    EXPECT_FALSE(missingElement.Available());
}
