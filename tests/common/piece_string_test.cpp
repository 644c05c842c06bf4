// The string resource cache.
#include "common/piece_string.h"

#include "common/system_message.h"
#include "resources/string_ids.h"

#include <gtest/gtest.h>

#include <stdexcept>

using common::CPieceString;

namespace {

// Get loads a text on its first request and then returns a reference to the same cached string.
// Loading another id neither moves nor changes that string.
TEST(PieceStringTest, LoadsOnFirstUseAndKeepsTheText)
{
    CPieceString cache(platform::kIdsAllParts);
    const std::string& first = cache.Get(platform::kIdsInternetMessageBase + 12029);
    EXPECT_EQ(first, "A connection with the server could not be established.");
    const std::string& again = cache.Get(platform::kIdsInternetMessageBase + 12029);
    EXPECT_EQ(&first, &again);
    cache.Get(platform::kIdsInternetMessageBase + 12002);
    EXPECT_EQ(first, "A connection with the server could not be established.");   // still valid
}

// An id with no resource reads as an empty string on every call, and the base id itself is a valid
// request.
TEST(PieceStringTest, AMissingResourceIsEmptyEveryTime)
{
    CPieceString cache(platform::kIdsAllParts);
    EXPECT_EQ(cache.Get(4000000000u), "");
    EXPECT_EQ(cache.Get(4000000000u), "");
    EXPECT_EQ(cache.Get(platform::kIdsAllParts), cache.Get(platform::kIdsAllParts));
}

// An id below the base given to the constructor throws std::invalid_argument, and BaseId still
// reports that base.
TEST(PieceStringTest, AnIdBelowTheBaseIsRefused)
{
    CPieceString cache(platform::kIdsAllParts);
    EXPECT_THROW(cache.Get(platform::kIdsAllParts - 1), std::invalid_argument);
    EXPECT_EQ(cache.BaseId(), platform::kIdsAllParts);
}

} // namespace
