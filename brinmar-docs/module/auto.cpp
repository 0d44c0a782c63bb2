#include "module/auto.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "app/clock.h"
#include "app/store.h"
#include "platform/log.h"
#include "platform/regex.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

using brinmar::jread;
using brinmar::putIf;

constexpr std::string_view kAutoFile = "auto.json";

// The form words: English ones as whole words between ASCII boundaries, the Russian stems
// anywhere. Caseless; without UCP so \b stays ASCII.
const brinmar::Regex& formsRe() {
  static const brinmar::Regex re(
      R"(\b(forms?|declarations?|pre-?arrival|arrival|departure|questionnaire|check-?list|)"
      R"(crew\s*list|fal\s*\d|isps|mdh|health|waste|ballast|particulars|notification|)"
      R"(documents?|docs|stores|effects|customs|immigration|quarantine|clearance|)"
      R"(port\s+entry|security|q88)\b|бланк|анкет|деклар|документ|судов(ая|ой)\s+рол)",
      brinmar::Regex::kCaseless);
  return re;
}

// The lower-case extension from the last dot, when no folder separator follows it.
std::string extAfterDot(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  if (name.find_first_of("/\\", dot) != std::string_view::npos) return {};
  return brinmar::toLower(name.substr(dot));
}

}  // namespace

void to_json(Json& j, const AutoCard& c) {
  j = Json::object();
  j["mailId"] = c.mailId;
  putIf(j, "store", c.store, !c.store.empty());
  j["subject"] = c.subject;
  j["from"] = c.from;
  putIf(j, "fromName", c.fromName, !c.fromName.empty());
  putIf(j, "to", c.to, !c.to.empty());
  putIf(j, "cc", c.cc, !c.cc.empty());
  j["agent"] = c.agent;
  j["received"] = c.received;
  j["at"] = c.at;
  j["batch"] = c.batch;
  j["docs"] = c.docs;
  putIf(j, "skipped", c.skipped, !c.skipped.empty());
  j["status"] = c.status;
  putIf(j, "draftAt", c.draftAt, !c.draftAt.isZero());
  putIf(j, "extra", c.extra, !c.extra.empty());
}

void from_json(const Json& j, AutoCard& c) {
  jread(j, "mailId", c.mailId);
  jread(j, "store", c.store);
  jread(j, "subject", c.subject);
  jread(j, "from", c.from);
  jread(j, "fromName", c.fromName);
  jread(j, "to", c.to);
  jread(j, "cc", c.cc);
  jread(j, "agent", c.agent);
  jread(j, "received", c.received);
  jread(j, "at", c.at);
  jread(j, "batch", c.batch);
  jread(j, "docs", c.docs);
  jread(j, "skipped", c.skipped);
  jread(j, "status", c.status);
  jread(j, "draftAt", c.draftAt);
  jread(j, "extra", c.extra);
}

void to_json(Json& j, const autoState& s) {
  j = Json::object();
  j["on"] = s.on;
  j["window"] = s.window;
  j["onAt"] = s.onAt;
  j["cards"] = s.cards;
  j["seen"] = s.seen;
  j["lastRun"] = s.lastRun;
  putIf(j, "lastErr", s.lastErr, !s.lastErr.empty());
}

void from_json(const Json& j, autoState& s) {
  jread(j, "on", s.on);
  jread(j, "window", s.window);
  jread(j, "onAt", s.onAt);
  jread(j, "cards", s.cards);
  jread(j, "seen", s.seen);
  jread(j, "lastRun", s.lastRun);
  jread(j, "lastErr", s.lastErr);
}

void to_json(Json& j, const AutoResult& r) {
  j = Json::object();
  j["checked"] = r.checked;
  j["new"] = r.newMail;
  j["skipped"] = r.skipped;
  putIf(j, "err", r.err, !r.err.empty());
  putIf(j, "busy", r.busy, r.busy);
}

void from_json(const Json& j, AutoResult& r) {
  jread(j, "checked", r.checked);
  jread(j, "new", r.newMail);
  jread(j, "skipped", r.skipped);
  jread(j, "err", r.err);
  jread(j, "busy", r.busy);
}

