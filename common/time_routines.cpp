// Calendar arithmetic of our own (days from a civil date and back), so that
// no time zone or locale of the process takes part.
#include "common/time_routines.h"

#include <chrono>
#include <cmath>
#include <cstring>

namespace common {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// 1601-01-01 and the end of 30827 in Unix seconds: the range of the system's
// calendar-time record.
constexpr std::int64_t kFirstSecond = -11644473600LL;
// SystemTimeFromUnixTime refuses any seconds outside these bounds, so the year always fits the
// record's 16-bit field.
constexpr std::int64_t kLastSecond = 910692730085LL;

// The Gregorian rule: 1900 is not a leap year but 2000 is, because century years must divide by
// 400.
bool IsLeap(std::int64_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Month must already be 1 to 12, since it indexes the table; every caller here checks or replaces
// the month before calling.
int DaysInMonth(std::int64_t year, int month)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day)
{
    // Counting years from March puts the leap day at the end of the year, so January and February
    // belong to the year before.
    year -= month <= 2;
    // Each era is 400 Gregorian years; the adjustment makes the division round down for negative
    // years.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    // Days counted from March 1: March 1 gives 0, and January 1 gives (153 * 10 + 2) / 5 = 306.
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era holds 146097 days; 719468 moves the count to 1970-01-01, which gives era 4 and
    // dayOfEra 135080, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

// The inverse of DaysFromCivil: it counts from the same March-based era, finds the year, then the
// month and day inside it.
void CivilFromDays(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day)
{
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    // The divisions take out the leap days so a plain division by 365 gives the year within the
    // era.
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    year = static_cast<std::int64_t>(yearOfEra) + era * 400;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // mp is the month counted from March as 0, so values 10 and 11 are January and February.
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year += month <= 2;
}

// Rounds toward negative infinity, so FloorDiv(-1, 86400) is -1 and the second before 1970 falls
// on the previous day with 86399 seconds left.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The C run-time's strtol in base 10 without the locale: blanks, a sign,
// digits; `end` stays at `text` when there are no digits. Saturates.
long ReadNumber(const char* text, const char** end)
{
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    // Without a digit `end` goes back to `text`, not past the blanks and sign, so a lone sign also
    // counts as no number.
    if (*p < '0' || *p > '9') {
        *end = text;
        return 0;
    }
    long value = 0;
    // Once the value reaches 100000000 further digits are consumed but not added, so the value
    // stays below 1000000000 and fits a 32-bit long.
    for (; *p >= '0' && *p <= '9'; ++p)
        if (value < 100000000L)
            value = value * 10 + (*p - '0');
    *end = p;
    return negative ? -value : value;
}

// atol at a position of the text.
long NumberAt(const char* text, std::size_t position)
{
    const char* end;
    return ReadNumber(text + position, &end);
}

} // namespace

// The month is checked before DaysInMonth runs, thanks to short-circuit evaluation; the fields are
// unsigned, so only upper bounds are needed, and dayOfWeek is not checked.
bool IsValidSystemTime(const SystemTime& t)
{
    return t.year >= 1601 && t.year <= 30827 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
           t.day <= DaysInMonth(t.year, t.month) && t.hour <= 23 && t.minute <= 59 && t.second <= 59 &&
           t.milliseconds <= 999;
}

// Only whole seconds count; milliseconds are dropped in both branches.
std::int64_t UnixTimeFromSystemTime(const SystemTime* time)
{
    if (!time) {
        using namespace std::chrono;
        return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
    }
    if (!IsValidSystemTime(*time))
        return 0;
    return DaysFromCivil(time->year, time->month, time->day) * kSecondsPerDay + time->hour * 3600 +
           time->minute * 60 + time->second;
}

bool SystemTimeFromUnixTime(SystemTime& out, std::int64_t seconds)
{
    if (seconds < kFirstSecond || seconds > kLastSecond)
        return false;
    std::int64_t days = FloorDiv(seconds, kSecondsPerDay);
    // Because of FloorDiv, `rest` is always 0 to 86399, even for seconds before 1970.
    std::int64_t rest = seconds - days * kSecondsPerDay;
    std::int64_t year;
    unsigned month, day;
    CivilFromDays(days, year, month, day);
    // A fresh record, so milliseconds come out 0.
    SystemTime t;
    t.year = static_cast<std::uint16_t>(year);
    t.month = static_cast<std::uint16_t>(month);
    t.day = static_cast<std::uint16_t>(day);
    t.dayOfWeek = static_cast<std::uint16_t>(((days % 7) + 7 + 4) % 7);   // 1970-01-01 was a Thursday
    t.hour = static_cast<std::uint16_t>(rest / 3600);
    t.minute = static_cast<std::uint16_t>(rest / 60 % 60);
    t.second = static_cast<std::uint16_t>(rest % 60);
    out = t;
    return true;
}

// Fields sit at fixed positions: year 0, month 5, day 8, 'T' 10, hour 11, minute 14, second 17;
// the separators themselves are not checked, only the 'T'.
int ParseIsoTimestamp(SystemTime& out, const char* text)
{
    if (!text)
        return 1;
    std::size_t length = std::strlen(text);
    // A "YYYY-MM" text of length 7 reads year and month and keeps day 1 and midnight.
    if (length <= 4)
        return 1;
    long year = NumberAt(text, 0);
    if (year < 1970 || year > 9999)
        return 1;
    long month = 1, day = 1, hour = 0, minute = 0, second = 0;
    // A field is read once the text reaches its last digit.
    if (length >= 7)
        month = NumberAt(text, 5);
    if (length >= 10)
        day = NumberAt(text, 8);
    if (length > 10) {
        if (text[10] != 'T')
            return 1;
        if (length >= 13)
            hour = NumberAt(text, 11);
        if (length >= 16)
            minute = NumberAt(text, 14);
        if (length >= 19)
            second = NumberAt(text, 17);
    }
    // Every field is checked, so that no caller indexes a table with month 13.
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, static_cast<int>(month)) || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return 1;
    SystemTime t;
    t.year = static_cast<std::uint16_t>(year);
    t.month = static_cast<std::uint16_t>(month);
    t.day = static_cast<std::uint16_t>(day);
    t.hour = static_cast<std::uint16_t>(hour);
    t.minute = static_cast<std::uint16_t>(minute);
    t.second = static_cast<std::uint16_t>(second);
    out = t;
    return 0;
}

