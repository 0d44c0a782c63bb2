#include "core/demo.h"

#include <fmt/format.h>

#include <cmath>
#include <utility>

#include "core/clock.h"
#include "platform/jpeg.h"
#include "platform/log.h"
#include "platform/text.h"

namespace brinmar {

const DemoNoon demoNoons[4] = {
    {-3.2066667, 76.81, 300, 862.4, 92.1, 3960, 186, "SW", 5, 4},
    {-0.9766667, 81.0966667, 300, 832.1, 91.6, 3935, 180.5, "SW", 4, 3},
    {1.2, 85.1333333, 360, 803.4, 91.0, 3912, 175, "SSW", 5, 4},
    {3.4083333, 89.335, 360, 774.6, 90.4, 3890, 169.5, "SW", 5, 4},
};

std::string demo::vesselFull() { return "MV " + toUpper(kVessel); }

std::string demo::signature() {
  return fmt::format("Capt. {}\nMaster, {}\nIMO {} / Call sign {}\n{}", kMaster, vesselFull(), kIMO,
                     kCallSign, kCompany);
}

namespace {

constexpr std::string_view kDomain = "halvard-sm.example";
constexpr std::string_view kChrDomain = "corvina-chr.example";

}  // namespace

Profile demoProfile() {
  Profile p = defaultProfile();
  p.vessel = std::string(demo::kVessel);
  p.prefix = "MV";
  p.imo = std::string(demo::kIMO);
  p.callSign = std::string(demo::kCallSign);
  p.flag = "Marshall Islands";
  p.company = std::string(demo::kCompany);
  p.master = std::string(demo::kMaster);
  p.signature = demo::signature();
  p.tz = demo::kZone;
  p.groups = {
      {.id = "g-company",
       .kind = "company",
       .emails = {std::string(demo::kOpsAddr), fmt::format("hseq@{}", kDomain)}},
      {.id = "g-tech",
       .kind = "technical",
       .emails = {fmt::format("tech@{}", kDomain), fmt::format("j.morrow@{}", kDomain)}},
      {.id = "g-chr",
       .kind = "charterer",
       .name = "Corvina Chartering",
       .emails = {fmt::format("chartering@{}", kChrDomain)}},
      {.id = "g-agt-sin",
       .kind = "agent",
       .name = "Straits Meridian Agencies",
       .port = "Singapore",
       .emails = {std::string(demo::kAgentSinAddr)}},
      {.id = "g-agt-rbay",
       .kind = "agent",
       .name = "uMhlathuze Port Services",
       .port = "Richards Bay",
       .emails = {"rbay@umhlathuze-ps.example"}},
      {.id = "g-crew",
       .kind = "other",
       .name = "Crewing — Baltic Crew Link",
       .emails = {std::string(demo::kCrewAddr)}},
  };
  p.subjects.clear();
  p.link = "fbb";
  p.linkKbps = 400;
  p.limitKB = 2048;
  p.tariffPerMB = 4.5;
  p.currency = "USD";
  p.scanDays = 14;
  p.readBodies = true;
  p.prioritySenders = std::vector<std::string>{std::string(kDomain), std::string(kChrDomain)};
  p.outlookMode = "auto";
  p.account = std::string(demo::kShipAddr);
  p.noonRemind = true;
  p.noonRemindAt = "11:30";
  p.deadlineRemindH = 2;
  p.briefOn = true;
  p.briefAt = "07:30";
  p.certWarnDays = {90, 60, 30};
  p.setupDone = true;
  return p;
}

std::string ymd(const Time& t, int zoneMin) { return formatDate(t.in(tzLoc(zoneMin).offsetMin)); }

std::string hm(const Time& t, int zoneMin) {
  const Civil c = t.in(tzLoc(zoneMin).offsetMin).civil();
  return fmt::format("{:02d}:{:02d}", c.hour, c.minute);
}

Time noonAt(const Time& t, int daysAgo, int zoneMin) {
  const Civil c = t.in(demo::kZone).civil();
  return Time::fromCivil(c.year, c.month, c.day - daysAgo, 12, 0, 0, 0, zoneMin);
}

std::map<std::string, std::string> posFields(double lat, double lon) {
  std::map<std::string, std::string> f;
  auto put = [&f](std::string_view axis, double v, const char* neg, const char* pos) {
    if (!std::isfinite(v)) v = 0;  // no position is written as 0° 0.0'
    const double a = std::fabs(v);
    int deg = int(std::floor(a));
    double min = std::round((a - deg) * 600) / 10;
    if (min >= 60) {  // 59.96' is written as the next whole degree
      deg++;
      min = 0;
    }
    f[fmt::format("{}D", axis)] = std::to_string(deg);
    f[fmt::format("{}M", axis)] = fmt::format("{:.1f}", min);
    f[fmt::format("{}H", axis)] = v < 0 ? neg : pos;
  };
  put("lat", lat, "S", "N");
  put("lon", lon, "W", "E");
  return f;
}

Time demoDeparture(const Time& now) {
  const Civil c = now.add(-std::chrono::hours(24 * 14)).in(120).civil();
  return Time::fromCivil(c.year, c.month, c.day, 18, 0, 0, 0, 120);
}
Time demoPortETA(const Time& now) {
  const Time t = now.add(std::chrono::hours(70));
  const auto half = std::chrono::duration_cast<Micros>(std::chrono::minutes(30));
  const auto since = t.utc.time_since_epoch();
  return {SysMicros(since - (since % half + half) % half), t.offsetMin};
}

std::string scanJPEG(int w, int h, uint32_t seed) {
  std::string px(size_t(w) * size_t(h) * 3, '\0');
  uint32_t s = 1 + seed * 2654435761u;
  size_t i = 0;
  for (int y = 0; y < h; y++) {
    const bool band = y > 90 && y < h - 90 && y % 38 < 3;
    for (int x = 0; x < w; x++) {
      s = s * 1664525u + 1013904223u;
      unsigned v = 235 + (s >> 28);
      if (band && x > 60 && x < w - 60) v = 60 + (s >> 27);
      px[i++] = char(v);
      px[i++] = char(v);
      px[i++] = char(v - v / 40);
    }
  }
  auto jpeg = encodeJPEG(px, w, h, 88);
  if (!jpeg) {
    logf("demo: scan image: {}", jpeg.error().detail);
    return {};
  }
  return std::move(*jpeg);
}

}  // namespace brinmar
