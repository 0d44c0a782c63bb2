#include "nav/mailpos.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "bridge/mail_state.h"
#include "core/clock.h"
#include "core/numbers.h"
#include "core/state.h"
#include "core/words.h"
#include "nav/nav.h"
#include "platform/text.h"

namespace brinmar {

std::mutex mailPosMu;

namespace {

using std::chrono::hours;
using std::chrono::minutes;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Coordinate forms, tried in this order.
const RuleRegex mpLatDMS(
    "mpLatDMS",
    R"((?:^|[^\d.,])(\d{1,2})\s*(?:°\s*|-\s*|\s+)(\d{1,2}(?:[.,]\d{1,3})?)\s*(?:'\s*)?(?:(\d{1,2}(?:[.,]\d{1,2})?)\s*"\s*)?([NS])\b)",
    kRE2);
const RuleRegex mpLonDMS(
    "mpLonDMS",
    R"((?:^|[^\d.,])(\d{1,3})\s*(?:°\s*|-\s*|\s+)(\d{1,2}(?:[.,]\d{1,3})?)\s*(?:'\s*)?(?:(\d{1,2}(?:[.,]\d{1,2})?)\s*"\s*)?([EW])\b)",
    kRE2);
const RuleRegex mpLatPre(
    "mpLatPre", R"(\b([NS])\s*(\d{1,2})\s*(?:°\s*|-\s*|\s+)(\d{1,2}(?:[.,]\d{1,3})?)\s*'?)", kRE2);
const RuleRegex mpLonPre(
    "mpLonPre", R"(\b([EW])\s*(\d{1,3})\s*(?:°\s*|-\s*|\s+)(\d{1,2}(?:[.,]\d{1,3})?)\s*'?)", kRE2);
const RuleRegex mpLatDec("mpLatDec", R"((?:^|[^\d.,\-°'])(\d{1,2}[.,]\d{2,6})\s*°?\s*([NS])\b)",
                         kRE2);
const RuleRegex mpLonDec("mpLonDec", R"((?:^|[^\d.,\-°'])(\d{1,3}[.,]\d{2,6})\s*°?\s*([EW])\b)",
                         kRE2);
const RuleRegex mpLatCmp("mpLatCmp", R"((?:^|[^\d.,])(\d{2})(\d{2}(?:[.,]\d{1,2})?)\s*([NS])\b)",
                         kRE2);
const RuleRegex mpLonCmp("mpLonCmp", R"((?:^|[^\d.,])(\d{3})(\d{2}(?:[.,]\d{1,2})?)\s*([EW])\b)",
                         kRE2);
const RuleRegex mpLatLbl("mpLatLbl", R"(\bLAT(?:ITUDE)?\.?\s*[:=]?\s*([+\-]?\d{1,2}[.,]\d{2,6})\b)",
                         kRE2);
const RuleRegex mpLonLbl("mpLonLbl",
                         R"(\bLON(?:G|GITUDE)?\.?\s*[:=]?\s*([+\-]?\d{1,3}[.,]\d{2,6})\b)", kRE2);
const RuleRegex mpGapRe("mpGapRe",
                        R"(^[\s,;/&]*(?:AND\s*)?(?:(?:LONG?|LNG|LONGITUDE)\.?\s*[:=]?\s*)?$)",
                        kRE2);
const RuleRegex mpPairRe(
    "mpPairRe", R"((?:^|[^\d.,])([+\-]?\d{1,2}\.\d{3,6})\s*[,;/ ]\s*([+\-]?\d{1,3}\.\d{3,6})\b)",
    kRE2);
const RuleRegex mpCardRe("mpCardRe", R"(\b(NORTH|SOUTH|EAST|WEST)\b)", kRE2);

// What marks a line, a mail and a ship.
const RuleRegex mpKeyRe(
    "mpKeyRe",
    R"(\b(POSITION|POSN|PSN|POS|LAT\s*/\s*LONG?|LATITUDE|LAT)\b|ПОЗИЦИЯ|МЕСТО|КООРДИНАТЫ|ШИРОТА)",
    kRE2);
