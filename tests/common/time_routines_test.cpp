// Time conversions and the two timestamp parsers.
#include "common/time_routines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

using common::OleDateFromSystemTime;
using common::ParseDateTimeText;
using common::SystemTime;
using common::SystemTimeFromOleDate;
using common::UnixTimeFromSystemTime;

namespace {

// Only the six calendar fields are set. Same compares just these six, so dayOfWeek and
// milliseconds are checked separately where needed.
SystemTime Make(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    SystemTime t;
    t.year = static_cast<std::uint16_t>(year);
    t.month = static_cast<std::uint16_t>(month);
    t.day = static_cast<std::uint16_t>(day);
    t.hour = static_cast<std::uint16_t>(hour);
    t.minute = static_cast<std::uint16_t>(minute);
    t.second = static_cast<std::uint16_t>(second);
    return t;
}

bool Same(const SystemTime& a, const SystemTime& b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
           a.second == b.second;
}

// Unix seconds and SystemTime convert both ways in 64 bits: 2147483648 stays positive and
// 4294967296 is exact. dayOfWeek counts from 0 on Sunday, so day 0 of 1970 is a Thursday, 4. The
// earliest time accepted is the start of 1601. One second before it fails and leaves the output
// untouched.
TEST(TimeRoutinesTest, UnixTimesKeepSixtyFourBits)
{
    struct Case {
        SystemTime time;
        std::int64_t seconds;
        int dayOfWeek;
    } cases[] = {
        {Make(1970, 1, 1), 0, 4},
        {Make(2038, 1, 19, 3, 14, 7), 2147483647LL, 2},
        {Make(2038, 1, 19, 3, 14, 8), 2147483648LL, 2},   // no wrap to -2147483648
        {Make(2106, 2, 7, 6, 28, 16), 4294967296LL, 0},
        {Make(2000, 2, 29, 12), 951825600LL, 2},
        {Make(1601, 1, 1), -11644473600LL, 1},
        {Make(1969, 12, 31, 23, 59, 59), -1, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(UnixTimeFromSystemTime(&c.time), c.seconds);
        SystemTime back;
        ASSERT_TRUE(common::SystemTimeFromUnixTime(back, c.seconds));
        EXPECT_TRUE(Same(back, c.time));
        EXPECT_EQ(back.dayOfWeek, c.dayOfWeek);
        EXPECT_EQ(back.milliseconds, 0);
    }
    SystemTime untouched = Make(2001, 2, 3);
    EXPECT_FALSE(common::SystemTimeFromUnixTime(untouched, -11644473601LL));
    EXPECT_TRUE(Same(untouched, Make(2001, 2, 3)));

    SystemTime bad = Make(2001, 2, 29);
    // An impossible date such as 29 February 2001 converts to 0. A null pointer means the current
    // time, checked to within 5 seconds of std::time.
    EXPECT_EQ(UnixTimeFromSystemTime(&bad), 0);
    std::int64_t now = UnixTimeFromSystemTime(nullptr);
    std::int64_t clock = static_cast<std::int64_t>(std::time(nullptr));
    EXPECT_LE(std::llabs(now - clock), 5);
}

// Returns 0 on success and 1 on failure, and writes out only on success, which is why out is
// pre-filled with 1999 values and compared. Missing trailing fields become day 1 and zero time. A
// space separator, a year before 1970 or after 9999, or any field out of range fails.
TEST(TimeRoutinesTest, ParseIsoTimestamp)
{
    struct Case {
        const char* text;
        int result;
        SystemTime time;
    } cases[] = {
        {"2012-05-06T07:08:09", 0, Make(2012, 5, 6, 7, 8, 9)},
        {"2012-05-06", 0, Make(2012, 5, 6)},
        {"2012-05", 0, Make(2012, 5, 1)},
        {"2012-05-06T07", 0, Make(2012, 5, 6, 7)},
        {"2012-05-06T07:08", 0, Make(2012, 5, 6, 7, 8)},
        {"2012-05-0", 0, Make(2012, 5, 1)},   // a field is read only when complete
        {"1970-01-01T00:00:00", 0, Make(1970, 1, 1)},
        {"2012-05-06 07:08:09", 1, {}},
        {"1969-12-31T23:59:59", 1, {}},
        {"10000-01-01", 1, {}},
        {"2012", 1, {}},
        {"2012-13-01", 1, {}},   // fields out of range fail instead of reaching callers
        {"2012-02-30", 1, {}},
        {"2012-01-01T24:00:00", 1, {}},
        {"2012-01-01T23:60:00", 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SystemTime out = Make(1999, 9, 9, 9, 9, 9);
        EXPECT_EQ(common::ParseIsoTimestamp(out, c.text), c.result);
        EXPECT_TRUE(Same(out, c.result == 0 ? c.time : Make(1999, 9, 9, 9, 9, 9)));
    }
    SystemTime out;
    EXPECT_EQ(common::ParseIsoTimestamp(out, nullptr), 1);
}

// Always gives a UTC OLE date for non-empty text. Bad fields are replaced rather than rejected:
// month 13 and day 40 become 1, and time fields become 0. A year before 2000, or unparseable text,
// gives the start of 2000. The offset is subtracted, so +02:00 turns 10:00 into 08:00, and +99:00
// is ignored. Empty or null text returns false and leaves date unchanged.
TEST(TimeRoutinesTest, ParseDateTimeTextReplacesBadFieldsAndAppliesZones)
{
    struct Case {
        const char* text;
        SystemTime utc;
    } cases[] = {
        {"2012-05-06T07:08:09", Make(2012, 5, 6, 7, 8, 9)},
        {"1999-01-01T00:00:00", Make(2000, 1, 1)},
        {"2012-13-40T25:61:61", Make(2012, 1, 1)},
        {"2012-02-30", Make(2012, 2, 1)},
        {"2012-05-06", Make(2012, 5, 6)},
        {"2012-05-06T10:00:00Z", Make(2012, 5, 6, 10)},
        {"2012-05-06T10:00:00+02:00", Make(2012, 5, 6, 8)},     // ahead of UTC
        {"2012-05-06T10:00:00-05:30", Make(2012, 5, 6, 15, 30)},
        {"2012-01-01T01:00:00+03:00", Make(2011, 12, 31, 22)},
        {"2012-05-06T10:00:00+99:00", Make(2012, 5, 6, 10)},    // no such zone
        {"garbage", Make(2000, 1, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        double date = -1;
        ASSERT_TRUE(ParseDateTimeText(c.text, date));
        EXPECT_NEAR(date, OleDateFromSystemTime(c.utc), 1e-9);
    }
    double date = 42;
    EXPECT_FALSE(ParseDateTimeText("", date));
    EXPECT_FALSE(ParseDateTimeText(nullptr, date));
    EXPECT_EQ(date, 42);
}

// An OLE date counts days from 30 December 1899, with the time of day as a fraction: the start of
// 1970 is 25569 and 18:00 adds 0.75. Before day 0 the whole value is negative, so 06:00 on the day
// before is -1.25. NaN and 1e12 are rejected.
TEST(TimeRoutinesTest, OleDates)
{
    EXPECT_EQ(OleDateFromSystemTime(Make(1899, 12, 30)), 0.0);
    EXPECT_EQ(OleDateFromSystemTime(Make(1970, 1, 1)), 25569.0);
    EXPECT_DOUBLE_EQ(OleDateFromSystemTime(Make(2000, 1, 1, 18)), 36526.75);
    EXPECT_DOUBLE_EQ(OleDateFromSystemTime(Make(1899, 12, 29, 6)), -1.25);
    for (SystemTime t : {Make(2012, 5, 6, 7, 8, 9), Make(1899, 12, 29, 6), Make(2100, 12, 31, 23, 59, 59)}) {
        SystemTime back;
        ASSERT_TRUE(SystemTimeFromOleDate(OleDateFromSystemTime(t), back));
        EXPECT_TRUE(Same(back, t)) << t.year;
    }
    SystemTime back;
    EXPECT_FALSE(SystemTimeFromOleDate(NAN, back));
    EXPECT_FALSE(SystemTimeFromOleDate(1e12, back));
}

} // namespace
