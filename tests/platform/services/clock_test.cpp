/*
 * Pins down the calendar arithmetic, text format and clocks that date-dependent code relies on. A
 * manual clock holds a local time and an offset from UTC in minutes, and the two give the UTC
 * milliseconds; the system clock is compared with the platform's own. DateTime is checked against
 * known dates, by round trips through text and day numbers, and by a day-by-day walk over 800
 * years.
 */
#include "platform/services/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

namespace engine {
namespace {

// Builds a time from as many parts as a case needs; the rest default to midnight exactly.
DateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  return DateTime{y, mo, d, h, mi, s, ms};
}

TEST(ManualClockTest, LocalTimeAndOffsetGiveUtcMillis) {
  ManualClock clock;
  EXPECT_EQ(clock.localNow(), at(2025, 1, 1, 12));
  EXPECT_EQ(clock.utcMillis(), 1735732800000);  // 2025-01-01T12:00:00Z

  clock.setLocal(at(1970, 1, 1, 0, 0, 1));
  EXPECT_EQ(clock.utcMillis(), 1000);

  // UTC is local time minus the offset: 01:00:01 less 60 minutes is 00:00:01, or 1000 ms, the same
  // instant as above.
  clock.setLocal(at(1970, 1, 1, 1, 0, 1), 60);  // UTC+1: one hour ahead of UTC
  EXPECT_EQ(clock.utcMillis(), 1000);

  clock.setUtcMillis(0);  // keeps UTC+1
  EXPECT_EQ(clock.localNow(), at(1970, 1, 1, 1));
  // West of UTC the offset is negative: local midnight minus -300 minutes is 05:00 UTC, or
  // 18,000,000 ms.
  clock.setLocal(at(1970, 1, 1), -300);
  EXPECT_EQ(clock.utcMillis(), 5 * 3600 * 1000);
}

TEST(ManualClockTest, AdvanceCrossesDayMonthAndYearEnds) {
  struct Case {
    DateTime start;
    double seconds;
    DateTime expected;
  };
  const Case cases[] = {
      {at(2025, 3, 5, 23, 59, 59, 500), 0.5, at(2025, 3, 6)},
      {at(2025, 1, 31, 23, 0), 3600, at(2025, 2, 1)},
      {at(2024, 12, 31, 23, 59, 59), 1, at(2025, 1, 1)},
      {at(2024, 2, 28, 12), 86400, at(2024, 2, 29, 12)},
      {at(2024, 2, 29, 12), 86400, at(2024, 3, 1, 12)},
      {at(2025, 2, 28, 12), 86400, at(2025, 3, 1, 12)},
      {at(2100, 2, 28), 86400, at(2100, 3, 1)},   // century, not a leap year
      {at(2000, 2, 28), 86400, at(2000, 2, 29)},  // divisible by 400: a leap year
      {at(2025, 1, 1), 400 * 86400, at(2026, 2, 5)},
  };
  for (const Case& c : cases) {
    ManualClock clock;
    // The offset of 120 minutes stays fixed, so local time and UTC must advance by the same
    // amount, also across a month or year end.
    clock.setLocal(c.start, 120);
    const int64_t before = clock.utcMillis();
    clock.advance(c.seconds);
    EXPECT_EQ(clock.localNow(), c.expected) << c.expected.toString("yyyy-MM-ddTHH:mm:ss.fff");
    EXPECT_EQ(clock.utcMillis() - before, static_cast<int64_t>(c.seconds * 1000));
  }
}

TEST(ManualClockTest, FrameTimesShorterThanAMillisecondAddUp) {
  ManualClock clock;
  const int64_t start = clock.utcMillis();
  // A frame is 16.67 ms. Cutting each one to 16 ms would give 96,000 ms instead of 100,000, so the
  // fraction has to be carried over.
  for (int i = 0; i < 6000; ++i) clock.advance(1.0 / 60.0);
  EXPECT_NEAR(static_cast<double>(clock.utcMillis() - start), 100000.0, 1.0);
  // Steps of 0.4 ms would each round to nothing; summed, 1000 of them make 400 ms.
  for (int i = 0; i < 1000; ++i) clock.advance(0.0004);
  EXPECT_NEAR(static_cast<double>(clock.utcMillis() - start), 100400.0, 1.0);
}

TEST(SystemClockTest, LocalTimeDiffersFromUtcByTheZoneOffset) {
  SystemClock clock;
  const int64_t before = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
  const int64_t utc = clock.utcMillis();
  const DateTime local = clock.localNow();
  EXPECT_GE(utc, before);
  EXPECT_LT(utc - before, 1000);

  const std::time_t t = utc / 1000;
  std::tm tm{};
  localtime_r(&t, &tm);
  // Reading the local time as if it were UTC makes the difference equal the zone offset, which
  // tm_gmtoff holds in seconds. Two seconds of slack cover the separate clock reads and the
  // rounding to whole seconds.
  EXPECT_NEAR(static_cast<double>(local.millisSinceEpoch() - utc), tm.tm_gmtoff * 1000.0, 2000.0);
}

TEST(DateTimeTest, FormatsTokensAndCopiesOtherCharacters) {
  struct Case {
    DateTime d;
    const char* format;
    const char* expected;
  };
  // Single letters such as "y" or "M" are not tokens and are copied as they stand. Numbers are
  // padded to the token's width: year 987 gives 0987 and 7 ms gives 007.
  const Case cases[] = {
      {at(2025, 3, 5), "yyyy-MM-dd", "2025-03-05"},
      {at(2025, 12, 31, 23, 59, 58, 7), "yyyyMMdd-HHmmss.fff", "20251231-235958.007"},
      {at(987, 1, 2, 3, 4, 5), "dd/MM/yyyy at HH:mm:ss", "02/01/0987 at 03:04:05"},
      {at(2025, 3, 5), "y M d H", "y M d H"},
      {at(2025, 3, 5), "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.d.toString(c.format), c.expected) << c.format;
}

TEST(DateTimeTest, ParsesDatesAndTimes) {
  struct Case {
    const char* text;
    DateTime expected;
  };
  // The time part is optional, and so are its milliseconds. The fraction is three digits read as
  // milliseconds, so .045 is 45 and not 450.
  const Case cases[] = {
      {"2025-03-05", at(2025, 3, 5)},
      {"2024-02-29", at(2024, 2, 29)},
      {"2000-02-29", at(2000, 2, 29)},
      {"2025-03-05T07:08:09", at(2025, 3, 5, 7, 8, 9)},
      {"2025-12-31T23:59:59.999", at(2025, 12, 31, 23, 59, 59, 999)},
      {"0001-01-01T00:00:00.045", at(1, 1, 1, 0, 0, 0, 45)},
  };
  for (const Case& c : cases) {
    const auto parsed = DateTime::parse(c.text);
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(*parsed, c.expected) << c.text;
    // Writing the value out in the full form and parsing it again must give the same value, also
    // when the input was a bare date.
    EXPECT_EQ(DateTime::parse(parsed->toString("yyyy-MM-ddTHH:mm:ss.fff")), parsed);
  }
}

TEST(DateTimeTest, ParseRejectsMalformedAndImpossibleValues) {
  // Covers wrong field widths, stray spaces, days the month does not have, hour 24, missing
  // seconds, fractions that are not three digits, and a zone suffix. The last entry has the right
  // length but a sign in the hour, which a lenient number parser would accept.
  const char* bad[] = {
      "",
      "garbage",
      "abcd-ef-gh",
      "2025-3-05",
      "25-03-05",
      " 2025-03-05",
      "2025-03-05 ",
      "2025/03/05",
      "2025-02-30",
      "2023-02-29",
      "2100-02-29",
      "2025-04-31",
      "2025-13-01",
      "2025-00-10",
      "2025-01-00",
      "2025-01-05T24:00:00",
      "2025-01-05T10:60:00",
      "2025-01-05T10:00:60",
      "2025-01-05T10:00",
      "2025-01-05 10:00:00",
      "2025-01-05T",
      "2025-01-05T10:00:00.",
      "2025-01-05T10:00:00.12",
      "2025-01-05T10:00:00.1234",
      "2025-01-05T10:00:00Z",
      "2025-01-05T+1:00:00",
  };
  for (const char* text : bad) EXPECT_FALSE(DateTime::parse(text).has_value()) << '"' << text << '"';
}

TEST(DateTimeTest, DaysSinceEpochFollowsTheGregorianCalendar) {
  struct Case {
    DateTime d;
    int64_t days;
  };
  // Days before 1970 are negative. For 2000-03-01: 30 years of 365 days, 7 leap days up to 1996,
  // then 31 + 29 days, which makes 11017.
  const Case cases[] = {
      {at(1970, 1, 1), 0},      {at(1969, 12, 31), -1},    {at(2000, 3, 1), 11017},
      {at(2024, 2, 29), 19782}, {at(1600, 3, 1), -135080}, {at(9999, 12, 31), 2932896},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.d.daysSinceEpoch(), c.days) << c.d.toString("yyyy-MM-dd");
    EXPECT_EQ(at(1970, 1, 1).addDays(static_cast<int>(c.days)), c.d);
  }
}

TEST(DateTimeTest, AddDaysWalksEveryDayOfEightCenturies) {
  // Step one day at a time from 1600 to 2400 and compare with counting days by hand.
  DateTime d = at(1600, 1, 1, 6, 30);
  // Advanced with daysInMonth alone, so it checks addDays by a separate route. The 06:30 must
  // survive the steps unchanged.
  DateTime counted = d;
  const int64_t first = d.daysSinceEpoch();
  // 292194 is twice 146097, the number of days in a 400-year Gregorian cycle, so the walk ends
  // exactly on 2400-01-01.
  for (int n = 1; n <= 292194; ++n) {
    if (++counted.day > daysInMonth(counted.year, counted.month)) {
      counted.day = 1;
      if (++counted.month > 12) {
        counted.month = 1;
        ++counted.year;
      }
    }
    d = d.addDays(1);
    // Stops at the first wrong day; a check that went on could repeat the failure for hundreds of
    // thousands of days.
    ASSERT_EQ(d, counted) << counted.toString("yyyy-MM-dd");
    ASSERT_EQ(d.daysSinceEpoch(), first + n);
  }
  EXPECT_EQ(d, at(2400, 1, 1, 6, 30));
  EXPECT_EQ(d.addDays(-292194), at(1600, 1, 1, 6, 30));
}

TEST(DateTimeTest, AddSecondsRoundsToTheMillisecondInBothDirections) {
  EXPECT_EQ(at(2025, 1, 1).addSeconds(-0.001), at(2024, 12, 31, 23, 59, 59, 999));
  // 1.0004 s is 1000.4 ms and rounds down to 1000; 1.0006 s is 1000.6 ms and rounds up to 1001.
  EXPECT_EQ(at(2025, 1, 1).addSeconds(1.0004), at(2025, 1, 1, 0, 0, 1));
  EXPECT_EQ(at(2025, 1, 1).addSeconds(1.0006), at(2025, 1, 1, 0, 0, 1, 1));
  // One day back from 1 March 2024 is 29 February at midnight, and the extra half second crosses
  // into the 28th.
  EXPECT_EQ(at(2024, 3, 1).addSeconds(-86400.5), at(2024, 2, 28, 23, 59, 59, 500));
}

TEST(DateTimeTest, ComparesChronologically) {
  // In each pair a less significant field points the other way, so comparing fields in the wrong
  // order would fail.
  EXPECT_LT(at(2024, 12, 31, 23, 59, 59, 999), at(2025, 1, 1));
  EXPECT_LT(at(2025, 1, 2), at(2025, 2, 1));
  EXPECT_GT(at(2025, 1, 1, 0, 0, 0, 1), at(2025, 1, 1));
}

}  // namespace
}  // namespace engine