const RuleRegex mpOwnRe(
    "mpOwnRe",
    R"(\b(YOUR|YR|VESSEL'?S?|VSL'?S?|SHIP'?S|OWN|PRESENT|CURRENT|NOON|REPORTED|LATEST|ACTUAL|DR)\b)",
    kRE2);
const RuleRegex mpNoonRe("mpNoonRe", R"(\bNOON\b|ПОЛДЕН|ПОЛДЕНЬ)", kRE2);
const RuleRegex mpElseRe(
    "mpElseRe",
    R"(\b(PILOTS?|PILOTAGE|PBG|BOARDING|BERTHS?|TERMINAL|JETTY|WHARF|QUAY|BUOY|SBM|SPM|WAYPOINTS?|WPT|WP\d*|DESTINATION|RENDEZVOUS|CENT(?:RE|ER)|STORM|TYPHOON|CYCLONE|HURRICANE|TROPICAL|DEPRESSION|PIRA\w*|INCIDENT|SUSPICIOUS|ATTACK\w*|SIGHTED|FAIRWAY|LIGHTHOUSE|LIGHT|LIMITS?|DROP|ROUTE|ROUTING|VIA|AVOID|AREA|ZONE|BOX|ANCHORAGE|DESIGNATED|ASSIGNED|ALLOCATED|PROCEED|INSTRUCTED|RECOMMENDED|PROPOSED|PLANNED|INTENDED|EXPECTED|ESTIMATED|FORECAST|PREDICTED|TOMORROW|TUG|BARGE|TARGET|SISTER|OTHER|ICEBERG|ICE|WRECK|DERELICT|MAYDAY|DISTRESS|SAR|CASUALTY)\b)",
    kRE2);
const RuleRegex mpPlaceRe(
    "mpPlaceRe",
    R"(\b(PORT|HARBOU?R|ANCHOR\w*|LOAD\w*|DISCHARG\w*|CHANNEL|STRAIT|CANAL|ISLAND|CAPE|POINT)\b)",
    kRE2);
const RuleRegex mpShipRe(
    "mpShipRe",
    R"(\b(?:MV|M/V|MT|M/T|MS|M/S|SS|LPG/C|LNG/C)\.?\s+([A-Z0-9][A-Z0-9\-]*(?:\s+[A-Z0-9][A-Z0-9\-]*){0,3}))",
    kRE2);
const RuleRegex mpRepSubj(
    "mpRepSubj",
    R"(\b(REPORT|RPT|NOON|ARRIVAL|ARRIVED|DEPARTURE|DEPARTED|SAILING|SAILED|POSITION|POSN|PSN|EOSP|COSP|SOSP|FAOP|ANCHOR\w*|DRIFT\w*|DAILY|NOR|BERTHED)\b|ОТЧ[ЕЁ]Т|ПОЛДЕН|ПОЗИЦИ)",
    kRE2);
const RuleRegex mpRepHead(
    "mpRepHead",
    R"(\b(REPORT|RPT|NOON|ARRIVAL|DEPARTURE|SAILING|EOSP|COSP|SOSP|FAOP|ANCHORED|DRIFTING|DAILY)\b|ОТЧ[ЕЁ]Т|ПОЛДЕН)",
    kRE2);
const RuleRegex mpQuoteRe(
    "mpQuoteRe",
    R"((?i)^\s*(-{2,}\s*(original message|исходное сообщение|forwarded message|пересылаемое сообщение)|from:\s.*@|от:\s.*@|on .{4,80} wrote:\s*$|.{0,80}написал\(а\):\s*$|_{8,}\s*$))",
    kRE2);
const RuleRegex mpCSRe(
    "mpCSRe",
    R"(\b(?:COURSE|CSE|COG|CRS)\s*/\s*(?:SPEED|SPD|SOG)\b[^0-9\n]{0,16}(\d{1,3}(?:\.\d)?)\s*/\s*(\d{1,2}(?:[.,]\d{1,2})?))",
    kRE2);
const RuleRegex mpCrsRe("mpCrsRe",
                        R"(\b(?:COURSE|CSE|COG|CRS|HDG)\b[^0-9\n]{0,16}(\d{1,3}(?:\.\d)?))", kRE2);
