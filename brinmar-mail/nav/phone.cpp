#include "nav/phone.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <mutex>

#include "core/clock.h"
#include "core/net.h"
#include "core/numbers.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/store.h"
#include "nav/nav.h"
#include "platform/log.h"
#include "platform/secret.h"
#include "platform/secure.h"
#include "platform/text.h"
#include "reports/report.h"

namespace brinmar {
namespace {

constexpr std::string_view kMakerBase = "https://api.brinmar.app";
constexpr std::string_view kSymbols = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
constexpr size_t kPullMax = 1 << 20;

std::mutex baseMu;
std::string phoneURL(kMakerBase), wxURL(kMakerBase);
bool wxReplaced = false;

std::string noSlash(std::string s) {
  while (s.ends_with('/')) s.pop_back();
  return s;
}

// Unix milliseconds cut down to the whole second.
Time secondOf(int64_t ms) { return Time::fromUnix(ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000)); }

double hoursOf(Micros d) { return std::chrono::duration<double, std::ratio<3600>>(d).count(); }

// A code as it is stored protected: never a valid code itself.
bool sealedCode(std::string_view code) { return code.starts_with("dpapi:"); }

// The code is opened at its first use, not at the start (the cipher's set-up is a few
// milliseconds), without the lock; one that does not open gives way to a new code, saved.
void openCode(std::mutex& mu, PhoneConfig& cfg, const std::function<void()>& save) {
  std::string box;
  {
    std::lock_guard lock(mu);
    if (!sealedCode(cfg.code)) return;
    box = cfg.code;
  }
  std::string plain = unprotectSecret(box);
  std::lock_guard lock(mu);
  if (cfg.code != box) return;  // opened or replaced meanwhile
  cfg.code = std::move(plain);
  if (validPhoneCode(cfg.code)) return;
  cfg.code = newPhoneCode();
  cfg.created = now();
  save();  // logged; unsaved, the next start makes a code again
}

// At most n code points of the trimmed text, trimmed again.
std::string cutTrim(std::string_view s, size_t n) {
  return std::string(trimSpace(firstRunes(trimSpace(s), n)));
}

}  // namespace

void to_json(Json& j, const PhoneConfig& c) {
  j = Json{{"enabled", c.enabled},
           {"code", c.code.empty() || sealedCode(c.code) ? c.code : protectSecret(c.code)},
           {"since", c.since},
           {"created", c.created}};
}

void from_json(const Json& j, PhoneConfig& c) {
  jread(j, "enabled", c.enabled);
  jread(j, "code", c.code);
  jread(j, "since", c.since);
  jread(j, "created", c.created);
  // A code stored without the protection's prefix is the plain code; a protected one stays
  // as it is stored until phoneSvc opens it.
}

std::string phoneBase() {
  std::lock_guard lock(baseMu);
  return phoneURL;
}

std::string wxBase() {
  std::lock_guard lock(baseMu);
  return wxURL;
}

void testBaseURLs() {
  auto pick = [](const char* var, std::string& target) {
    const char* v = std::getenv(var);
    const std::string s(trimSpace(v ? v : ""));
    if (s.empty() || !urlHost(s) || !remoteURLOK(s)) return false;
    target = noSlash(s);
    return true;
  };
  std::lock_guard lock(baseMu);
  if (pick("BRINMAR_WX_URL", wxURL)) wxReplaced = true;
  pick("BRINMAR_GPS_URL", phoneURL);
}

void setBaseURLsForTest(const std::string& phone, const std::string& wx) {
  std::lock_guard lock(baseMu);
  phoneURL = phone.empty() ? std::string(kMakerBase) : noSlash(phone);
  wxURL = wx.empty() ? std::string(kMakerBase) : noSlash(wx);
  wxReplaced = !wx.empty();
}

bool wxBaseReplaced() {
  std::lock_guard lock(baseMu);
  return wxReplaced;
}

void brinmarHeaders(std::vector<std::pair<std::string, std::string>>& headers) {
  std::erase_if(headers, [](const auto& h) {
    return equalFoldASCII(h.first, "User-Agent") || equalFoldASCII(h.first, "Accept");
  });
  headers.emplace_back("User-Agent",
                       "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like "
                       "Gecko) Chrome/124.0 Safari/537.36 Brinmar/" +
                           std::string(appVersion));
  headers.emplace_back("Accept", "*/*");
}

std::string newPhoneCode() {
  const std::string b = randomBytes(16);
  std::string out;
  for (unsigned char c : b) out += kSymbols[c % 32];
  return out;
}

bool validPhoneCode(std::string_view s) {
  return s.size() == 16 &&
         std::all_of(s.begin(), s.end(), [](char c) { return kSymbols.find(c) != kSymbols.npos; });
}

