/*
 * Keeps one process-wide clock behind free functions, so setClock changes what now() and
 * clockLocal() give every caller.
 */
#include "core/clock.h"

#include <fmt/format.h>

#include "platform/tz.h"

namespace brinmar {
namespace {

FrozenClock& theClock() {
  static FrozenClock c(FrozenClock::Zone::kKeep);
  return c;
}

}  // namespace

Time now() { return theClock().now(); }

void setClock(const Time& t) { theClock().set(t); }

bool clockIsFrozen() { return theClock().isFrozen(); }

Time clockLocal(const Time& t) {
  if (t.offsetMin != 0 || clockIsFrozen()) return t;
  return t.in(localOffsetMin());
}

// With the PC at UTC+3 and the clock running, 22:30 UTC gives the next day's midnight.
Time clockToday(const Time& t) {
  const Civil c = clockLocal(t).civil();
  return Time::fromCivil(c.year, c.month, c.day);
}

std::string tzLabel(int minutes) {
  if (minutes == 0) return "UTC";
  const char sign = minutes < 0 ? '-' : '+';
  // The sign is taken beforehand because -30 / 60 is 0, which would lose the minus of "UTC-0:30".
  const int a = minutes < 0 ? -minutes : minutes;
  if (a % 60 == 0) return fmt::format("UTC{}{}", sign, a / 60);
  return fmt::format("UTC{}{}:{:02d}", sign, a / 60, a % 60);
}

Zone tzLoc(int minutes) { return Zone{minutes, tzLabel(minutes)}; }

}  // namespace brinmar
