#pragma once
// Response bodies read through callbacks, and a wrapper that gives up on a stalled download.

#include <chrono>
#include <cstddef>
#include <functional>

#include "platform/result.h"

namespace brinmar {

// A body read piece by piece: `read` blocks until it has at least one byte (returns how many)
// or the end (0) or a failure; `close` ends the body and makes a pending read fail. A body
// over libcurl feeds `read` from its write callback and lets `close` abort the transfer.
struct Body {
  std::function<Result<size_t>(char* buf, size_t n)> read;
  std::function<void()> close;
};

// The body, ending with "net_idle" (detail: the idle time) once no byte arrived for `idle`:
// a timer closes the source, which breaks the pending read; every read that gives bytes
// restarts the timer. Closing the wrapper stops the timer and closes the source.
Body withIdleTimeout(Body body, std::chrono::milliseconds idle);

}  // namespace brinmar
