/*
 * Converts between instants and calendar fields, and reads and writes RFC 3339 text. A Time holds
 * UTC microseconds plus an offset in minutes: civil() adds the offset to get local fields,
 * fromCivil() subtracts it again. Formatting starts from the first and parsing ends in the second,
 * and the JSON functions wrap both, turning a failed parse into an exception.
 */
#include "platform/time.h"

#include <fmt/format.h>

#include <ctime>

namespace brinmar {

std::string localStamp(bool millis) {
  const auto t = std::chrono::system_clock::now();
  const std::time_t secs = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  ::localtime_r(&secs, &tm);
  std::string out = fmt::format("{:04d}{:02d}{:02d}-{:02d}{:02d}{:02d}", tm.tm_year + 1900,
                                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  if (millis) {
    // Taken from the same clock reading as the seconds, so the fraction belongs to the second
    // printed before it.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch());
    out += fmt::format(".{:03d}", int(ms.count() % 1000));
  }
  return out;
}

// Writes out only on success. Signs and spaces are refused, and up to nine digits fit an int.
bool fixedDigits(std::string_view s, size_t pos, size_t n, int& out) {
  if (pos + n > s.size()) return false;
  int v = 0;
  for (size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  out = v;
  return true;
}

namespace {

using namespace std::chrono;

// Rounds down where plain division rounds toward zero: for -1 and 12 the quotient 0 has a
// remainder and the signs differ, giving -1.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

Time Time::fromSys(system_clock::time_point t, int offsetMin) {
  return {floor<Micros>(t), offsetMin};
}

Time Time::fromUnix(int64_t seconds, int offsetMin) {
  return {SysMicros{Micros{seconds * 1'000'000}}, offsetMin};
}

Time Time::fromUnixMilli(int64_t ms, int offsetMin) {
  return {SysMicros{Micros{ms * 1000}}, offsetMin};
}

Time Time::fromCivil(int y, int mo, int d, int h, int mi, int s, int us, int offsetMin) {
  // Normalise the month first; days, hours and smaller units carry through arithmetic.
  int64_t m0 = int64_t(mo) - 1;
  // Month 0 gives m0 = -1, so the year drops by one and m0 becomes 11, December; month 14 becomes
  // February of the next year.
  int64_t yy = y + floorDiv(m0, 12);
  m0 -= floorDiv(m0, 12) * 12;
  const sys_days base = sys_days{year{int(yy)} / month{unsigned(m0 + 1)} / 1};
  // Counting from the first of the month lets day 0 mean the last day of the month before.
  SysMicros t = base + days{d - 1} + hours{h} + minutes{mi} + seconds{s} + Micros{us};
  return {t - minutes{offsetMin}, offsetMin};
}

Civil Time::civil() const {
  const SysMicros local = utc + minutes{offsetMin};
  // Flooring keeps the time of day non-negative before 1970: one microsecond before the epoch is
  // 23:59:59.999999 on 31 December 1969.
  const sys_days day = floor<days>(local);
  const year_month_day ymd{day};
  const hh_mm_ss<Micros> tod{local - day};
  Civil c;
  c.year = int(ymd.year());
  c.month = int(unsigned(ymd.month()));
  c.day = int(unsigned(ymd.day()));
  c.hour = int(tod.hours().count());
  c.minute = int(tod.minutes().count());
  c.second = int(tod.seconds().count());
  c.micro = int(tod.subseconds().count());
  c.weekday = int(weekday{day}.c_encoding());
  c.yearDay = int((day - sys_days{ymd.year() / 1 / 1}).count()) + 1;
  return c;
}

int64_t Time::unix() const { return floor<seconds>(utc).time_since_epoch().count(); }
int64_t Time::unixMilli() const { return floor<milliseconds>(utc).time_since_epoch().count(); }

// The day is the one in the value's own offset: 20:00Z on the 14th at +330 is already 01:30 on the
// 15th, so the result is 18:30Z on the 14th.
Time Time::startOfDay() const {
  const Civil c = civil();
  return fromCivil(c.year, c.month, c.day, 0, 0, 0, 0, offsetMin);
}

std::string formatRFC3339(const Time& t) {
  const Civil c = t.civil();
  std::string out = fmt::format("{:04d}-{:02d}-{:02d}T{:02d}:{:02d}:{:02d}", c.year, c.month, c.day,
                                c.hour, c.minute, c.second);
  // A non-zero value has a non-zero digit, which stops the trimming loop: 120000 becomes ".12", 50
  // becomes ".00005".
  if (c.micro) {
    std::string frac = fmt::format("{:06d}", c.micro);
    while (frac.back() == '0') frac.pop_back();
    out += '.' + frac;
  }
  if (t.offsetMin == 0) {
    out += 'Z';
  } else {
    // The sign comes off first because / and % would both carry it: -210 gives 3 and 30, written
    // "-03:30".
    const int a = t.offsetMin < 0 ? -t.offsetMin : t.offsetMin;
    out += fmt::format("{}{:02d}:{:02d}", t.offsetMin < 0 ? '-' : '+', a / 60, a % 60);
  }
  return out;
}

std::optional<Time> parseRFC3339(std::string_view s) {
  int y, mo, d, h, mi, sec;
  // The length test must precede the indexing below; 20 is the 19 characters up to the seconds
  // plus at least one for the zone.
  if (!fixedDigits(s, 0, 4, y) || s.size() < 20 || s[4] != '-' || !fixedDigits(s, 5, 2, mo) ||
      s[7] != '-' || !fixedDigits(s, 8, 2, d) || (s[10] != 'T' && s[10] != 't') ||
      !fixedDigits(s, 11, 2, h) || s[13] != ':' || !fixedDigits(s, 14, 2, mi) || s[16] != ':' ||
      !fixedDigits(s, 17, 2, sec))
    return std::nullopt;
  size_t i = 19;
  int us = 0;
  if (i < s.size() && s[i] == '.') {
    ++i;
    const size_t start = i;
    int scale = 100000;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      // Digits past the sixth are read but dropped, as scale has reached 0: ".1234567" gives
      // 123456.
      if (scale > 0) us += (s[i] - '0') * scale;
      scale /= 10;
      ++i;
    }
    if (i == start) return std::nullopt;
  }
  int off = 0;
  if (i < s.size() && (s[i] == 'Z' || s[i] == 'z')) {
    ++i;
  } else if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    int oh, om;
    if (!fixedDigits(s, i + 1, 2, oh) || i + 3 >= s.size() || s[i + 3] != ':' ||
        !fixedDigits(s, i + 4, 2, om) || oh > 23 || om > 59)
      return std::nullopt;
    off = (oh * 60 + om) * (s[i] == '-' ? -1 : 1);
    i += 6;
  } else {
    return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;
  // fromCivil would carry month 13 or hour 24 into the next unit, so out-of-range fields have to
  // be refused before it. Second 60 is refused too.
  if (mo < 1 || mo > 12 || d < 1 || h > 23 || mi > 59 || sec > 59) return std::nullopt;
  const year_month_day ymd{year{y} / month{unsigned(mo)} / day{unsigned(d)}};
  // Catches days the month lacks, such as 29 February 2023.
  if (!ymd.ok()) return std::nullopt;
  return Time::fromCivil(y, mo, d, h, mi, sec, us, off);
}

std::string formatDate(const Time& t) {
  const Civil c = t.civil();
  return fmt::format("{:04d}-{:02d}-{:02d}", c.year, c.month, c.day);
}

std::string_view monthAbbr(int month) {
  static constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The index is not checked, so month must be 1-12, as civil() gives it.
  return kMonths[month - 1];
}

std::string_view monthName(int month) {
  static constexpr std::string_view kMonths[] = {"January",   "February", "March",    "April",
                                                 "May",       "June",     "July",     "August",
                                                 "September", "October",  "November", "December"};
  return kMonths[month - 1];
}

void to_json(Json& j, const Time& t) { j = formatRFC3339(t); }

void from_json(const Json& j, Time& t) {
  if (!j.is_string()) throw Json::type_error::create(302, "time must be a string", &j);
  auto p = parseRFC3339(j.get_ref<const std::string&>());
  if (!p) throw Json::type_error::create(302, "bad RFC 3339 time", &j);
  // Reached only after a successful parse, so t keeps its old value when this throws.
  t = *p;
}

}  // namespace brinmar
