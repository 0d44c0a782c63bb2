#include "app/clock.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <shared_mutex>

#include "app/names.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

std::shared_mutex clockMu;
bool clockFrozen = false;
Time clockAt;

}  // namespace

Time now() {
  {
    std::shared_lock lock(clockMu);
    if (clockFrozen) return clockAt;
  }
  return Time::fromSys(std::chrono::system_clock::now());
}

void setClock(Time t) {
  std::unique_lock lock(clockMu);
  if (t.isZero()) {
    clockFrozen = false;
    clockAt = Time{};
  } else {
    clockFrozen = true;
    clockAt = t.toUTC();
  }
}

bool clockIsFrozen() {
  std::shared_lock lock(clockMu);
  return clockFrozen;
}

namespace {

// A calendar time that exists (no 31 April, no 25:00).
std::optional<Time> civilTime(int y, int mo, int d, int h, int mi, int offsetMin) {
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59) return std::nullopt;
  Time t = Time::fromCivil(y, mo, d, h, mi, 0, 0, offsetMin);
  const Civil c = t.civil();
  if (c.day != d || c.month != mo) return std::nullopt;
  return t;
}

// "YYYY-MM-DD" then, when `clock`, a separator and "HH:MM"; the rest stays in `rest`.
std::optional<Time> readDate(std::string_view s, char sep, bool clock, std::string_view& rest,
                             int offsetMin) {
  int y, mo, d, h = 0, mi = 0;
  if (!fixedDigits(s, 0, 4, y) || s.size() < 10 || s[4] != '-' || !fixedDigits(s, 5, 2, mo) ||
      s[7] != '-' || !fixedDigits(s, 8, 2, d))
    return std::nullopt;
  size_t end = 10;
  if (clock) {
    if (s.size() < 16 || s[10] != sep || !fixedDigits(s, 11, 2, h) || s[13] != ':' ||
        !fixedDigits(s, 14, 2, mi))
      return std::nullopt;
    end = 16;
  }
  rest = s.substr(end);
  return civilTime(y, mo, d, h, mi, offsetMin);
}

// "Z" or "±hh:mm" as minutes east of UTC.
std::optional<int> readZone(std::string_view z) {
  if (z == "Z") return 0;
  int h, m;
  if (z.size() != 6 || (z[0] != '+' && z[0] != '-') || !fixedDigits(z, 1, 2, h) || z[3] != ':' ||
      !fixedDigits(z, 4, 2, m) || h > 23 || m > 59)
    return std::nullopt;
  return (z[0] == '-' ? -1 : 1) * (h * 60 + m);
}

}  // namespace

Result<Time> parseClock(std::string_view text) {
  const std::string_view s = trimSpace(text);
  if (auto t = parseRFC3339(s)) return t->toUTC();
  std::string_view rest;
  // Hours and minutes with a zone ("Z" or an offset).
  if (auto t = readDate(s, 'T', true, rest, 0); t && !rest.empty()) {
    if (auto z = readZone(rest)) return t->add(std::chrono::minutes(-*z)).toUTC();
  }
  if (auto t = readDate(s, 'T', true, rest, 0); t && rest.empty()) return *t;
  if (auto t = readDate(s, ' ', true, rest, 0); t && rest.empty()) return *t;
  if (auto t = readDate(s, 'T', false, rest, 0); t && rest.empty()) return *t;
  return fail("bad_time", "bad time " + quoteText(s));
}

}  // namespace brinmar::docs
