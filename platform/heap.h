#pragma once
// How the process's heap gives memory back to the system.

#include <cstdint>

namespace brinmar {

// Keeps freed heap memory for the next request instead of handing it back at once: blocks up to
// 32 MiB come from the heap, and a heap's free top is given back only beyond 64 MiB. Call once,
// first thing in main.
void keepFreedMemory();

// How long the process is quiet before giveBackIfQuiet gives the kept memory back.
inline constexpr int64_t kQuietMs = 10000;

// The steady clock in milliseconds, as markBusy and giveBackIfQuiet count it.
int64_t steadyMillis();
// Notes that a request starts or ends now (the route wrapper of either part calls it). Any
// thread.
void markBusy();
// Once no request has started or ended for `quietMs` by `nowMs`, gives the free memory of every
// heap back to the system (malloc_trim), once per quiet stretch; whether it did. Called by the
// main thread's idle tick, which already wakes every few seconds.
bool giveBackIfQuiet(int64_t nowMs, int64_t quietMs = kQuietMs);

}  // namespace brinmar
