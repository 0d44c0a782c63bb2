/*
 * Turns received NMEA 0183 lines into one running navigation fix, and writes such lines. A line is
 * checked and split by parseNMEA; its parts go to nmeaAcc::Apply, which picks fields by sentence
 * type and updates the fix. A field that is malformed or out of range leaves the value already
 * held. Order matters: an MWV wind needs a heading or course already in the fix, and the
 * receiver's clock needs a date from this or an earlier sentence. The accumulator takes no lock,
 * so its callers must not overlap.
 */
#include "nav/nmea.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <numbers>

namespace brinmar {
namespace {

std::string_view trim(std::string_view s) {
  const size_t b = s.find_first_not_of(" \t\r\n\v\f");
  if (b == std::string_view::npos) return {};
  const size_t e = s.find_last_not_of(" \t\r\n\v\f");
  return s.substr(b, e - b + 1);
}

// std::from_chars takes no leading plus and stops at the first character it can't use, hence the
// plus removed by hand and the test that `end` reached the end: "12x" gives none, not 12. It also
// reads "inf" and "nan", which isfinite turns away.
std::optional<double> number(std::string_view s) {
  s = trim(s);
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{} || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Leading zeros are fine ("08" is 8); a fraction such as "1.0" or a value too large for int gives
// none.
std::optional<int> integer(std::string_view s) {
  s = trim(s);
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  int v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::string upper(std::string_view s) {
  std::string out(trim(s));
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return out;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The range tests are false for a missing value, so callers may dereference after them. `in`
// includes the upper end and suits angles, where 360 is legal and fmod then makes it 0; `below`
// leaves it out.
bool in(std::optional<double> v, double lo, double hi) { return v && *v >= lo && *v <= hi; }
bool below(std::optional<double> v, double lo, double hi) { return v && *v >= lo && *v < hi; }

double rad(double d) { return d * std::numbers::pi / 180; }

}  // namespace

std::string_view nmeaErrText(NMEAErr e) {
  switch (e) {
    case NMEAErr::empty: return "empty";
    case NMEAErr::noStart: return "no $ start";
    case NMEAErr::noSum: return "no checksum";
    case NMEAErr::badSum: return "bad checksum";
    case NMEAErr::shortSentence: return "short sentence";
  }
  // Reached only by a value outside the enum.
  return "";
}

std::optional<double> NMEASentence::num(size_t i) const {
  if (i >= f.size()) return std::nullopt;
  return number(f[i]);
}

std::expected<NMEASentence, NMEAErr> parseNMEA(std::string_view line) {
  std::string_view s = trim(line);
  if (s.empty()) return std::unexpected(NMEAErr::empty);
  // Whichever start character comes first decides: noise before a `$` is skipped, while a line
  // whose first one is `!`, as AIS uses, is refused as noStart.
  const size_t start = s.find_first_of("$!");
  if (start == std::string_view::npos || s[start] == '!')
    return std::unexpected(NMEAErr::noStart);
  s.remove_prefix(start);
  const size_t star = s.rfind('*');
  if (star == std::string_view::npos) return std::unexpected(NMEAErr::noSum);
  // Only the first two characters after the star are read, so anything behind them is ignored;
  // fewer than two count as no checksum, not as a bad one.
  const std::string_view sum = trim(s.substr(star + 1));
  if (sum.size() < 2) return std::unexpected(NMEAErr::noSum);
  const int hi = hexDigit(sum[0]), lo = hexDigit(sum[1]);
  if (hi < 0 || lo < 0) return std::unexpected(NMEAErr::badSum);
  // The checksum covers what stands between `$` and `*`, without either of them.
  const std::string_view body = s.substr(1, star - 1);
  unsigned char x = 0;
  for (char c : body) x ^= static_cast<unsigned char>(c);
  if (x != hi * 16 + lo) return std::unexpected(NMEAErr::badSum);

  NMEASentence out;
  std::string_view addr;
  size_t pos = 0;
  // Runs once more than there are commas, so empty fields keep their place and a trailing comma
  // gives an empty last field. Apply relies on this, since it finds its fields by index.
  for (bool first = true;; first = false) {
    const size_t comma = body.find(',', pos);
    const std::string_view part = body.substr(pos, comma == std::string_view::npos ? body.npos
                                                                                   : comma - pos);
    if (first) {
      addr = part;
    } else {
      out.f.emplace_back(part);
    }
    if (comma == std::string_view::npos) break;
    pos = comma + 1;
  }
  // Two talker characters and a type of three are the least accepted. For a proprietary address
  // only the P is split off: "PGRME" gives "P" and "GRME".
  if (addr.size() < 5) return std::unexpected(NMEAErr::shortSentence);
  if (addr[0] == 'P') {
    out.talker = "P";
    out.type = std::string(addr.substr(1));
  } else {
    out.talker = std::string(addr.substr(0, 2));
    out.type = std::string(addr.substr(2));
  }
  return out;
}

// The last two digits before the point are whole minutes: 4807.038 gives floor(48.07038) = 48
// degrees and 7.038 minutes, so 48 + 7.038 / 60 = 48.1173. A minus sign is refused because the
// hemisphere letter alone carries the sign.
std::optional<double> nmeaLatLon(std::string_view value, std::string_view hemi, bool isLon) {
  auto v = number(value);
  if (trim(value).empty() || !v || *v < 0) return std::nullopt;
  const double deg = std::floor(*v / 100), min = *v - 100 * deg, out = deg + min / 60;
  // Exactly 90 or 180 degrees passes; anything beyond it does not.
  if (min >= 60 || out > (isLon ? 180 : 90)) return std::nullopt;
  const std::string h = upper(hemi);
  if (h == "N" || h == "E") return out;
  if (h == "S" || h == "W") return -out;
  return std::nullopt;
}

std::optional<Micros> nmeaTOD(std::string_view s) {
  s = trim(s);
  if (s.size() < 6) return std::nullopt;
  int h = 0, m = 0;
  if (!fixedDigits(s, 0, 2, h) || !fixedDigits(s, 2, 2, m) || h > 23 || m > 59)
    return std::nullopt;
  auto sec = number(s.substr(4));
  // Seconds up to 60.999 pass, which leaves room for a leap second. The sign is tested by its
  // character because number() drops a plus and reads "-0" as a zero that isn't below 0.
  if (!sec || *sec < 0 || *sec >= 61 || s[4] == '-' || s[4] == '+') return std::nullopt;
  return std::chrono::hours(h) + std::chrono::minutes(m) + Micros(std::llround(*sec * 1e6));
}

// Settles the day around midnight. With no date known, 23:59:59 received at 00:00:05 first lands
// almost 24 h ahead and is moved back one day. With yesterday's date still held, 00:00:01 lands
// almost 24 h behind and is moved forward.
Time nmeaAcc::stamp(Micros tod, const Time& recv) const {
  const Time base = date.isZero() ? recv.toUTC().startOfDay() : date;
  Time t = base.toUTC().add(tod);
  const auto half = std::chrono::hours(12), day = std::chrono::hours(24);
  if (t.sub(recv) > half) {
    t = t.add(-day);
  } else if (recv.sub(t) > half) {
    t = t.add(day);
  }
  return t;
}

bool nmeaAcc::Apply(const std::string& talker, const std::string& type,
                    const std::vector<std::string>& fields, const Time& recv) {
  // Counted before any test, so refused and unknown types show up in the counts as well.
  ++counts[type];
  if (talker == "P" || type.size() != 3) return false;
  // A field past the end reads as empty, so short sentences need no length checks below.
  auto field = [&fields](size_t i) -> std::string_view {
    return i < fields.size() ? std::string_view(fields[i]) : std::string_view();
  };
  auto num = [&field](size_t i) { return number(field(i)); };
  auto flag = [&](size_t i) { return upper(field(i)); };
  auto exact = [&](size_t i, std::string_view want) { return trim(field(i)) == want; };
  // Reads both coordinates before it writes anything, so a half-good sentence can't mix a new
  // latitude with an old longitude. The hemisphere letter is the field after each value. Without a
  // readable time the receipt time stands in for posTime.
  auto position = [&](size_t latI, size_t lonI, size_t todI, std::optional<int> quality) {
    auto la = nmeaLatLon(field(latI), field(latI + 1), false);
    auto lo = nmeaLatLon(field(lonI), field(lonI + 1), true);
    if (!la || !lo) return false;
    fix.havePos = true;
    fix.lat = *la;
    fix.lon = *lo;
    auto tod = nmeaTOD(field(todI));
    fix.posTime = tod ? stamp(*tod, recv) : recv.toUTC();
    fix.posAt = recv;
    fix.talker = talker;
    if (quality) {
      fix.quality = *quality;
    } else if (fix.quality == 0) {
      fix.quality = 1;
    }
    return true;
  };
  // Uses the date as it stands, without the shift that stamp makes, and does nothing until a date
  // is known.
  auto clock = [&](size_t todI) {
    if (auto tod = nmeaTOD(field(todI)); tod && !date.isZero()) {
      fix.gpsTime = date.add(*tod);
      fix.gpsTimeAt = recv;
    }
  };

  if (type == "RMC") {
    // Date and clock are taken before the status is tested, so a void RMC (status V) still sets
    // them. "100326" is 10 March 2026; the two-digit year counts from 2000.
    const std::string_view d = trim(field(8));
    int dd = 0, mm = 0, yy = 0;
    if (d.size() == 6 && fixedDigits(d, 0, 2, dd) && fixedDigits(d, 2, 2, mm) &&
        fixedDigits(d, 4, 2, yy) && dd >= 1 && dd <= 31 && mm >= 1 && mm <= 12)
      date = Time::fromCivil(2000 + yy, mm, dd);
    clock(0);
    // position comes last in this chain because it writes to the fix; the status and mode must
    // have passed by then.
    if (!exact(1, "A") || flag(11) == "N" || !position(2, 4, 0, std::nullopt)) return false;
    if (auto v = num(6); below(v, 0, 80)) fix.sog = *v;
    if (auto v = num(7); in(v, 0, 360)) fix.cog = std::fmod(*v, 360);
    return true;
  }
  if (type == "GGA") {
    auto q = integer(field(5));
    // Quality 0 means the receiver has no fix, so its coordinates are not looked at.
    if (!q || *q == 0 || !position(1, 3, 0, q)) return false;
    if (auto n = integer(field(6))) fix.sats = *n;
    if (auto v = num(7)) fix.hdop = *v;
    return true;
  }
  if (type == "GLL") return exact(5, "A") && position(0, 2, 4, std::nullopt);
  if (type == "VTG") {
    if (flag(8) == "N") return false;
    if (auto v = num(0); in(v, 0, 360)) fix.cog = std::fmod(*v, 360);
    // Knots are preferred; km/h is the fallback, and 1.852 km/h is one knot. False is returned
    // even after an update, since only a position counts as true.
    if (auto v = num(4); below(v, 0, 80)) {
      fix.sog = *v;
    } else if (auto k = num(6); k && *k >= 0) {
      fix.sog = *k / 1.852;
    }
    return false;
  }
  if (type == "HDT") {
    if (auto v = num(0); in(v, 0, 360) && exact(1, "T")) fix.heading = std::fmod(*v, 360);
    return false;
  }
  if (type == "THS") {
    if (auto v = num(0); in(v, 0, 360) && !exact(1, "V")) fix.heading = std::fmod(*v, 360);
    return false;
  }
  if (type == "VHW") {
    if (auto v = num(0); in(v, 0, 360) && !fix.heading) fix.heading = std::fmod(*v, 360);
    if (auto v = num(4); below(v, 0, 60)) fix.stw = *v;
    return false;
  }
  if (type == "DBT") {
    if (auto v = num(2); below(v, 0, 12000)) fix.depth = *v;
    return false;
  }
  if (type == "DPT") {
    if (auto v = num(0); below(v, 0, 12000)) {
      double d = *v;
      // A positive offset is the distance from transducer to waterline and is added: 12.5 and 1.8
      // give 14.3 m. A negative one refers to the keel and is left out, so depth stays measured
      // from the transducer.
      if (auto off = num(1); off && *off > 0) d += *off;
      fix.depth = std::max(0.0, d);
    }
    return false;
  }
  if (type == "MWV") {
    auto angle = num(0), speed = num(2);
    if (!exact(4, "A") || !in(angle, 0, 360) || !speed || *speed < 0) return false;
    // Brings km/h (K), m/s (M) and statute miles per hour (S) to knots, so 10 m/s becomes 19.44;
    // any other letter leaves the number as knots.
    double kn = *speed;
    const std::string unit = flag(3);
    if (unit == "K") {
      kn /= 1.852;
    } else if (unit == "M") {
      kn *= 1.9438444924406046;
    } else if (unit == "S") {
      kn *= 0.8689762419006479;
    }
    if (exact(1, "T")) {
      // A true angle is still measured from the bow, so it needs a heading to become a compass
      // direction: heading 350 and angle 20 give 10. Course over ground is not used in its place
      // here.
      if (!fix.heading) return false;
      fix.windDir = std::fmod(*fix.heading + *angle, 360);
      fix.windKn = kn;
      fix.windAt = recv;
      return false;
    }
    const std::optional<double> bow = fix.heading ? fix.heading : fix.cog;
    if (!bow) return false;
    // Speed through the water is paired with the bow's direction, speed over ground with the
    // course over ground when there is one. With neither speed the boat counts as still, and the
    // apparent wind comes out as the true one.
    double boat = 0, course = *bow;
    if (fix.stw) {
      boat = *fix.stw;
    } else if (fix.sog) {
      boat = *fix.sog;
      if (fix.cog) course = *fix.cog;
    }
    auto [dir, spd] = trueWind(*angle, kn, *bow, boat, course);
    fix.windDir = dir;
    fix.windKn = spd;
    fix.windAt = recv;
    return false;
  }
  if (type == "MWD") {
    auto dir = num(0);
    if (!in(dir, 0, 360)) return false;
    std::optional<double> kn;
    if (auto v = num(4); v && *v >= 0) {
      kn = *v;
    } else if (auto ms = num(6); ms && *ms >= 0) {
      // Metres per second to knots: 3600 seconds in an hour, 1852 metres in a nautical mile.
      kn = *ms * 3600 / 1852;
    }
    if (!kn) return false;
    fix.windDir = std::fmod(*dir, 360);
    fix.windKn = *kn;
    fix.windAt = recv;
    return false;
  }
  if (type == "ZDA") {
    auto d = integer(field(1)), m = integer(field(2)), y = integer(field(3));
    if (!d || !m || !y || *d < 1 || *d > 31 || *m < 1 || *m > 12 || *y < 1990) return false;
    date = Time::fromCivil(*y, *m, *d);
    clock(0);
    return false;
  }
  return false;
}

std::string nmeaLine(std::string_view body) {
  unsigned char x = 0;
  for (char c : body) x ^= static_cast<unsigned char>(c);
  return fmt::format("${}*{:02X}\r\n", body, x);
}

std::pair<double, double> trueWind(double appAngle, double appSpeed, double bow, double boatSpeed,
                                   double boatCourse) {
  // Both winds are vectors pointing where the wind comes from, so the boat's own motion is
  // subtracted from the apparent one. Bow 0, apparent 10 kn from 90 and boat 10 kn on course 0
  // give x = 10, y = -10: 14.1 kn from 135.
  const double A = rad(appAngle + bow), C = rad(boatCourse);
  const double x = appSpeed * std::sin(A) - boatSpeed * std::sin(C);
  const double y = appSpeed * std::cos(A) - boatSpeed * std::cos(C);
  const double speed = std::hypot(x, y);
  // Near calm the direction is only rounding noise, so it is given as 0.
  if (speed < 0.05) return {0, speed};
  return {std::fmod(std::atan2(x, y) * 180 / std::numbers::pi + 360, 360), speed};
}

std::string_view dir16(double degrees) {
  static constexpr std::string_view names[16] = {"N",  "NNE", "NE", "ENE", "E",  "ESE",
                                                 "SE", "SSE", "S",  "SSW", "SW", "WSW",
                                                 "W",  "WNW", "NW", "NNW"};
  // Each name covers 22.5 degrees centred on its point, hence the added half: 11.25 is the first
  // NNE. From 348.75 the index reaches 16, which % 16 brings back to N.
  double d = std::fmod(degrees, 360);
  if (d < 0) d += 360;
  return names[int(std::floor(d / 22.5 + 0.5)) % 16];
}

void to_json(Json& j, const NavFix& f) {
  j = jobject(20);
  j["havePos"] = f.havePos;
  j["lat"] = f.lat;
  j["lon"] = f.lon;
  j["posTime"] = f.posTime;
  j["posAt"] = f.posAt;
  j["quality"] = f.quality;
  putIf(j, "sats", f.sats, f.sats != 0);
  putIf(j, "hdop", f.hdop, f.hdop != 0);
  // Writes a reading whenever there is one, so a speed of 0 appears in the JSON and an unknown
  // speed has no key. Satellites and hdop have no such state: their 0 means unknown and is left
  // out.
  auto opt = [&j](const char* k, const std::optional<double>& v) {
    if (v) j[k] = *v;
  };
  opt("sog", f.sog);
  opt("cog", f.cog);
  opt("heading", f.heading);
  opt("stw", f.stw);
  opt("depth", f.depth);
  opt("windDir", f.windDir);
  opt("windKn", f.windKn);
  j["windAt"] = f.windAt;
  j["gpsTime"] = f.gpsTime;
  j["gpsTimeAt"] = f.gpsTimeAt;
  putIf(j, "talker", f.talker, !f.talker.empty());
}

void from_json(const Json& j, NavFix& f) {
  jread(j, "havePos", f.havePos);
  jread(j, "lat", f.lat);
  jread(j, "lon", f.lon);
  jread(j, "posTime", f.posTime);
  jread(j, "posAt", f.posAt);
  jread(j, "quality", f.quality);
  jread(j, "sats", f.sats);
  jread(j, "hdop", f.hdop);
  jread(j, "sog", f.sog);
  jread(j, "cog", f.cog);
  jread(j, "heading", f.heading);
  jread(j, "stw", f.stw);
  jread(j, "depth", f.depth);
  jread(j, "windDir", f.windDir);
  jread(j, "windKn", f.windKn);
  jread(j, "windAt", f.windAt);
  jread(j, "gpsTime", f.gpsTime);
  jread(j, "gpsTimeAt", f.gpsTimeAt);
  jread(j, "talker", f.talker);
}

}  // namespace brinmar
