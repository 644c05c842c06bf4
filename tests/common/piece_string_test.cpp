// The string resource cache.
#include "common/piece_string.h"

#include "common/system_message.h"

#include <gtest/gtest.h>

#include <stdexcept>

using common::CPieceString;
using common::kInternetMessageBase;

namespace {

TEST(PieceStringTest, LoadsOnFirstUseAndKeepsTheText)
{
    CPieceString cache(10000);
    const std::string& first = cache.Get(kInternetMessageBase + 12029);
    EXPECT_EQ(first, "A connection with the server could not be established.");
    const std::string& again = cache.Get(kInternetMessageBase + 12029);
    EXPECT_EQ(&first, &again);
    cache.Get(kInternetMessageBase + 12002);
    EXPECT_EQ(first, "A connection with the server could not be established.");   // still valid
}

TEST(PieceStringTest, AMissingResourceIsEmptyEveryTime)
{
    CPieceString cache(10000);
    EXPECT_EQ(cache.Get(4000000000u), "");
    EXPECT_EQ(cache.Get(4000000000u), "");
    EXPECT_EQ(cache.Get(10000), cache.Get(10000));
}

TEST(PieceStringTest, AnIdBelowTheBaseIsRefused)
{
    CPieceString cache(10000);
    EXPECT_THROW(cache.Get(9999), std::invalid_argument);
    EXPECT_EQ(cache.BaseId(), 10000u);
}

} // namespace