const RuleRegex mpSpdRe(
    "mpSpdRe", R"(\b(?:SPEED|SPD|SOG)\b[^0-9\n]{0,16}(\d{1,2}(?:[.,]\d{1,2})?)(?:[^\d.,]|$))",
    kRE2);

// The time of the position.
const RuleRegex mpTimeRe(
    "mpTimeRe",
    R"(\b([01]?\d|2[0-3])[:.H]?([0-5]\d)\s*(?:HRS?\.?|H\.?)?\s*(UTC|GMT|Z|LT|SMT|LOCAL|SHIPS?'? TIME)\b)",
    kRE2);
const RuleRegex mpISORe("mpISORe",
                        R"(\b(20\d{2})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2})(?::\d{2})?\s*(Z|UTC)?)",
                        kRE2);
const RuleRegex mpTZRe("mpTZRe", R"(\b(?:UTC|GMT)\s*([+\-])\s*(\d{1,2})(?::?([0-5]\d))?\b)", kRE2);
const RuleRegex mpYMDRe("mpYMDRe", R"(\b(20\d{2})-(\d{2})-(\d{2})\b)", kRE2);
const RuleRegex mpDMonRe(
    "mpDMonRe",
    R"(\b(\d{1,2})(?:ST|ND|RD|TH)?[\s\-./]*(JAN|FEB|MAR|APR|MAY|JUN|JUL|AUG|SEP|OCT|NOV|DEC)[A-Z]*\.?(?:[\s\-./,]*(20\d{2}))?\b)",
    kRE2);
const RuleRegex mpMonDRe(
    "mpMonDRe",
    R"(\b(JAN|FEB|MAR|APR|MAY|JUN|JUL|AUG|SEP|OCT|NOV|DEC)[A-Z]*\.?\s+(\d{1,2})(?:ST|ND|RD|TH)?\b(?:,?\s*(20\d{2}))?)",
    kRE2);
const RuleRegex mpDMYRe("mpDMYRe", R"(\b(\d{1,2})[./](\d{1,2})[./](20\d{2}|\d{2})\b)", kRE2);

constexpr std::string_view kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                        "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

int monthOf(std::string_view s) {
  for (int i = 0; i < 12; ++i)
    if (kMonths[i] == s) return i + 1;
  return 0;
}

