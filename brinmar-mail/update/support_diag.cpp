#include "update/support_diag.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>

#include "ai/ai.h"
#include "bridge/mail_state.h"
#include "core/clock.h"
#include "core/routes.h"
#include "core/sample_mode.h"
#include "core/settings.h"
#include "core/store.h"
#include "crew/crew.h"
#include "platform/probes.h"
#include "platform/text.h"
#include "reports/report.h"
#include "sources/sources.h"
#include "update/support_mask.h"
#include "update/update.h"

namespace brinmar {
namespace {

constexpr std::streamoff kLogReadMax = std::streamoff(2) << 20;
constexpr size_t kLineMax = 400;

// The last 2 MiB of a file; "" when it cannot be read.
std::string tailOf(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return {};
  f.seekg(0, std::ios::end);
  const std::streamoff size = f.tellg();
  if (size <= 0) return {};
  const std::streamoff from = std::max<std::streamoff>(0, size - kLogReadMax);
  f.seekg(from);
  std::string out(size_t(size - from), '\0');
  f.read(out.data(), std::streamsize(out.size()));
  out.resize(size_t(f.gcount()));
  return out;
}

}  // namespace

const std::vector<std::string_view> supDiagKeys = {
    "app", "version", "os", "lang", "screen", "time", "tz",
    "mail", "settings", "ai", "docs", "update", "counts", "log"};

std::vector<std::string> supportLogTail(size_t n) {
  std::vector<std::string> lines;
  for (const char* name : {"log.txt.old", "log.txt"}) {
    const std::string text = tailOf(dataDir() + "/" + name);
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      const std::string_view line = trimSpace(std::string_view(text).substr(at, end - at));
      if (!line.empty()) lines.emplace_back(line);
      at = end + 1;
    }
  }
  if (lines.size() > n) lines.erase(lines.begin(), lines.end() - std::ptrdiff_t(n));
  for (std::string& l : lines) {
    l = fixUTF8(l);
    if (runeCount(l) > kLineMax) l = std::string(firstRunes(l, kLineMax)) + "…";
    l = supportMask(l);
  }
  return lines;
}

Json sortedKeys(const Json& v) {
  if (v.is_array()) {
    Json out = Json::array();
    for (const Json& e : v) out.push_back(sortedKeys(e));
    return out;
  }
  if (!v.is_object()) return v;
  std::map<std::string, const Json*> order;
  for (const auto& [k, e] : v.items()) order.emplace(k, &e);
  Json out = Json::object();
  for (const auto& [k, e] : order) out[k] = sortedKeys(*e);
  return out;
}

Json supportDiag(RouteCtx& s, std::string_view screen) {
  const MailStatus st = getBridge(s.a)->Status(false);
  const AIConf ai = aiGet();
  const Json upd = updState();
  Profile p;
  Json counts;
  {
    std::lock_guard lock(s.a.mu);
    p = s.a.profile;
    counts = {{"reports", reportsOf(s.a).reports.size()},
              {"portCalls", reportsOf(s.a).ports.size()},
              {"certs", crewOf(s.a).certs.size()},
              {"crew", crewOf(s.a).crew.size()},
              {"sources", sourcesOf(s.a).sources.size()},
              {"templates", s.a.templates.size()},
              {"inboxScanned", mailOf(s.a).cache.inbox.size()}};
  }
  Json mail = {{"mode", st.mode},
               {"mock", st.mock},
               {"installed", st.installed},
               {"running", st.running},
               {"connected", st.connected},
               {"version", st.version},
               {"versionName", st.versionName},
               {"newOutlook", st.newOutlook},
               {"guard", st.guard}};
  Json types = Json::array();
  if (st.accounts)
    for (const Account& a : *st.accounts) types.push_back(a.type);
  mail["accounts"] = types.size();
  mail["accountTypes"] = std::move(types);
  if (st.err) mail["err"] = st.err->code;
  if (!st.reason.empty()) mail["reason"] = st.reason;

  const Json settings = {{"setupDone", p.setupDone},
                         {"outlookMode", p.outlookMode},
                         {"htmlReports", p.htmlReports},
                         {"readBodies", p.readBodies},
                         {"scanDays", p.scanDays},
                         {"extraFolders", p.extraFolders ? p.extraFolders->size() : 0},
                         {"groups", p.groups.size()},
                         {"link", p.link},
                         {"linkKbps", p.linkKbps},
                         {"limitKB", p.limitKB},
                         {"noonRemind", p.noonRemind},
                         {"briefOn", p.briefOn},
                         {"deadlineRemindH", p.deadlineRemindH},
                         {"certWarnDays", p.certWarnDays},
                         {"myLang", p.myLang},
                         {"autoTr", p.autoTr},
                         {"shipSystem", p.shipSystem},
                         {"demo", s.demo},
                         {"mock", mockMode()}};
  const Json aiOut = {{"enabled", ai.enabled},
                      {"provider", ai.provider},
                      {"model", ai.provider == "gemini" ? ai.gModel : ai.model},
                      {"ownKey", !ai.keyEnc.empty() || !ai.gKeyEnc.empty()},
                      {"images", ai.images},
                      {"proxyOn", !trimSpace(ai.proxy).empty()}};

  Time t = now();
  t.utc = std::chrono::floor<std::chrono::seconds>(t.utc);
  Json d = {{"app", "Brinmar Mail " + std::string(appVersion)},
            {"version", std::string(appVersion)},
            {"os", osVersion()},
            {"lang", curUILang()},
            {"screen", std::string(screen)},
            {"time", formatRFC3339(t)},
            {"tz", tzLabel(p.tz)},
            {"mail", std::move(mail)},
            {"settings", settings},
            {"ai", aiOut},
            {"docs", s.docs != nullptr},
            {"update", {{"auto", upd.value("auto", false)}, {"store", upd.value("store", false)}}},
            {"counts", std::move(counts)},
            {"log", supportLogTail(40)}};
  // Through text and back, as plain values, before the masks see it.
  auto plain = jsonParse(d.dump());
  return sortedKeys(supMaskAny(plain ? *plain : d));
}

Result<Json> supportCleanDiag(std::string_view text) {
  auto j = jsonParse(text);
  if (!j || !j->is_object()) return fail("bad_request", "diag");
  Json out = Json::object();
  for (const auto& [k, v] : j->items())
    if (std::find(supDiagKeys.begin(), supDiagKeys.end(), k) != supDiagKeys.end())
      out[k] = supMaskAny(v);
  return sortedKeys(out);
}

}  // namespace brinmar
