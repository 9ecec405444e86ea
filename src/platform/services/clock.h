#pragma once
// Wall-clock time for the game: daily rewards, streaks, timestamps. Calendar arithmetic is proleptic
// Gregorian with no time zones; a DateTime is whatever zone the caller says it is.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct DateTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;

  // Tokens yyyy, MM, dd, HH, mm, ss, fff; every other character is copied as is.
  std::string toString(std::string_view format) const;
  // "yyyy-MM-dd" or "yyyy-MM-ddTHH:mm:ss" with an optional ".fff"; nullopt for anything else or an
  // impossible date or time.
  static std::optional<DateTime> parse(std::string_view text);

  int64_t daysSinceEpoch() const;    // 1970-01-01 is day 0
  int64_t millisSinceEpoch() const;  // the same date and time read as UTC
  static DateTime fromMillisSinceEpoch(int64_t ms);
  DateTime addDays(int days) const;
  DateTime addSeconds(double s) const;  // rounded to the millisecond

  auto operator<=>(const DateTime&) const = default;
};

bool isLeapYear(int year);
int daysInMonth(int year, int month);  // 0 for a month outside 1..12

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime localNow() const = 0;  // local date and time
  virtual int64_t utcMillis() const = 0;  // Unix epoch milliseconds, time-zone independent
  // The frame loop calls this with the frame's real time; only the manual clock moves.
  virtual void advance(double /*seconds*/) {}
};

class SystemClock final : public Clock {
 public:
  DateTime localNow() const override;
  int64_t utcMillis() const override;
};

// Headless and tests: time moves only through advance() and the setters.
class ManualClock final : public Clock {
 public:
  ManualClock();  // 2025-01-01T12:00:00 local, UTC offset 0

  void setLocal(DateTime local, int utcOffsetMinutes = 0);
  void setUtcMillis(int64_t ms);  // keeps the UTC offset
  void advance(double seconds) override;

  DateTime localNow() const override;
  int64_t utcMillis() const override;
  int utcOffsetMinutes() const { return offsetMinutes_; }

 private:
  int64_t localMillis_ = 0;
  int offsetMinutes_ = 0;
  double carryMillis_ = 0;  // frame times that do not fill a whole millisecond yet
};

}  // namespace engine
