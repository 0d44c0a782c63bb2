#include "nav/gpssim.h"

#include <fmt/format.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "core/clock.h"
#include "core/demo.h"
#include "nav/gps.h"
#include "nav/navdr.h"
#include "nav/nmea.h"
#include "platform/log.h"
#include "reports/report.h"

namespace brinmar {
namespace {

std::mutex demoSimMu;
std::vector<simPoint> demoSimPath;

std::pair<std::string, std::string> degMin(double v, int degDigits, const char* neg,
                                           const char* pos) {
  const char* hemi = v < 0 ? neg : pos;
  v = std::abs(v);
  int deg = int(std::floor(v));
  double min = (v - deg) * 60;
  if (fmt::format("{:.4f}", min) == "60.0000") {
    min = 0;
    ++deg;
  }
  return {fmt::format("{:0{}d}{:07.4f}", deg, degDigits, min), hemi};
}

double hoursOf(Micros d) { return std::chrono::duration<double, std::ratio<3600>>(d).count(); }

// A UDP (IPv4) socket connected to "host:port".
Result<int> dialUDP(const std::string& addr) {
  const size_t c = addr.rfind(':');
  const std::string host = c == std::string::npos ? addr : addr.substr(0, c);
  const std::string port = c == std::string::npos ? "" : addr.substr(c + 1);
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* res = nullptr;
  if (int rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &res); rc != 0)
    return fail("net_error", fmt::format("dial udp {}: {}", addr, ::gai_strerror(rc)));
  const int fd = ::socket(res->ai_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  int e = errno;
  if (fd >= 0 && ::connect(fd, res->ai_addr, res->ai_addrlen) != 0) {
    e = errno;
    ::close(fd);
    ::freeaddrinfo(res);
    return fail("net_error", fmt::format("dial udp {}: {}", addr, std::strerror(e)));
  }
  ::freeaddrinfo(res);
  if (fd < 0) return fail("net_error", fmt::format("dial udp {}: {}", addr, std::strerror(e)));
  return fd;
}

}  // namespace

nmeaSim::~nmeaSim() {
  if (sender.joinable()) sender.join();
}

simState nmeaSim::At(const Time& t) const {
  if (path.size() < 2) {
    if (path.empty()) return {3.4, 89.3, 62, 12};
    return {path[0].lat, path[0].lon, 62, 12};
  }
  size_t i = 0;
  while (i < path.size() - 2 && t > path[i + 1].t) ++i;
  const simPoint &a = path[i], &b = path[i + 1];
  const double course = rhumbCourse(a.lat, a.lon, b.lat, b.lon);
  const double dist = rhumbNM(a.lat, a.lon, b.lat, b.lon);
  const double hours = hoursOf(b.t.sub(a.t));
  const double speed = hours > 0 ? dist / hours : 0;
  auto [lat, lon] = drPos(a.lat, a.lon, course, speed * hoursOf(t.sub(a.t)));
  return {lat, lon, course, speed};
}

std::pair<std::string, std::string> nmeaLatStr(double lat) { return degMin(lat, 2, "S", "N"); }
std::pair<std::string, std::string> nmeaLonStr(double lon) { return degMin(lon, 3, "W", "E"); }

std::vector<std::string> nmeaSim::Sentences(const Time& t) const {
  const simState s = At(t);
  const Civil c = t.toUTC().civil();
  const std::string hms = fmt::format("{:02d}{:02d}{:02d}.00", c.hour, c.minute, c.second);
  const std::string ddmmyy = fmt::format("{:02d}{:02d}{:02d}", c.day, c.month, c.year % 100);
  const auto [la, ns] = nmeaLatStr(s.lat);
  const auto [lo, ew] = nmeaLonStr(s.lon);
  constexpr double rad = std::numbers::pi / 180;
  const double x = windKn * std::sin(windDir * rad) + s.sog * std::sin(s.cog * rad);
  const double y = windKn * std::cos(windDir * rad) + s.sog * std::cos(s.cog * rad);
  const double appKn = std::hypot(x, y);
  const double appDir = std::fmod(std::fmod(std::atan2(x, y) / rad + 360, 360) - s.cog + 360, 360);
  return {
      nmeaLine(fmt::format("GPRMC,{},A,{},{},{},{},{:.1f},{:.1f},{},,,A", hms, la, ns, lo, ew,
                           s.sog, s.cog, ddmmyy)),
      nmeaLine(fmt::format("GPGGA,{},{},{},{},{},1,09,0.9,18.0,M,-8.0,M,,", hms, la, ns, lo, ew)),
      nmeaLine(fmt::format("GPVTG,{:.1f},T,,M,{:.1f},N,{:.1f},K,A", s.cog, s.sog, s.sog * 1.852)),
      nmeaLine(fmt::format("HEHDT,{:.1f},T", s.cog)),
      nmeaLine(fmt::format("VWVHW,{:.1f},T,,M,{:.1f},N,{:.1f},K", s.cog, s.sog, s.sog * 1.852)),
      nmeaLine(fmt::format("WIMWV,{:.1f},R,{:.1f},N,A", appDir, appKn)),
      nmeaLine(fmt::format("SDDPT,{:.1f},-7.5", depth)),
      nmeaLine(fmt::format("GPZDA,{},{:02d},{:02d},{:04d},00,00", hms, c.day, c.month, c.year)),
  };
}

void setDemoSimPath(std::vector<simPoint> points) {
  std::lock_guard lock(demoSimMu);
  demoSimPath = std::move(points);
}

std::vector<simPoint> defaultSimPath(const Time& t) {
  std::vector<simPoint> out;
  for (int i = 0; i < 4; ++i)
    out.push_back({noonAt(t, 3 - i, demoNoons[i].tz), demoNoons[i].lat, demoNoons[i].lon});
  return out;
}

std::shared_ptr<nmeaSim> startNMEASim(const std::string& addr, std::shared_ptr<StopSig> stop) {
  auto sim = std::make_shared<nmeaSim>();
  {
    std::lock_guard lock(demoSimMu);
    sim->path = demoSimPath;
  }
  if (sim->path.size() < 2) sim->path = defaultSimPath(now());
  sim->sender = std::thread([s = sim.get(), addr, stop] {
    auto fd = dialUDP(addr);
    if (!fd) {
      logf("nmea sim: {}", fd.error().text());
      return;
    }
    do {
      for (const std::string& line : s->Sentences(now()))
        (void)::send(*fd, line.data(), line.size(), MSG_NOSIGNAL);  // a lost datagram is no error
    } while (!gpsWait(stop.get(), std::chrono::seconds(1)));
    ::close(*fd);
  });
  return sim;
}

}  // namespace brinmar
