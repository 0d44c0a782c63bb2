#include "platform/tz.h"

#include <time.h>

#include <mutex>
#include <optional>

namespace brinmar {
namespace {

constexpr auto kCacheFor = std::chrono::seconds(30);

std::mutex mu;
std::function<std::chrono::steady_clock::time_point()> clockFn;
std::optional<std::chrono::steady_clock::time_point> workedAt;
LocalZone cached;

}  // namespace

LocalZone liveLocal() {
  std::lock_guard lock(mu);
  const auto now = clockFn ? clockFn() : std::chrono::steady_clock::now();
  if (workedAt && now - *workedAt < kCacheFor) return cached;
  workedAt = now;
  // tzset re-reads a changed TZ, and with TZ unset a changed /etc/localtime;
  // localtime_r alone would keep the zone read first.
  ::tzset();
  const time_t t = ::time(nullptr);
  struct tm tm {};
  if (::localtime_r(&t, &tm)) {
    cached.offsetMin = int(tm.tm_gmtoff / 60);
    cached.abbr = tm.tm_zone ? tm.tm_zone : "";
  }
  return cached;
}

int localOffsetMin() { return liveLocal().offsetMin; }

void setZoneClock(std::function<std::chrono::steady_clock::time_point()> now) {
  std::lock_guard lock(mu);
  clockFn = std::move(now);
  workedAt.reset();
}

}  // namespace brinmar