autoState& autoSt(App& a) {
  if (a.auto_) return *a.auto_;
  auto s = std::make_unique<autoState>();
  s->onAt = now();
  if (!loadJSON(kAutoFile, *s)) {
    if (auto st = saveJSON(kAutoFile, *s); !st) logf("save auto: {}", st.error().text());
  }
  if (s->window != "since") s->window = "3d";
  if (s->onAt.isZero()) s->onAt = now();
  a.auto_ = std::move(s);
  return *a.auto_;
}

Status saveAuto(App& a) {
  autoState& s = autoSt(a);
  auto st = saveJSON(kAutoFile, s);
  if (!st) logf("save auto: {}", st.error().text());
  s.dirty = !st;
  return st;
}

void saveAutoIfChanged(App& a) {
  if (a.auto_ && a.auto_->dirty) (void)saveAuto(a);  // logged
}

LateSave lateSaveAuto(App& a) {
  autoState& s = autoSt(a);
  s.dirty = false;
  return LateSave(std::string(kAutoFile), s, "save auto");
}

bool runLateAuto(App& a, LateSave& s) {
  if (s.run()) return true;
  std::lock_guard lock(a.mu);
  autoSt(a).dirty = true;
  return false;
}

brinmar::Time cutoff(const autoState& s, const brinmar::Time& t) {
  const brinmar::Time from = t.add(std::chrono::hours(-72));
  if (s.window == "since" && s.onAt > from) return s.onAt;
  return from;
}

Status setAuto(App& a, bool on, std::string_view window) {
  autoState& s = autoSt(a);
  const bool wasOn = s.on, wasDirty = s.dirty;
  const std::string wasWindow = s.window;
  const Time wasOnAt = s.onAt;
  if (on && !s.on) s.onAt = now();
  s.on = on;
  if (window == "since" || window == "3d") s.window = std::string(window);
  if (s.window == "since" && s.onAt.isZero()) s.onAt = now();
  auto st = saveAuto(a);
  if (!st) {
    s.on = wasOn;
    s.window = wasWindow;
    s.onAt = wasOnAt;
    s.dirty = wasDirty;
  }
  return st;
}

bool mailLooksLikeForms(const MailItem& m) {
  const brinmar::Regex& re = formsRe();
  if (re.search(m.subject)) return true;
  for (const std::string& name : m.forms) {
    std::string words = name;
    std::replace(words.begin(), words.end(), '_', ' ');
    std::replace(words.begin(), words.end(), '-', ' ');
    if (re.search(words)) return true;
    const std::string ext = extAfterDot(name);
    for (std::string_view office : {".doc", ".docx", ".docm", ".xls", ".xlsx", ".xlsm"})
      if (ext == office) return true;
  }
  return false;
}

bool isAgentAddr(std::string_view addr, const std::vector<std::string>& set) {
  const std::string a = brinmar::toLower(brinmar::trimSpace(addr));
  if (a.empty()) return false;
  auto in = [&set](std::string_view s) {
    return std::find(set.begin(), set.end(), s) != set.end();
  };
  if (in(a)) return true;
  const size_t at = a.rfind('@');
  if (at == std::string::npos) return false;
  return in(std::string_view(a).substr(at + 1));
}

std::string shortID(std::string_view text) {
  uint32_t h = 2166136261u;
  for (unsigned char c : text) {
    h ^= c;
    h *= 16777619u;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(6, '0');
  for (int i = 0; i < 6; ++i) out[i] = kHex[(h >> (4 * i)) & 0xF];
  return out;
}

std::string docKinds(const Doc& d) {
  std::vector<std::string> kinds;
  for (const Table& t : d.tables)
    if (!t.kind.empty() && std::find(kinds.begin(), kinds.end(), t.kind) == kinds.end())
      kinds.push_back(t.kind);
  return brinmar::joined(kinds, ",");
}

}  // namespace brinmar::docs