int num(std::string_view s) {
  int v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

int daysIn(int y, int m) {
  static constexpr int d[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : d[m - 1];
}

bool validDate(int y, int m, int d) { return m >= 1 && m <= 12 && d >= 1 && d <= daysIn(y, m); }

// One form: its latitude and longitude patterns, its reader, and whether the gap before the
// longitude ends at the whole match (forms with the hemisphere or label first) or at group 1.
struct mpForm {
  const Regex& lat;
  const Regex& lon;
  double (*read)(const Match& m, bool isLon);
  bool gapAtMatch;
};

double readDMS(const Match& m, bool isLon) {
  return dmsVal(m[1], m[2], m[3], m[4], isLon ? 180 : 90);
}
double readPre(const Match& m, bool isLon) {
  return dmsVal(m[2], m[3], "", m[1], isLon ? 180 : 90);
}
double readDec(const Match& m, bool) {
  const double v = pnum(m[1]);
  return m[2] == "S" || m[2] == "W" ? -v : v;
}
double readCmp(const Match& m, bool isLon) {
  return dmsVal(m[1], m[2], "", m[3], isLon ? 180 : 90);
}
double readLbl(const Match& m, bool) { return pnum(m[1]); }

const mpForm kForms[] = {{mpLatDMS, mpLonDMS, readDMS, false},
                         {mpLatPre, mpLonPre, readPre, true},
                         {mpLatDec, mpLonDec, readDec, false},
                         {mpLatCmp, mpLonCmp, readCmp, false},
                         {mpLatLbl, mpLonLbl, readLbl, true}};

// A table of replacements applied in one pass, left to right.
struct rep {
  std::string_view from, to;
};
constexpr rep kReplacer[] = {
    {"\u00BA", "\u00B0"}, {"\u02DA", "\u00B0"}, {"\u2032", "'"}, {"\u2019", "'"},
    {"\u2018", "'"},      {"`", "'"},           {"\u00B4", "'"}, {"\u2033", "\""},
    {"\u201D", "\""},     {"\u201C", "\""},     {"''", "\""},    {"\u2212", "-"},
    {"\u2013", "-"},      {"\u2014", "-"},      {"\u00A0", " "}, {"\t", " "},
};

std::string lowerAddr(std::string_view s) { return asciiLower(trimSpace(s)); }

std::string domainOf(std::string_view addr) {
  const std::string a = lowerAddr(addr);
  const size_t at = a.rfind('@');
  return at == std::string::npos ? "" : a.substr(at + 1);
}

// Whether a mail that is not the ship's own comes from one of its contacts: an address or
// domain of a profile group, or the own account's domain.
bool fromContact(const MailItem& m, const Profile& p) {
  const std::string addr = lowerAddr(m.senderAddr), dom = domainOf(addr);
  if (addr.empty()) return false;
  const auto fits = [&](std::string_view e) {
    const std::string x = lowerAddr(e);
    return !x.empty() && (x == addr || (!dom.empty() && domainOf(x) == dom));
  };
  if (fits(p.account)) return true;
  for (const Group& g : p.groups)
    for (const std::string& e : g.emails)
      if (fits(e)) return true;
  return false;
}

// Every metacharacter of a literal escaped for the shared Regex.
std::string reQuote(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (std::string_view("\\^$.|?*+()[]{}-/#&~ ").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

bool wordIn(std::string_view text, std::string_view words) {
  return !words.empty() && text.find(words) != std::string_view::npos;
}

Time atMinute(const Time& t) { return Time{std::chrono::floor<minutes>(t.utc), 0}; }

}  // namespace

std::string mpNorm(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  bool ascii = true;
  for (size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    // Every entry of the table begins with a non-ASCII byte, a quote mark, a grave or a tab.
    if (b < 0x80 && b != '\'' && b != '`' && b != '\t') {
      r += s[i++];
      continue;
    }
    ascii = ascii && b < 0x80;
    bool done = false;
    for (const rep& x : kReplacer)
      if (s.substr(i).starts_with(x.from)) {
        r += x.to;
        i += x.from.size();
        done = true;
        break;
      }
    if (!done) r += s[i++];
  }
  std::string u;
  if (ascii) {
    u = std::move(r);
    for (char& c : u)
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  } else {
    u = toUpper(r);
  }
  std::string out;
  size_t last = 0;
  for (const Match& m : mpCardRe.findAll(u)) {
    out.append(u, last, m.pos() - last);
    out += u[m.pos()];
    last = m.end();
  }
  if (last == 0) return u;
  out.append(u, last);
  return out;
}

double pnum(std::string_view s) {
  std::string t(s);
  std::replace(t.begin(), t.end(), ',', '.');
  std::string_view v(t);
  if (v.starts_with('+')) v.remove_prefix(1);
  double d = 0;
  const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), d);
  if (v.empty() || ec != std::errc{} || end != v.data() + v.size()) return kNaN;
  return d;
}

double dmsVal(std::string_view deg, std::string_view min, std::string_view sec,
              std::string_view hemi, double max) {
  const double d = pnum(deg), m = pnum(min);
  if (std::isnan(d) || std::isnan(m) || m >= 60) return kNaN;
  double v = d + m / 60;
  if (!sec.empty()) {
    const double s = pnum(sec);
    if (std::isnan(s) || s >= 60) return kNaN;
    v += s / 3600;
  }
  if (v > max) return kNaN;
  return hemi == "S" || hemi == "W" ? -v : v;
}

std::optional<LatLon> findLatLon(std::string_view s, bool plain) {
  if (s.find_first_of("0123456789") == std::string_view::npos)
    return std::nullopt;  // every form has digits
  for (const mpForm& f : kForms) {
    for (const Match& lm : f.lat.findAll(s)) {
      const double lat = f.read(lm, false);
      if (std::isnan(lat) || std::fabs(lat) > 90) continue;
      const std::string_view rest = s.substr(lm.end());
      const auto om = f.lon.find(rest);
      if (!om) continue;
      const size_t gapEnd = f.gapAtMatch ? om->pos() : om->groups[1].pos;
      if (!mpGapRe.search(rest.substr(0, gapEnd))) continue;
      const double lon = f.read(*om, true);
      if (std::isnan(lon) || std::fabs(lon) > 180) continue;
      return LatLon{lat, lon};
    }
  }
  if (!plain) return std::nullopt;
  const auto m = mpPairRe.find(s);
  if (!m) return std::nullopt;
  const double lat = pnum((*m)[1]), lon = pnum((*m)[2]);
  if (std::isnan(lat) || std::isnan(lon) || std::fabs(lat) > 90 || std::fabs(lon) > 180)
    return std::nullopt;
  return LatLon{lat, lon};
}

CogSog findCogSog(std::string_view text) {
  double crs = kNaN, spd = kNaN;
  if (const auto m = mpCSRe.find(text)) {
    crs = pnum((*m)[1]);
    spd = pnum((*m)[2]);
  } else {
    if (const auto c = mpCrsRe.find(text)) crs = pnum((*c)[1]);
    if (const auto v = mpSpdRe.find(text)) spd = pnum((*v)[1]);
  }
  CogSog out;
  if (!std::isnan(crs) && crs <= 360) out.cog = std::fmod(crs, 360);
  if (!std::isnan(spd) && spd <= 40) out.sog = spd;
  return out;
}

std::string vesselWords(const std::string& name) {
  std::string u = toUpper(trimSpace(name));
  for (std::string_view p : {"MV ", "M/V ", "MT ", "M/T ", "MS ", "M/S ", "SS "})
    if (u.starts_with(p)) {
      u.erase(0, p.size());
      break;
    }
  std::string out, w;
  for (char c : u + " ") {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      if (!w.empty()) out += (out.empty() ? "" : " ") + w;
      w.clear();
    } else {
      w += c;
    }
  }
  return out;
}