// Unlike ParseIsoTimestamp, this one reads fields in sequence, skipping one expected separator
// before each, and replaces bad fields instead of failing.
bool ParseDateTimeText(const char* text, double& oleDate)
{
    if (!text || !*text)
        return false;
    long fields[6] = {0, 0, 0, 0, 0, 0};
    const char separators[6] = {0, '-', '-', 'T', ':', ':'};
    const char* p = text;
    // A field with no digits leaves `p` where it was, so the following fields read from the same
    // place.
    for (int i = 0; i < 6 && *p; ++i) {
        if (i > 0 && *p == separators[i])
            ++p;
        const char* end;
        fields[i] = ReadNumber(p, &end);   // an unreadable field stays 0 and is replaced below
        p = end;
    }
    long year = fields[0], month = fields[1], day = fields[2];
    long hour = fields[3], minute = fields[4], second = fields[5];
    if (year < 2000 || year > 2100)
        year = 2000;
    if (month < 1 || month > 12)
        month = 1;
    if (day < 1 || day > 31)
        day = 1;
    // A day that fits 1 to 31 but not the month, such as 31 in a 30-day month, also becomes 1.
    if (day > DaysInMonth(year, static_cast<int>(month)))
        day = 1;
    if (hour < 0 || hour > 23)
        hour = 0;
    if (minute < 0 || minute > 59)
        minute = 0;
    if (second < 0 || second > 59)
        second = 0;

    std::int64_t seconds = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * kSecondsPerDay +
                           hour * 3600 + minute * 60 + second;
    // "+HH:MM" is ahead of UTC, so UTC is the local time minus the offset.
    if (*p == '+' || *p == '-') {
        int sign = *p == '+' ? 1 : -1;
        const char* end;
        long offsetHours = ReadNumber(p + 1, &end);
        long offsetMinutes = 0;
        if (end != p + 1 && *end == ':') {
            const char* minutesEnd;
            offsetMinutes = ReadNumber(end + 1, &minutesEnd);
        }
        // An offset out of range is ignored, and the time stays as written; "Z" or no zone also
        // leaves it unchanged.
        if (offsetHours >= 0 && offsetHours <= 23 && offsetMinutes >= 0 && offsetMinutes <= 59)
            seconds -= sign * (offsetHours * 3600 + offsetMinutes * 60);
    }
    // The result is 25569 plus the fraction of days, for example 0 seconds gives 25569.0 and noon
    // of that day 25569.5.
    oleDate = static_cast<double>(kOleDateUnixEpochDays) + static_cast<double>(seconds) / kSecondsPerDay;
    return true;
}

// No validity check here; the fraction includes milliseconds.
double OleDateFromSystemTime(const SystemTime& time)
{
    std::int64_t days = DaysFromCivil(time.year, time.month, time.day) + kOleDateUnixEpochDays;
    double fraction = (time.hour * 3600.0 + time.minute * 60.0 + time.second + time.milliseconds / 1000.0) /
                      kSecondsPerDay;
    // Before 1899-12-30 the OLE date counts the days down but the time of day up.
    return days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
}

bool SystemTimeFromOleDate(double oleDate, SystemTime& out)
{
    if (!std::isfinite(oleDate) || oleDate < -657434.0 || oleDate > 2958465.99999)
        return false;
    // trunc and fabs split a negative date the same way: -1.25 gives whole -1 and 21600 seconds.
    double whole = std::trunc(oleDate);
    double fraction = std::fabs(oleDate - whole);
    std::int64_t seconds = static_cast<std::int64_t>(std::llround(fraction * kSecondsPerDay));
    std::int64_t days = static_cast<std::int64_t>(whole);
    // Rounding can reach a full day; the extra day then moves away from zero, matching the sign of
    // the date.
    if (seconds >= kSecondsPerDay) {
        seconds -= kSecondsPerDay;
        days += oleDate >= 0 ? 1 : -1;
    }
    return SystemTimeFromUnixTime(out, (days - kOleDateUnixEpochDays) * kSecondsPerDay + seconds);
}

} // namespace common
