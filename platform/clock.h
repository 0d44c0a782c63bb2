#pragma once
// A freezable clock (demo and sample modes) and the reader of the times it is frozen at.

#include <shared_mutex>
#include <string_view>

#include "platform/result.h"
#include "platform/time.h"

namespace brinmar {

// The system time in UTC, or a frozen instant. Each part of the program owns one.
class FrozenClock {
 public:
  // What a frozen instant keeps: the zone it was given in, or only its UTC value.
  enum class Zone { kKeep, kUTC };
  explicit FrozenClock(Zone zone) : zone_(zone) {}

  // The frozen instant when frozen, else the system time in UTC.
  Time now() const;
  // Freezes the clock at `t`; the zero time unfreezes it.
  void set(const Time& t);
  bool isFrozen() const;

 private:
  const Zone zone_;
  // Guards frozen_ and at_; never held while another lock is taken.
  mutable std::shared_mutex mu_;
  bool frozen_ = false;
  Time at_;
};

// Trims the text and tries, in order: RFC 3339 with seconds (fraction after "." or ",",
// "t" and "z" in any case), the same without seconds, date T hh:mm Z, date T hh:mm,
// date hh:mm, date alone; the hour may have one digit. Forms without a zone are UTC; a
// zoned form keeps its offset. Fails with code "bad_request" and the message `bad time "…"`
// (the trimmed text, quoted as quoteGo does) as detail.
[[nodiscard]] Result<Time> parseClock(std::string_view text);

}  // namespace brinmar
