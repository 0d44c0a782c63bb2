/*
 * Holds the interface preferences in one process-wide copy, read from uiprefs.json on first use
 * and handed out as copies. A change loads through uiGet, takes uiMu, edits a copy, saves it and
 * only then replaces the shared one, so a failed save leaves memory as it was. uiMu is not
 * recursive, which is why the loading call comes before the lock.
 */
#include "core/prefs.h"

#include <algorithm>
#include <set>

#include "core/clock.h"
#include "core/store.h"
#include "platform/log.h"
#include "platform/regex.h"
#include "platform/text.h"

namespace brinmar {

std::mutex uiMu;

namespace {

constexpr std::string_view kFile = "uiprefs.json";
constexpr size_t kMaxKey = 40, kMaxPins = 60, kMaxScreens = 60, kMaxCardKey = 200,
                 kMaxDismissed = 500;
constexpr auto kDismissLife = std::chrono::hours(24 * 30);

UIPrefs uiCur;
bool uiLoaded = false;

// Compiled on the first call and reused after that.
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
  // The file form is the public form plus the seen marks, so a member left out of uiPublic would
  // not be saved either.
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

// Runs after loading and before each save in uiUpdate, so odd words from the file and from a patch
// both end as known ones.
void UIPrefs::normalize() {
  if (!uiRole(role)) role.clear();
  if (theme != "dark" && theme != "night") theme = "light";
  if (nightAs != "dark") nightAs = "night";
  const Time cut = now().add(-std::chrono::duration_cast<Micros>(kDismissLife));
  // A time that does not parse has no age to judge, so it goes too. Expiry also frees places under
  // kMaxDismissed.
  std::erase_if(dismissed, [&](const auto& kv) {
    const auto t = parseRFC3339(kv.second);
    return !t || *t < cut;
  });
}

std::vector<std::string> cleanKeys(const std::vector<std::string>& keys) {
  std::vector<std::string> out;
  std::set<std::string, std::less<>> kept;
  for (const std::string& k : keys) {
    // The cap counts kept keys, so blank, overlong and repeated ones use no place: " a ", "a", "b"
    // gives "a", "b".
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
    // The default theme and nightAs are empty strings, so this makes the values of a first run
    // valid as well.
    uiCur.normalize();
  }
  return uiCur;
}

Result<UIPrefs> uiUpdate(const UIPatch& patch) {
  (void)uiGet();  // loads the file before the lock is taken for the change
  std::lock_guard lock(uiMu);
  UIPrefs p = uiCur;
  // An empty role clears the choice. An unknown one is ignored here, because normalize would
  // otherwise wipe the current role.
  if (patch.role && (patch.role->empty() || uiRole(*patch.role))) p.role = *patch.role;
  // Pins belong to the role named in pinsRole, which need not be the role being set.
  if (uiRole(patch.pinsRole)) {
    if (patch.pins) p.pins[patch.pinsRole] = cleanKeys(*patch.pins);
    if (patch.unpins) p.unpins[patch.pinsRole] = cleanKeys(*patch.unpins);
  }
  // Stored unchecked, since normalize below settles it: "blue" is saved as "light".
  if (patch.theme) p.theme = *patch.theme;
  if (patch.autoTheme) p.autoTheme = *patch.autoTheme;
  if (patch.nightAs) p.nightAs = *patch.nightAs;
  if (patch.moreOpen) p.moreOpen = *patch.moreOpen;

  // The pattern needs at least one character, so a patch without a tabScreen stops here. An empty
  // tab is allowed and means removal.
  const bool tabOK = uiKeyRe().full(patch.tabScreen) &&
                     (patch.tab.empty() || uiKeyRe().full(patch.tab));
  if (tabOK) {
    auto it = p.tabs.find(patch.tabScreen);
    const bool known = it != p.tabs.end() && !it->second.empty();
    // At the cap of 60 a screen that already has a tab can still change or drop it; only a new
    // screen is refused.
    if (p.tabs.size() < kMaxScreens || known) {
      if (patch.tab.empty()) {
        p.tabs.erase(patch.tabScreen);
      } else {
        p.tabs[patch.tabScreen] = patch.tab;
      }
    }
  }

  // The order decides: a skip of the same tour replaces its version, and a reset clears both,
  // those of this patch included.
  if (auto tour = boundedKey(patch.tourSeen, kMaxKey)) p.toursSeen[*tour] = BRINMAR_VERSION;
  if (auto tour = boundedKey(patch.tourSkip, kMaxKey)) p.toursSeen[*tour] = "skip";
  if (patch.tourReset) p.toursSeen.clear();

  // The time is cut to whole seconds and written in the form that normalize parses back.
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
  // `edit` runs with uiMu held, so it must not call uiGet, uiUpdate or another function that takes
  // the lock.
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
  // The lock was free for a moment after uiGet, so a change made in between shows up in this copy.
  std::lock_guard lock(uiMu);
  return uiCur.seen;
}

void resetUIPrefsForTest() {
  std::lock_guard lock(uiMu);
  // The values go along with the flag, so the next load starts from defaults and not from an
  // earlier test's data.
  uiCur = UIPrefs{};
  uiLoaded = false;
}

}  // namespace brinmar
