#pragma once
// The documents module's clock: the system time in UTC, frozen only in sample mode.

#include "platform/clock.h"
#include "platform/result.h"
#include "platform/time.h"

namespace brinmar::docs {

using brinmar::parseClock;
using brinmar::Result;
using brinmar::Time;

// The module clock, UTC: frozen only in sample mode.
Time now();
// Freezes the clock at t (kept in UTC); the zero time unfreezes it.
void setClock(Time t);
bool clockIsFrozen();

}  // namespace brinmar::docs