bool mentionsVessel(std::string_view text, const Profile& p) {
  const std::string_view imo = trimSpace(p.imo);
  if (imo.size() == 7)
    if (const auto re = Regex::compile("\\b" + reQuote(imo) + "\\b", kRE2); re && re->search(text))
      return true;
  const std::string words = vesselWords(p.vessel);
  if (words.size() < 3) return false;
  std::string pat = "\\b";
  for (size_t i = 0, j; i <= words.size(); i = j + 1) {
    j = words.find(' ', i);
    if (j == std::string::npos) j = words.size();
    if (i > 0) pat += "[\\s\\-_]+";
    pat += reQuote(std::string_view(words).substr(i, j - i));
  }
  pat += "\\b";
  const auto re = Regex::compile(pat, kRE2);
  return re && re->search(text);
}

bool otherShip(std::string_view text, std::string_view own) {
  for (const Match& m : mpShipRe.findAll(text)) {
    std::string named;
    bool space = false;
    for (char c : m[1]) {
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
        space = true;
        continue;
      }
      if (space && !named.empty()) named += ' ';
      space = false;
      named += c;
    }
    if (own.empty() || !std::string_view(named).starts_with(own)) return true;
  }
  return false;
}

std::vector<std::string> mailBodyLines(std::string_view body) {
  std::string b(body);
  std::erase(b, '\r');
  std::vector<std::string> out;
  for (size_t i = 0; i <= b.size();) {
    size_t j = b.find('\n', i);
    if (j == std::string::npos) j = b.size();
    const std::string_view line = std::string_view(b).substr(i, j - i);
    if (mpQuoteRe.search(line)) break;
    const std::string_view t = trimSpace(line);
    if (!t.empty() && t[0] != '>') out.emplace_back(t);
    i = j + 1;
  }
  return out;
}

