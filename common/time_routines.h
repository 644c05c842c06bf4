// Conversions between calendar times, Unix times and OLE dates, and the two
// timestamp parsers for texts of the delivery service. Unix times are 64-bit
// throughout, so nothing wraps in 2038.
#pragma once

#include <cstdint>

namespace common {

// A calendar time (UTC unless a caller says otherwise), with the fields of the
// system's calendar-time record.
struct SystemTime {
    std::uint16_t year = 0;
    std::uint16_t month = 0;        // 1 to 12
    std::uint16_t dayOfWeek = 0;    // 0 Sunday to 6 Saturday
    std::uint16_t day = 0;          // 1 to 31
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    std::uint16_t second = 0;
    std::uint16_t milliseconds = 0;
};

// 100-nanosecond units between 1601-01-01 and 1970-01-01.
inline constexpr std::int64_t kFileTimeUnixEpoch = 116444736000000000LL;
// Days between the OLE date's zero (1899-12-30) and 1970-01-01.
inline constexpr std::int64_t kOleDateUnixEpochDays = 25569;

// Seconds since 1970-01-01 00:00:00 UTC (negative before); the current time
// when `time` is null; 0 for a record with fields out of range.
std::int64_t UnixTimeFromSystemTime(const SystemTime* time);

// The calendar time of a Unix time; false outside the years 1601 to 30827.
bool SystemTimeFromUnixTime(SystemTime& out, std::int64_t seconds);

// Whether the record names a real moment (month length and leap years included).
bool IsValidSystemTime(const SystemTime& time);

// "YYYY-MM-DDTHH:MM:SS" and shorter forms read by position: 0 and `out` set
// on success, 1 and `out` untouched on failure (a year outside 1970 to 9999,
// a character other than "T" after the date, or a field out of range).
int ParseIsoTimestamp(SystemTime& out, const char* text);

// "YYYY-MM-DDTHH:MM:SS" with an optional zone "Z", "+HH:MM" or "-HH:MM";
// fields out of range are replaced (year 2000, month and day 1, time fields
// 0); a zone offset turns the local time into UTC. False, and `oleDate`
// untouched, only for a null or empty text.
bool ParseDateTimeText(const char* text, double& oleDate);

// OLE dates: days since 1899-12-30 with the time of day as the fraction.
double OleDateFromSystemTime(const SystemTime& time);
bool SystemTimeFromOleDate(double oleDate, SystemTime& out);

} // namespace common
