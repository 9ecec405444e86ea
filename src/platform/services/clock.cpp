/*
 * Converts between calendar fields and a linear count of days or milliseconds from 1970-01-01, and
 * builds two clocks on that. Date arithmetic goes to the count, adds there and comes back, so
 * month ends and leap years need no cases of their own. Text is parsed strictly and formatted by
 * token replacement. SystemClock reads the machine's time, while ManualClock stores local
 * milliseconds plus a UTC offset and derives both of its readings from them.
 */
#include "platform/services/clock.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace engine {
namespace {

constexpr int64_t kMillisPerDay = 86'400'000;

// Rounds toward minus infinity where C++ division truncates toward zero: -1 / 400 is 0, but this
// gives -1. Dates before the epoch need that to fall in the earlier day or era with a non-negative
// remainder. b must not be 0.
int64_t floorDiv(int64_t a, int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Days from 1970-01-01 to y-m-d, and back (eras of 400 years, March-based years).
int64_t daysFromCivil(int64_t y, int m, int d) {
  // January and February count as the end of the previous year, which puts the leap day last and
  // keeps it out of the month formula.
  y -= m <= 2;
  const int64_t era = floorDiv(y, 400);
  const int64_t yoe = y - era * 400;
  // Day of the year from 1 March = 0. The 153/5 slope reproduces the 31/30 month pattern: 1 April
  // gives (153 + 2) / 5 = 31, 1 January (153 * 10 + 2) / 5 = 306.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era has 146097 days; 719468 moves day 0 from 0000-03-01 to 1970-01-01.
  return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = floorDiv(z, 146097);
  const int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing by 365. On the era's last day, 146096 - 100 + 4 - 1 =
  // 145999, which gives year 399 and not 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// The width counts digits only and never cuts: -5 at width 4 becomes "-0005", and 12345 stays
// whole.
void appendPadded(std::string& out, int value, int width) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  if (value < 0) out += '-';
  if (static_cast<int>(digits.size()) < width) out.append(width - digits.size(), '0');
  out += digits;
}

// Reads exactly `width` digits at `pos`.
bool readDigits(std::string_view text, size_t& pos, int width, int& out) {
  if (pos + width > text.size()) return false;
  int v = 0;
  for (int i = 0; i < width; ++i) {
    const char c = text[pos + i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  // Written only once all digits have passed, so a failure leaves both pos and out as they were.
  pos += width;
  out = v;
  return true;
}

bool expect(std::string_view text, size_t& pos, char c) {
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

}  // namespace

bool isLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// Tokens are case-sensitive (MM is the month, mm the minute) and cannot be escaped: the "dd"
// inside a word such as "add" is replaced by the day too.
std::string DateTime::toString(std::string_view format) const {
  struct Token {
    std::string_view text;
    int DateTime::*field;
    int width;
  };
  static constexpr Token kTokens[] = {
      {"yyyy", &DateTime::year, 4}, {"fff", &DateTime::millisecond, 3}, {"MM", &DateTime::month, 2},
      {"dd", &DateTime::day, 2},    {"HH", &DateTime::hour, 2},         {"mm", &DateTime::minute, 2},
      {"ss", &DateTime::second, 2},
  };
  std::string out;
  size_t i = 0;
  while (i < format.size()) {
    bool matched = false;
    for (const Token& t : kTokens) {
      if (format.substr(i, t.text.size()) == t.text) {
        appendPadded(out, this->*t.field, t.width);
        i += t.text.size();
        matched = true;
        break;
      }
    }
    if (!matched) out += format[i++];
  }
  return out;
}

std::optional<DateTime> DateTime::parse(std::string_view text) {
  DateTime d;
  size_t pos = 0;
  if (!readDigits(text, pos, 4, d.year) || !expect(text, pos, '-') || !readDigits(text, pos, 2, d.month) ||
      !expect(text, pos, '-') || !readDigits(text, pos, 2, d.day))
    return std::nullopt;
  // A bare date is complete and keeps midnight. Once more text follows, the whole time is required
  // and nothing may be left over.
  if (pos < text.size()) {
    if (!expect(text, pos, 'T') || !readDigits(text, pos, 2, d.hour) || !expect(text, pos, ':') ||
        !readDigits(text, pos, 2, d.minute) || !expect(text, pos, ':') || !readDigits(text, pos, 2, d.second))
      return std::nullopt;
    if (pos < text.size() && (!expect(text, pos, '.') || !readDigits(text, pos, 3, d.millisecond)))
      return std::nullopt;
    if (pos != text.size()) return std::nullopt;
  }
  // The fields come from digits alone, so they cannot be negative and the time needs upper limits
  // only. Second 60 is refused.
  if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > daysInMonth(d.year, d.month) || d.hour > 23 ||
      d.minute > 59 || d.second > 59)
    return std::nullopt;
  return d;
}

int64_t DateTime::daysSinceEpoch() const {
  return daysFromCivil(year, month, day);
}

int64_t DateTime::millisSinceEpoch() const {
  return daysSinceEpoch() * kMillisPerDay + ((hour * 60 + minute) * 60 + second) * int64_t{1000} +
         millisecond;
}

// For -1 ms, days is -1 and rest 86,399,999, which reads 1969-12-31 23:59:59.999.
DateTime DateTime::fromMillisSinceEpoch(int64_t ms) {
  const int64_t days = floorDiv(ms, kMillisPerDay);
  int64_t rest = ms - days * kMillisPerDay;
  DateTime d;
  civilFromDays(days, d.year, d.month, d.day);
  d.millisecond = static_cast<int>(rest % 1000);
  rest /= 1000;
  d.second = static_cast<int>(rest % 60);
  rest /= 60;
  d.minute = static_cast<int>(rest % 60);
  d.hour = static_cast<int>(rest / 60);
  return d;
}

DateTime DateTime::addDays(int days) const {
  DateTime d = *this;
  civilFromDays(daysSinceEpoch() + days, d.year, d.month, d.day);
  return d;
}

DateTime DateTime::addSeconds(double s) const {
  return fromMillisSinceEpoch(millisSinceEpoch() + std::llround(s * 1000.0));
}

DateTime SystemClock::localNow() const {
  using namespace std::chrono;
  const auto now = system_clock::now();
  // Both parts come from the one reading of now, so seconds and milliseconds cannot disagree
  // across a second boundary.
  const auto secs = floor<seconds>(now);
  const std::time_t t = system_clock::to_time_t(secs);
  std::tm tm{};
  localtime_r(&t, &tm);
  DateTime d;
  d.year = tm.tm_year + 1900;
  d.month = tm.tm_mon + 1;
  d.day = tm.tm_mday;
  d.hour = tm.tm_hour;
  d.minute = tm.tm_min;
  d.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;  // a leap second reads as :59
  d.millisecond = static_cast<int>(duration_cast<milliseconds>(now - secs).count());
  return d;
}

int64_t SystemClock::utcMillis() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

ManualClock::ManualClock() {
  setLocal(DateTime{2025, 1, 1, 12, 0, 0, 0});
}

// Local time is kept as if it were UTC, and utcMillis() takes the offset off: 12:00 with an offset
// of 120 reads as 10:00 UTC.
void ManualClock::setLocal(DateTime local, int utcOffsetMinutes) {
  localMillis_ = local.millisSinceEpoch();
  offsetMinutes_ = utcOffsetMinutes;
  carryMillis_ = 0;
}

void ManualClock::setUtcMillis(int64_t ms) {
  localMillis_ = ms + int64_t{offsetMinutes_} * 60'000;
  carryMillis_ = 0;
}

// Non-finite input is dropped, since a NaN would stay in the carry for good. Two frames of 16.6 ms
// move the clock by 16 and then 17 ms, leaving about 0.2 to carry. Because of floor the carry
// stays below one millisecond and not negative, even when seconds is negative.
void ManualClock::advance(double seconds) {
  if (!std::isfinite(seconds)) return;
  carryMillis_ += seconds * 1000.0;
  const double whole = std::floor(carryMillis_);
  localMillis_ += static_cast<int64_t>(whole);
  carryMillis_ -= whole;
}

DateTime ManualClock::localNow() const {
  return DateTime::fromMillisSinceEpoch(localMillis_);
}

int64_t ManualClock::utcMillis() const {
  return localMillis_ - int64_t{offsetMinutes_} * 60'000;
}

}  // namespace engine