std::optional<YMD> lineDate(std::string_view s, const Time& ref) {
  const Civil rc = ref.civil();
  const auto year = [&](std::string_view y, int m, int d) {
    if (y.size() == 2) return 2000 + num(y);
    if (!y.empty()) return num(y);
    int yr = rc.year;
    const Time day = Time::fromCivil(yr, m, d);
    if (day.sub(ref) > hours(180 * 24))
      --yr;
    else if (ref.sub(day) > hours(180 * 24))
      ++yr;
    return yr;
  };
  const auto take = [&](std::string_view y, int m, int d) -> std::optional<YMD> {
    if (m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
    const int yr = year(y, m, d);
    if (!validDate(yr, m, d)) return std::nullopt;  // 31 February is no date
    return YMD{yr, m, d};
  };
  if (const auto m = mpYMDRe.find(s))
    if (auto r = take((*m)[1], num((*m)[2]), num((*m)[3]))) return r;
  if (const auto m = mpDMonRe.find(s))
    if (auto r = take((*m)[3], monthOf((*m)[2]), num((*m)[1]))) return r;
  if (const auto m = mpMonDRe.find(s))
    if (auto r = take((*m)[3], monthOf((*m)[1]), num((*m)[2]))) return r;
  if (const auto m = mpDMYRe.find(s))
    if (auto r = take((*m)[3], num((*m)[2]), num((*m)[1]))) return r;
  return std::nullopt;
}

std::optional<MailTime> mailPosTime(const MailItem& m, const Profile& p,
                                    const std::vector<std::string>& lines, size_t i) {
  const Time recv = m.received;
  if (recv.isZero()) return std::nullopt;
  int tz = p.tz;
  std::string all;
  for (const std::string& l : lines) all += (all.empty() ? "" : "\n") + l;
  if (const auto z = mpTZRe.find(all)) {
    int off = num((*z)[2]) * 60 + ((*z).has(3) ? num((*z)[3]) : 0);
    if ((*z)[1] == "-") off = -off;
    if (off >= -1560 && off <= 1560) tz = off;
  }
  std::vector<std::string_view> near;
  if (i < lines.size()) near.push_back(lines[i]);
  if (i > 0 && i - 1 < lines.size()) near.push_back(lines[i - 1]);
  if (i + 1 < lines.size()) near.push_back(lines[i + 1]);
  const Time latest = recv.add(hours(1));
  const auto plausible = [&](const Time& t) { return t <= latest && recv.sub(t) <= hours(168); };
  const auto result = [&](const Time& t, const char* src) -> std::optional<MailTime> {
    if (!plausible(t)) return std::nullopt;
    return MailTime{t.toUTC(), src};
  };
  for (std::string_view l : near) {
    const auto d = mpISORe.find(l);
    if (!d) continue;
    const int Y = num((*d)[1]), M = num((*d)[2]), D = num((*d)[3]), h = num((*d)[4]),
              mi = num((*d)[5]);
    if (!validDate(Y, M, D) || h > 23 || mi > 59) continue;  // not a date-time
    const bool utc = d->has(6);
    return result(Time::fromCivil(Y, M, D, h, mi, 0, 0, utc ? 0 : tz), utc ? "utc" : "lt");
  }
  const std::string subj = mpNorm(trimSpace(m.subject));
  // The clock-time rule: the date of a near line or the subject, else the day of receipt.
  const auto clock = [&](int h, int mi, int z) {
    const Time ref = recv.in(z);
    std::optional<YMD> date;
    for (std::string_view l : near)
      if ((date = lineDate(l, ref))) break;
    if (!date) date = lineDate(subj, ref);
    if (date) return Time::fromCivil(date->y, date->m, date->d, h, mi, 0, 0, z);
    const Civil c = ref.civil();
    Time t = Time::fromCivil(c.year, c.month, c.day, h, mi, 0, 0, z);
    if (t > latest) t = t.add(-hours(24));
    return t;
  };
  for (std::string_view l : near) {
    const std::vector<Match> ts = mpTimeRe.findAll(l);
    if (ts.empty()) continue;
    const Match* pick = &ts.front();
    for (const Match& t : ts)
      if (t[3] == "UTC" || t[3] == "GMT" || t[3] == "Z") {
        pick = &t;
        break;
      }
    const bool utc = (*pick)[3] == "UTC" || (*pick)[3] == "GMT" || (*pick)[3] == "Z";
    return result(clock(num((*pick)[1]), num((*pick)[2]), utc ? 0 : tz), utc ? "utc" : "lt");
  }
  if ((i < lines.size() && mpNoonRe.search(lines[i])) || mpNoonRe.search(subj))
    return result(clock(12, 0, tz), "noon");
  return MailTime{atMinute(recv), "mail"};
}

MailPosRead extractMailPos(const MailItem& m, const Profile& p) {
  if (m.noBody || trimSpace(m.body).empty()) return {.reason = "no_body"};
  const bool own = m.folder == "sent" || (!trimSpace(p.account).empty() &&
                                          equalFold(trimSpace(p.account), trimSpace(m.senderAddr)));
  std::vector<std::string> lines = mailBodyLines(m.body);
  for (std::string& l : lines) l = mpNorm(l);
  const std::string subj = mpNorm(trimSpace(m.subject));
  std::string text;
  for (const std::string& l : lines) text += (text.empty() ? "" : "\n") + l;
  const std::string ownWords = vesselWords(p.vessel);
  if (own) {
    std::string head = text;
    if (lines.size() >= 3) head = lines[0] + "\n" + lines[1];
    if (!mpRepSubj.search(subj) && !mpRepHead.search(head)) return {.reason = "not_report"};
  } else {
    if (!fromContact(m, p)) return {.reason = "sender"};
    if (m.bulk) return {.reason = "bulk"};
    if (!mentionsVessel(subj + "\n" + text, p)) return {.reason = "no_vessel"};
  }
  const bool subjectOther = otherShip(subj, ownWords);
  for (size_t i = 0; i < lines.size(); ++i) {
    const bool key = mpKeyRe.search(lines[i]);
    std::optional<LatLon> pos = findLatLon(lines[i], key);
    std::string ctx = lines[i];
    if (!pos && key && i + 1 < lines.size()) {
      ctx = lines[i] + " " + lines[i + 1];
      pos = findLatLon(ctx, true);
    }
    if (!pos && i > 0 && mpKeyRe.search(lines[i - 1])) {
      pos = findLatLon(lines[i], true);
      if (pos) ctx = lines[i - 1] + " " + lines[i];
    }
    if (!pos) continue;
    const bool mine = mpOwnRe.search(ctx) || mpNoonRe.search(ctx);
    const bool named = wordIn(ctx, ownWords);
    bool take;
    if (own) {
      take = !(mpElseRe.search(ctx) && !mine && !mpKeyRe.search(ctx));
    } else {
      take = true;
      if ((mpElseRe.search(ctx) || otherShip(ctx, ownWords)) && !mine) take = false;
      if (take && mpPlaceRe.search(ctx) && !mine && !named) take = false;
      if (take && subjectOther && !mine && !named) take = false;
    }
    if (!take) continue;
    MailPos mp{.mailId = m.id,
               .subject = std::string(trimSpace(m.subject)),
               .folder = m.folder,
               .own = own,
               .recv = m.received,
               .lat = pos->lat,
               .lon = pos->lon,
               .line = std::string(firstRunes(trimSpace(lines[i]), 160))};
    const auto t = mailPosTime(m, p, lines, i);
    if (!t) return {.reason = "time"};
    mp.t = t->t;
    mp.tsrc = t->src;
    const CogSog cs = findCogSog(text);
    mp.cog = cs.cog;
    mp.sog = cs.sog;
    return {.pos = std::move(mp)};
  }
  return {.reason = "no_pos"};
}

void to_json(Json& j, const MailPos& m) {
  j = Json{{"mailId", m.mailId}, {"subject", m.subject}, {"folder", m.folder},
           {"own", m.own},       {"recv", m.recv},       {"t", m.t},
           {"tsrc", m.tsrc},     {"lat", m.lat},         {"lon", m.lon},
           {"sog", m.sog},       {"cog", m.cog},         {"line", m.line}};
  if (!m.status.empty()) j["status"] = m.status;
}

void gpsSvc::setMailFound(std::vector<MailPos> found) {
  std::lock_guard lock(mu);
  mailFound = std::move(found);
}

std::vector<MailPos> gpsSvc::MailFound() {
  std::lock_guard lock(mu);
  return mailFound;
}

std::vector<MailPos> mailPosRunLocked(App& a) {
  std::vector<MailItem> mails;
  Profile p;
  gpsSvc* gps = nullptr;
  peerSvc* peer = nullptr;
  {
    std::lock_guard lock(a.mu);
    navData* n = navd(a);
    gps = n->gps.get();  // the services are made once and never replaced
    peer = n->peer.get();
    mails.reserve(mailOf(a).cache.inbox.size() + mailOf(a).cache.sent.size() +
                  mailOf(a).files.size());
    mails.insert(mails.end(), mailOf(a).cache.inbox.begin(), mailOf(a).cache.inbox.end());
    mails.insert(mails.end(), mailOf(a).cache.sent.begin(), mailOf(a).cache.sent.end());
    mails.insert(mails.end(), mailOf(a).files.begin(), mailOf(a).files.end());
    p = a.profile;
  }
  if (peer->MailOff()) {
    gps->setMailFound({});
    return {};
  }
  const Time cutoff = now().add(-hours(168));
  std::vector<MailPos> found;
  for (const MailItem& m : mails) {
    if (m.received < cutoff) continue;
    if (MailPosRead r = extractMailPos(m, p); r.pos) found.push_back(std::move(*r.pos));
  }
  std::stable_sort(found.begin(), found.end(), [](const MailPos& x, const MailPos& y) {
    if (x.own != y.own) return x.own;
    return x.t < y.t;
  });
  // A report read again can take another time (its noon in the zone the ship keeps now): a
  // record of the same subject and position less than 12 hours from it (zones differ by
  // less; the next day's report lies further) is that report, already logged.
  std::vector<PosRec> logged = gps->Log({}, {});
  std::erase_if(logged, [](const PosRec& r) { return r.src != "mail"; });
  const auto already = [&logged](const PosRec& r) {
    return std::any_of(logged.begin(), logged.end(), [&r](const PosRec& x) {
      return x.note == r.note && std::abs(x.lat - r.lat) < 1e-6 && std::abs(x.lon - r.lon) < 1e-6 &&
             std::chrono::abs(x.t.sub(r.t)) < hours(12);
    });
  };
  std::vector<PosRec> recs;
  std::vector<size_t> offered;  // index in found of each record offered
  recs.reserve(found.size());
  for (size_t i = 0; i < found.size(); ++i) {
    const MailPos& f = found[i];
    PosRec r{.t = f.t,
             .lat = engRound(4, f.lat),
             .lon = engRound(4, f.lon),
             .sog = f.sog,
             .cog = f.cog,
             .src = "mail",
             .note = "e-mail: " + f.subject};
    if (already(r)) {
      found[i].status = "dup";
      continue;
    }
    offered.push_back(i);
    recs.push_back(std::move(r));
  }
  const std::vector<AddResult> res = gps->AddBatch(std::move(recs));
  for (size_t k = 0; k < offered.size() && k < res.size(); ++k)
    found[offered[k]].status = res[k].added ? "added" : res[k].reason;
  std::stable_sort(found.begin(), found.end(),
                   [](const MailPos& x, const MailPos& y) { return x.t > y.t; });
  gps->setMailFound(found);
  return found;
}

std::vector<MailPos> mailPosRun(App& a) {
  std::lock_guard lock(mailPosMu);
  return mailPosRunLocked(a);
}

std::vector<MailPos> mailPosOnce(App& a) {
  std::lock_guard lock(mailPosMu);
  int64_t gen = 0;
  bool same = false;
  gpsSvc* gps = nullptr;
  {
    std::lock_guard app(a.mu);
    navData* n = navd(a);
    gps = n->gps.get();
    gen = mailOf(a).cache.gen;
    same = gen > 0 && gen == n->mailGen;
  }
  if (same) return gps->MailFound();
  std::vector<MailPos> out = mailPosRunLocked(a);
  std::lock_guard app(a.mu);
  navd(a)->mailGen = gen;
  return out;
}

}  // namespace brinmar