void from_json(const Json& j, PhoneFix& f) {
  jread(j, "t", f.t);
  jread(j, "lat", f.lat);
  jread(j, "lon", f.lon);
  jread(j, "acc", f.acc);
  jread(j, "sog", f.sog);
  jread(j, "cog", f.cog);
  jread(j, "dev", f.dev);
}

void to_json(Json& j, const PhoneStatus& s) {
  j = Json{{"enabled", s.enabled}, {"code", s.code}, {"link", s.link}};
  if (s.last) j["last"] = *s.last;
  putText(j, "dev", s.dev);
  if (s.acc) j["acc"] = *s.acc;
  j["ageSec"] = s.ageSec;
  j["stale"] = s.stale;
  j["polled"] = s.polled;
  putText(j, "err", s.err);
  j["added"] = s.added;
}

std::vector<PosRec> phoneRecs(std::vector<PhoneFix>& fixes, const std::optional<PosRec>& last) {
  std::stable_sort(fixes.begin(), fixes.end(),
                   [](const PhoneFix& a, const PhoneFix& b) { return a.t < b.t; });
  std::vector<PosRec> out;
  std::optional<PosRec> prev = last;
  for (const PhoneFix& f : fixes) {
    if (std::isnan(f.lat) || std::isnan(f.lon) || std::abs(f.lat) > 90 || std::abs(f.lon) > 180 ||
        (f.acc && *f.acc > 500))
      continue;
    PosRec r{
        .t = secondOf(f.t), .lat = engRound(5, f.lat), .lon = engRound(5, f.lon), .src = "phone"};
    std::string note = cutTrim(f.dev, 40);
    if (f.acc) note += fmt::format(" ±{:.0f} m", *f.acc);
    r.note = std::string(trimSpace(note));
    if (f.sog && *f.sog >= 0 && *f.sog <= 50) r.sog = engRound(1, *f.sog);
    if (f.cog && *f.cog >= 0 && *f.cog <= 360) r.cog = engRound(0, std::fmod(*f.cog, 360));
    if (prev && (r.sog < 0 || r.cog < 0)) {
      const double h = hoursOf(r.t.sub(prev->t));
      const double d = rhumbNM(prev->lat, prev->lon, r.lat, r.lon);
      if (h >= 0.05 && h <= 3) {
        if (r.sog < 0 && d / h <= 50) r.sog = engRound(1, d / h);
        if (r.cog < 0 && d > 0.05)
          r.cog = engRound(0, rhumbCourse(prev->lat, prev->lon, r.lat, r.lon));
      }
    }
    out.push_back(r);
    prev = r;
  }
  return out;
}

Result<std::vector<PhoneFix>> phonePull(const std::string& code, int64_t since) {
  NetReq req{.method = "GET",
             .url = phoneBase() + "/api/gps/pull?c=" + queryEscape(code) +
                    "&since=" + std::to_string(since),
             .maxBody = kPullMax};
  brinmarHeaders(req.headers);
  auto r = netClient(std::chrono::seconds(20)).send(std::move(req));
  if (!r) {
    // The address holds the pairing code, the relay's only credential: never in a message.
    std::string why = r.error().text();
    for (size_t at; !code.empty() && (at = why.find(code)) != std::string::npos;)
      why.replace(at, code.size(), "…");
    return fail("phone_net", why);
  }
  if (r->status == 404) return std::vector<PhoneFix>{};
  if (r->status != 200) return fail("phone_net", fmt::format("HTTP {}", r->status));
  if (trimSpace(r->body).empty()) return std::vector<PhoneFix>{};
  std::string why;
  auto j = jsonParse(r->body, &why);
  std::vector<PhoneFix> out;
  try {
    if (!j) throw std::runtime_error(why);
    if (!j->is_object()) throw std::runtime_error("not an object");
    jread(*j, "fixes", out);
  } catch (const std::exception& e) {
    return fail("phone_net", fmt::format("bad reply: {}", e.what()));
  }
  return out;
}

phoneSvc::~phoneSvc() { Stop(); }

void phoneSvc::load() {
  std::lock_guard lock(mu);
  loadJSON("phone.json", cfg);
  if (!sealedCode(cfg.code) && !validPhoneCode(cfg.code)) {
    cfg.code = newPhoneCode();
    cfg.created = now();
    (void)save();  // logged; unsaved, the next start makes a code again
  }
}

brinmar::Status phoneSvc::save() {
  auto st = saveJSON("phone.json", cfg);
  if (!st) logf("save phone.json: {}", st.error().text());
  return st;
}

