#include "core/prefs.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "core/clock.h"
#include "core/portcalls.h"
#include "core/state.h"
#include "core/state_parts.h"
#include "core/store.h"
#include "core/templates.h"
#include "platform/log.h"
#include "platform/regex.h"
#include "platform/text.h"
#include "reports/report.h"

namespace brinmar {

std::mutex uiMu;

namespace {

constexpr std::string_view kFile = "uiprefs.json";
constexpr size_t kMaxKey = 40, kMaxPins = 60, kMaxScreens = 60, kMaxCardKey = 200,
                 kMaxDismissed = 500;
constexpr auto kDismissLife = std::chrono::hours(24 * 30);

UIPrefs uiCur;
bool uiLoaded = false;

const Regex& uiKeyRe() {
  static const Regex re("^[a-z0-9_:-]{1,30}$");
  return re;
}

// The trimmed text when it is 1 to `max` bytes long.
std::optional<std::string> boundedKey(std::string_view s, size_t max) {
  const std::string_view t = trimSpace(s);
  if (t.empty() || t.size() > max) return std::nullopt;
  return std::string(t);
}

}  // namespace

void to_json(Json& j, const SeenRec& r) {
  j = Json::object();
  j["at"] = r.at;
  j["ids"] = r.ids;
  if (!r.last.empty()) j["last"] = r.last;
}

void from_json(const Json& j, SeenRec& r) {
  jread(j, "at", r.at);
  jread(j, "ids", r.ids);
  jread(j, "last", r.last);
}

void to_json(Json& j, const UIPrefs& p) {
  j = uiPublic(p);
  if (!p.seen.empty()) j["seen"] = p.seen;
}

void from_json(const Json& j, UIPrefs& p) {
  jread(j, "role", p.role);
  jread(j, "pins", p.pins);
  jread(j, "unpins", p.unpins);
  jread(j, "theme", p.theme);
  jread(j, "autoTheme", p.autoTheme);
  jread(j, "nightAs", p.nightAs);
  jread(j, "toursSeen", p.toursSeen);
  jread(j, "dismissed", p.dismissed);
  jread(j, "moreOpen", p.moreOpen);
  jread(j, "collapsed", p.collapsed);
  jread(j, "tabs", p.tabs);
  jread(j, "seen", p.seen);
}

Json uiPublic(const UIPrefs& p) {
  Json j = Json::object();
  j["role"] = p.role;
  j["pins"] = p.pins;
  j["unpins"] = p.unpins;
  j["theme"] = p.theme;
  j["autoTheme"] = p.autoTheme;
  j["nightAs"] = p.nightAs;
  j["toursSeen"] = p.toursSeen;
  j["dismissed"] = p.dismissed;
  if (p.moreOpen) j["moreOpen"] = true;
  if (p.collapsed) j["collapsed"] = true;
  j["tabs"] = p.tabs;
  return j;
}

void from_json(const Json& j, UIPatch& p) {
  jread(j, "role", p.role);
  jread(j, "pinsRole", p.pinsRole);
  jread(j, "pins", p.pins);
  jread(j, "unpins", p.unpins);
  jread(j, "theme", p.theme);
  jread(j, "autoTheme", p.autoTheme);
  jread(j, "nightAs", p.nightAs);
  jread(j, "tourSeen", p.tourSeen);
  jread(j, "tourSkip", p.tourSkip);
  jread(j, "tourReset", p.tourReset);
  jread(j, "dismiss", p.dismiss);
  jread(j, "moreOpen", p.moreOpen);
  jread(j, "tabScreen", p.tabScreen);
  jread(j, "tab", p.tab);
}

bool uiRole(std::string_view role) {
  return role == "master" || role == "co" || role == "2o" || role == "3o" || role == "ce" ||
         role == "all";
}

void UIPrefs::normalize() {
  if (!uiRole(role)) role.clear();
  if (theme != "dark" && theme != "night") theme = "light";
  if (nightAs != "dark") nightAs = "night";
  const Time cut = now().add(-std::chrono::duration_cast<Micros>(kDismissLife));
  std::erase_if(dismissed, [&](const auto& kv) {
    const auto t = parseRFC3339(kv.second);
    return !t || *t < cut;
  });
}

std::vector<std::string> cleanKeys(const std::vector<std::string>& keys) {
  std::vector<std::string> out;
  std::set<std::string, std::less<>> kept;
  for (const std::string& k : keys) {
    if (out.size() >= kMaxPins) break;
    auto key = boundedKey(k, kMaxKey);
    if (!key || kept.contains(*key)) continue;
    kept.insert(*key);
    out.push_back(std::move(*key));
  }
  return out;
}

UIPrefs uiGet() {
  std::lock_guard lock(uiMu);
  if (!uiLoaded) {
    uiLoaded = true;
    loadJSON(kFile, uiCur);
    uiCur.normalize();
  }
  return uiCur;
}

Result<UIPrefs> uiUpdate(const UIPatch& patch) {
  (void)uiGet();  // loads the file before the lock is taken for the change
  std::lock_guard lock(uiMu);
  UIPrefs p = uiCur;
  if (patch.role && (patch.role->empty() || uiRole(*patch.role))) p.role = *patch.role;
  if (uiRole(patch.pinsRole)) {
    if (patch.pins) p.pins[patch.pinsRole] = cleanKeys(*patch.pins);
    if (patch.unpins) p.unpins[patch.pinsRole] = cleanKeys(*patch.unpins);
  }
  if (patch.theme) p.theme = *patch.theme;
  if (patch.autoTheme) p.autoTheme = *patch.autoTheme;
  if (patch.nightAs) p.nightAs = *patch.nightAs;
  if (patch.moreOpen) p.moreOpen = *patch.moreOpen;

  const bool tabOK = uiKeyRe().full(patch.tabScreen) &&
                     (patch.tab.empty() || uiKeyRe().full(patch.tab));
  if (tabOK) {
    auto it = p.tabs.find(patch.tabScreen);
    const bool known = it != p.tabs.end() && !it->second.empty();
    if (p.tabs.size() < kMaxScreens || known) {
      if (patch.tab.empty()) {
        p.tabs.erase(patch.tabScreen);
      } else {
        p.tabs[patch.tabScreen] = patch.tab;
      }
    }
  }

  if (auto tour = boundedKey(patch.tourSeen, kMaxKey)) p.toursSeen[*tour] = BRINMAR_VERSION;
  if (auto tour = boundedKey(patch.tourSkip, kMaxKey)) p.toursSeen[*tour] = "skip";
  if (patch.tourReset) p.toursSeen.clear();

  if (auto card = boundedKey(patch.dismiss, kMaxCardKey); card && p.dismissed.size() < kMaxDismissed)
    p.dismissed[*card] = formatRFC3339(Time::fromUnix(now().unix()));

  p.normalize();
  if (auto st = saveJSON(kFile, p); !st) {
    logf("save uiprefs.json: {}", st.error().text());
    return std::unexpected(st.error());
  }
  uiCur = p;
  return p;
}

Status uiSeenEdit(const std::function<void(std::map<std::string, SeenRec>&)>& edit) {
  (void)uiGet();  // loads the file before the lock is taken for the change
  std::lock_guard lock(uiMu);
  UIPrefs p = uiCur;
  edit(p.seen);
  if (auto st = saveJSON(kFile, p); !st) {
    logf("save uiprefs.json: {}", st.error().text());
    return st;
  }
  uiCur = std::move(p);
  return {};
}

std::map<std::string, SeenRec> uiSeenSnap() {
  (void)uiGet();
  std::lock_guard lock(uiMu);
  return uiCur.seen;
}

void resetUIPrefsForTest() {
  std::lock_guard lock(uiMu);
  uiCur = UIPrefs{};
  uiLoaded = false;
}

std::optional<NextNoon> nextNoon(const std::vector<Report>& reports, int tz, const Time& now) {
  if (const Report* last = latestOf(reports, {"arrival", "departure"});
      last && last->type != "departure")
    return std::nullopt;
  const Time local = now.in(tz);
  const Civil c = local.civil();
  const Time noon = Time::fromCivil(c.year, c.month, c.day, 12, 0, 0, 0, tz);
  const Time tomorrow = Time::fromCivil(c.year, c.month, c.day + 1, 12, 0, 0, 0, tz);
  bool reported = false;
  for (const Report& r : reports) {
    if (r.type != "noon") continue;
    const Civil rc = r.when.in(fields{r.fields}.tz(tz)).civil();
    if (rc.year == c.year && rc.month == c.month && rc.day == c.day) {
      reported = true;
      break;
    }
  }
  NextNoon n;
  if (reported) {
    n.at = tomorrow;
  } else {
    n.at = now <= noon.add(std::chrono::hours(6)) ? noon : tomorrow;
    n.due = !(now < n.at);
  }
  n.at = n.at.toUTC();
  return n;
}

std::optional<Json> statusPos(const std::optional<ShipNow>& pos, const Time& now) {
  if (!pos || pos->src.empty()) return std::nullopt;
  const bool dr = pos->src == "dr" && pos->dr.has_value();
  const Time from = dr ? pos->dr->fixT : pos->t;
  // A position stamped ahead of the clock is new, not as old as it is ahead.
  const double minutes = std::max(0.0, std::chrono::duration<double>(now.sub(from)).count() / 60.0);
  Json j = Json::object();  // a map on the wire: members in name order
  j["ageMin"] = static_cast<int64_t>(std::floor(minutes + 0.5));
  if (pos->dr) j["fixTag"] = pos->dr->fixTag;
  j["lat"] = pos->lat;
  j["lon"] = pos->lon;
  j["src"] = pos->src;
  j["t"] = pos->t;
  return j;
}

Json uiStatus(App& a) {
  const Time t = now();
  Json j = Json::object();  // a map on the wire: members in name order
  const UpdSnap u = updSnapshot();
  if (u.err == "upd_net") {
    j["net"] = "off";
  } else {
    j["net"] = u.checked == 0 ? "unknown" : "on";
  }
  if (u.checked != 0) j["netAt"] = Time::fromUnixMilli(u.checked);
  if (auto n = nextNoon(reportsOf(a).reports, a.profile.tz, t)) {
    Json next = Json::object();
    next["at"] = n->at;
    next["due"] = n->due;
    next["kind"] = "noon";
    j["next"] = std::move(next);
  }
  j["now"] = t;
  if (const PortCall* pc = currentPort(a)) j["port"] = pc->port;
  if (auto pos = statusPos(shipNow(a), t)) j["pos"] = std::move(*pos);
  if (auto s = tzSuggest(a)) j["tzSuggest"] = *s;
  return j;
}

}  // namespace brinmar
