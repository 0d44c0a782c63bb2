#include "platform/clock.h"

#include <chrono>
#include <mutex>
#include <optional>

#include "platform/text.h"

namespace brinmar {
namespace {

// A cursor over the clock text; every reader fails without consuming on a mismatch.
struct Cursor {
  std::string_view s;
  size_t i = 0;

  bool at(char c) const { return i < s.size() && s[i] == c; }
  bool eat(char c) {
    if (!at(c)) return false;
    ++i;
    return true;
  }
  // The letter in either case.
  bool eatLetter(char upper) { return eat(upper) || eat(char(upper - 'A' + 'a')); }
  bool end() const { return i == s.size(); }
  bool digit(size_t k) const { return k < s.size() && s[k] >= '0' && s[k] <= '9'; }
  // Exactly n digits.
  bool fixed(size_t n, int& out) {
    int v = 0;
    for (size_t k = 0; k < n; ++k) {
      if (!digit(i + k)) return false;
      v = v * 10 + (s[i + k] - '0');
    }
    i += n;
    out = v;
    return true;
  }
  // One or two digits (the hour).
  bool upToTwo(int& out) {
    if (!digit(i)) return false;
    out = s[i++] - '0';
    if (digit(i)) out = out * 10 + (s[i++] - '0');
    return true;
  }
};

// "Z" (any case when `anyCase`) or "±hh:mm", as minutes east of UTC.
bool zone(Cursor& c, int& off, bool anyCase) {
  if (anyCase ? c.eatLetter('Z') : c.eat('Z')) {
    off = 0;
    return true;
  }
  if (!c.at('+') && !c.at('-')) return false;
  const bool neg = c.s[c.i++] == '-';
  int h = 0, m = 0;
  if (!c.fixed(2, h) || !c.eat(':') || !c.fixed(2, m) || h > 24 || m > 60) return false;
  off = (h * 60 + m) * (neg ? -1 : 1);
  return true;
}

struct ClockForm {
  bool sepT;     // 'T' between date and time, else a blank
  bool seconds;  // ":ss" with an optional fraction; "t" and "z" in any case
  bool zoned;    // "Z" or an offset follows
  bool zOnly;    // only a literal "Z" follows
  bool dateOnly;
};

// The six accepted forms, in the order they are tried.
constexpr ClockForm kForms[] = {
    {true, true, true, false, false},     // 2025-03-14T08:30:00.5+03:00
    {true, false, true, false, false},    // 2025-03-14T08:30+03:00
    {true, false, false, true, false},    // 2025-03-14T08:30Z
    {true, false, false, false, false},   // 2025-03-14T08:30
    {false, false, false, false, false},  // 2025-03-14 08:30
    {false, false, false, false, true},   // 2025-03-14
};

std::optional<Time> parseForm(std::string_view s, const ClockForm& f) {
  Cursor c{s};
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, us = 0, off = 0;
  if (!c.fixed(4, y) || !c.eat('-') || !c.fixed(2, mo) || !c.eat('-') || !c.fixed(2, d))
    return std::nullopt;
  if (!f.dateOnly) {
    const bool sep = !f.sepT ? c.eat(' ') : f.seconds ? c.eatLetter('T') : c.eat('T');
    if (!sep || !c.upToTwo(h) || !c.eat(':') || !c.fixed(2, mi)) return std::nullopt;
    if (f.seconds) {
      if (!c.eat(':') || !c.fixed(2, sec)) return std::nullopt;
      if ((c.at('.') || c.at(',')) && c.digit(c.i + 1)) {
        ++c.i;
        for (int scale = 100000; c.digit(c.i); ++c.i, scale /= 10) us += (s[c.i] - '0') * scale;
      }
    }
    if (f.zoned && !zone(c, off, f.seconds)) return std::nullopt;
    if (f.zOnly && !c.eat('Z')) return std::nullopt;
  }
  if (!c.end() || mo < 1 || mo > 12 || h > 23 || mi > 59 || sec > 59) return std::nullopt;
  using namespace std::chrono;
  if (!year_month_day{year{y} / month{unsigned(mo)} / day{unsigned(d)}}.ok()) return std::nullopt;
  return Time::fromCivil(y, mo, d, h, mi, sec, us, off);
}

}  // namespace

Time FrozenClock::now() const {
  {
    std::shared_lock lock(mu_);
    if (frozen_) return at_;
  }
  return Time::fromSys(std::chrono::system_clock::now());
}

void FrozenClock::set(const Time& t) {
  std::unique_lock lock(mu_);
  frozen_ = !t.isZero();
  at_ = !frozen_ ? Time{} : zone_ == Zone::kUTC ? t.toUTC() : t;
}

bool FrozenClock::isFrozen() const {
  std::shared_lock lock(mu_);
  return frozen_;
}

Result<Time> parseClock(std::string_view text) {
  const std::string_view s = trimSpace(text);
  for (const ClockForm& f : kForms)
    if (auto t = parseForm(s, f)) return *t;
  return fail("bad_request", "bad time " + quoteGo(s));
}

}  // namespace brinmar