void phoneSvc::reset() {
  Stop();
  std::lock_guard lock(mu);
  cfg = PhoneConfig{.code = newPhoneCode(), .created = now()};
  last.reset();
  lastDev.clear();
  lastAcc.reset();
  polled = Time{};
  err.clear();
  added = 0;
  (void)save();  // logged; the reset of all data answers for its own files
}

PhoneStatus phoneSvc::Status(double staleH) {
  openCode(mu, cfg, [this] { (void)save(); });
  std::lock_guard lock(mu);
  PhoneStatus s{.enabled = cfg.enabled,
                .code = cfg.code,
                .link = phoneBase() + "/gps?c=" + cfg.code,
                .last = last,
                .dev = lastDev,
                .acc = lastAcc,
                .polled = polled,
                .err = err,
                .added = added};
  if (!s.last && gps) {
    const std::vector<PosRec> recent = gps->Log(now().add(-std::chrono::hours(48)), Time{});
    for (auto it = recent.rbegin(); it != recent.rend(); ++it)
      if (it->src == "phone") {
        s.last = *it;
        break;
      }
  }
  if (s.last) {
    s.ageSec = std::max(0.0, std::chrono::duration<double>(now().sub(s.last->t)).count());
    s.stale = s.ageSec > staleH * 3600;
  }
  return s;
}

brinmar::Status phoneSvc::SetConfig(bool enabled, bool newCode) {
  openCode(mu, cfg, [this] { (void)save(); });
  {
    std::lock_guard lock(mu);
    PhoneConfig before = cfg;
    cfg.enabled = enabled;
    if (newCode) {
      cfg.code = newPhoneCode();
      cfg.created = now();
      cfg.since = 0;
    }
    if (auto st = save(); !st) {
      cfg = std::move(before);
      return st;
    }
  }
  Start();
  return {};
}

void phoneSvc::Start() {
  std::lock_guard one(startMu);
  halt();
  std::lock_guard lock(mu);
  if (!cfg.enabled) return;
  stop = std::make_shared<StopSig>();
  task = std::thread([this, s = stop] {
    do {
      if (auto n = Poll(); !n) logf("phone: poll: {}", n.error().code);
    } while (!gpsWait(s.get(), std::chrono::seconds(60)));
  });
}

void phoneSvc::Stop() {
  std::lock_guard one(startMu);
  halt();
}

void phoneSvc::halt() {
  std::thread t;
  {
    std::lock_guard lock(mu);
    if (stop) stop->raise();
    stop.reset();
    t = std::move(task);
  }
  if (t.joinable()) t.join();  // a running poll finishes first
}

Result<int> phoneSvc::Poll() {
  std::lock_guard one(pollMu);
  openCode(mu, cfg, [this] { (void)save(); });
  std::string code;
  int64_t since = 0;
  {
    std::lock_guard lock(mu);
    code = cfg.code;
    since = cfg.since;
  }
  if (!validPhoneCode(code)) return fail("phone_code");
  auto fixes = phonePull(code, since);
  const Time t = now();
  if (!fixes) {
    std::lock_guard lock(mu);
    polled = t;
    err = fixes.error().detail.empty() ? fixes.error().code : fixes.error().detail;
    return std::unexpected(fixes.error());
  }
  std::vector<PosRec> recs = phoneRecs(*fixes, gps ? gps->lastPhone() : std::nullopt);
  int n = 0;
  if (gps)
    for (const AddResult& r : gps->AddBatch(recs)) n += r.added;
  std::lock_guard lock(mu);
  polled = t;
  err.clear();
  added += n;
  // A phone with a clock far ahead must not move `since` past every later fix.
  const int64_t limit = t.add(std::chrono::minutes(10)).unixMilli();
  // A new code made while this pull ran starts its own mark from zero.
  const int64_t before = cfg.since;
  if (cfg.code == code)
    for (const PhoneFix& f : *fixes)
      if (f.t <= limit) cfg.since = std::max(cfg.since, f.t);
  if (!recs.empty()) {
    last = recs.back();
    for (auto it = fixes->rbegin(); it != fixes->rend(); ++it)
      if (secondOf(it->t) == last->t) {
        lastDev = cutTrim(it->dev, 40);
        lastAcc = it->acc;
        break;
      }
  }
  // Logged; a lost mark only fetches the same fixes again, which the log refuses as seen.
  if (cfg.since != before) (void)save();
  return n;
}

PhoneStatus phoneStatus(App& a, double staleH) { return navd(a)->phone->Status(staleH); }

Result<int> phonePoll(App& a) {
  phoneSvc* p = nullptr;
  {
    std::lock_guard lock(a.mu);
    p = navd(a)->phone.get();
  }
  return p->Poll();
}

}  // namespace brinmar
