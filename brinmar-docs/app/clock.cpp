/*
 * Keeps one UTC clock in a function-local static that reading, freezing and the frozen test all
 * share.
 */
#include "app/clock.h"

namespace brinmar::docs {
namespace {

brinmar::FrozenClock& theClock() {
  static brinmar::FrozenClock c(brinmar::FrozenClock::Zone::kUTC);
  return c;
}

}  // namespace

Time now() { return theClock().now(); }

void setClock(Time t) { theClock().set(t); }

bool clockIsFrozen() { return theClock().isFrozen(); }

}  // namespace brinmar::docs
