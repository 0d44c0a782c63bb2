// The AI settings in ai.json, the model table, readiness and the settings view.

#include <fmt/format.h>

#include <cmath>
#include <mutex>

#include "ai/ai.h"
#include "core/clock.h"
#include "core/sample_mode.h"
#include "core/settings.h"
#include "core/store.h"
#include "platform/secret.h"
#include "platform/text.h"

namespace brinmar {
namespace {

constexpr std::string_view kFile = "ai.json";
// Besides masking, this is a marker: aiProxyShown() puts it where the password was, and
// aiConfApply() takes it coming back as "password unchanged". The two must keep using the same
// text.
constexpr std::string_view kEllipsis = "…";

std::mutex aiMu;  // the record and its loaded flag; taken before the store lock
// Read and written only with aiMu held; other code gets a copy from aiGet().
AIConf conf;
bool loaded = false;

// An empty `provider` matches any. The pointer leads into the static model table, so it stays
// valid, and it is null for an unknown id.
const aiModel* findModel(std::string_view id, std::string_view provider = {}) {
  for (const aiModel& m : aiModels())
    if (m.id == id && (provider.empty() || m.provider == provider)) return &m;
  return nullptr;
}

// The month is zero-padded, so April gives "-04". Usage is matched against this string by
// equality.
std::string curMonth() {
  const Civil c = now().civil();
  return fmt::format("{:04}-{:02}", c.year, c.month);
}

// The proxy address split at its password: the address without it and the password.
struct ProxyParts {
  std::string bare, pass;
  // Tells "user:@host", which has an empty password, from "user@host", which has none.
  bool hasPass = false;
};
ProxyParts splitProxy(std::string_view proxy) {
  ProxyParts out{std::string(proxy), {}, false};
  const size_t scheme = proxy.find("://");
  const size_t authStart = scheme == std::string_view::npos ? 0 : scheme + 3;
  // Ending the search at the path, query or fragment keeps an "@" further along from being read as
  // the end of a user name.
  const size_t authEnd = proxy.find_first_of("/?#", authStart);
  const std::string_view auth = proxy.substr(
      authStart, authEnd == std::string_view::npos ? std::string_view::npos : authEnd - authStart);
  const size_t at = auth.rfind('@');
  if (at == std::string_view::npos) return out;
  const std::string_view user = auth.substr(0, at);
  const size_t colon = user.find(':');
  if (colon == std::string_view::npos) return out;
  out.hasPass = true;
  out.pass = std::string(user.substr(colon + 1));
  out.bare = std::string(proxy.substr(0, authStart)) + std::string(user.substr(0, colon)) +
             std::string(proxy.substr(authStart + at));
  return out;
}

// The proxy with `pass` put back after its user name.
std::string withPass(std::string_view bare, std::string_view pass) {
  const size_t scheme = bare.find("://");
  const size_t authStart = scheme == std::string_view::npos ? 0 : scheme + 3;
  const size_t authEnd = bare.find_first_of("/?#", authStart);
  const size_t at = bare.substr(0, authEnd).rfind('@');
  // With no user name there is nowhere to put a password, so the address is returned as it came.
  // An "@" before the scheme's end does not count as one.
  if (at == std::string_view::npos || at < authStart) return std::string(bare);
  return std::string(bare.substr(0, at)) + ":" + std::string(pass) + std::string(bare.substr(at));
}

// Secrets read in their clear form are protected now; they reach the file at the next write.
void protectPlain(AIConf& c) {
  // The prefix marks a value that is already protected, so loading the same file again does not
  // protect it twice.
  if (!c.installSig.empty() && !c.installSig.starts_with("dpapi:"))
    c.installSig = protectSecret(c.installSig);
  if (ProxyParts p = splitProxy(c.proxy); p.hasPass) {
    c.proxy = p.bare;
    c.proxyPassEnc = p.pass.empty() ? std::string() : protectSecret(p.pass);
  }
}

// Works on the record passed in, because aiServerURL() goes through aiGet(), which would lock aiMu
// while loadLocked() is running under it.
bool relayAvailable(const AIConf& c) {
  return !aiServerFlagURL().empty() || !trimSpace(c.server).empty();
}

// Steps 1-7 of loading; the caller holds aiMu.
void loadLocked() {
  AIConf c;
  // These are starting values, set before the file is read so that its own choices can replace
  // them.
  if (!aiServerFlagURL().empty()) {
    c.provider = "brinmar";
    c.enabled = true;
  }
  // A file saying `enabled` false keeps AI off even when the relay is taken below.
  bool fileSaysOff = false;
  {
    // The raw form is read first because AIConf cannot tell an explicit `enabled` false from a
    // missing one. Only a real boolean false counts as off.
    Json raw;
    loadJSON(kFile, raw);
    if (const Json* e = raw.is_object() ? jfind(raw, "enabled") : nullptr)
      fileSaysOff = e->is_boolean() && !e->get<bool>();
    if (raw.is_object()) loadJSON(kFile, c);
  }
  // An id that is no longer in the table, or belongs to the other provider, falls back to a
  // default, so later code finds a known model.
  if (!findModel(c.model, "anthropic")) c.model = aiModels()[0].id;
  if (!findModel(c.gModel, "gemini")) c.gModel = "gemini-3.8-flash";
  const bool relay = relayAvailable(c);
  if (c.provider == "brinmar" && !relay) c.provider = "anthropic";
  if (c.provider != "anthropic" && c.provider != "gemini" && c.provider != "brinmar")
    c.provider = "anthropic";
  // With a relay at hand and no key stored, a direct provider could not work, so the relay
  // replaces it. A file with only "gemini" as provider ends up on the relay and enabled; with
  // `enabled` false added, it ends up on the relay and off.
  if (relay && c.provider != "brinmar" && c.keyEnc.empty() && c.gKeyEnc.empty()) {
    c.provider = "brinmar";
    c.enabled = !fileSaysOff;
  }
  protectPlain(c);
  conf = std::move(c);
  loaded = true;
}

// A record from an earlier month is shown as zeros without being changed; aiCount() resets it at
// the next call.
Json usageView(const AIUsage& u) {
  if (u.month == curMonth()) return u;
  return AIUsage{.month = curMonth()};
}

}  // namespace

void to_json(Json& j, const aiResp& r) {
  j = Json::object();
  putIf(j, "text", r.text, !r.text.empty());
  if (!r.data.empty()) {
    // `data` holds JSON as text and is put in as a real value, not as a quoted string. Text that
    // does not parse is left out.
    if (auto d = jsonParse(r.data)) j["data"] = *d;
  }
  j["in"] = r.in;
  j["out"] = r.out;
  j["usd"] = r.usd;
  j["model"] = r.model;
  j["ms"] = r.ms;
  j["bytes"] = r.bytes;
  putIf(j, "demo", r.demo, r.demo);
}

void to_json(Json& j, const AIUsage& u) {
  j = Json{{"month", u.month},   {"calls", u.calls}, {"inTok", u.inTok},
           {"outTok", u.outTok}, {"usd", u.usd},     {"bytes", u.bytes}};
}
void from_json(const Json& j, AIUsage& u) {
  jread(j, "month", u.month);
  jread(j, "calls", u.calls);
  jread(j, "inTok", u.inTok);
  jread(j, "outTok", u.outTok);
  jread(j, "usd", u.usd);
  jread(j, "bytes", u.bytes);
}

// This is also the form written to ai.json. Each name must match the one in from_json() below, or
// the field is lost between a save and the next load.
void to_json(Json& j, const AIConf& c) {
  j = Json::object();
  j["enabled"] = c.enabled;
  j["provider"] = c.provider;
  putIf(j, "keyEnc", c.keyEnc, !c.keyEnc.empty());
  putIf(j, "gKeyEnc", c.gKeyEnc, !c.gKeyEnc.empty());
  j["model"] = c.model;
  j["gModel"] = c.gModel;
  putIf(j, "proxy", c.proxy, !c.proxy.empty());
  putIf(j, "proxyPassEnc", c.proxyPassEnc, !c.proxyPassEnc.empty());
  j["budgetUSD"] = c.budgetUSD;
  j["usage"] = c.usage;
  putIf(j, "server", c.server, !c.server.empty());
  putIf(j, "installId", c.installId, !c.installId.empty());
  putIf(j, "installSig", c.installSig, !c.installSig.empty());
  putIf(j, "noticed", c.noticed, c.noticed);
  putIf(j, "images", c.images, c.images);
}
void from_json(const Json& j, AIConf& c) {
  jread(j, "enabled", c.enabled);
  jread(j, "provider", c.provider);
  jread(j, "keyEnc", c.keyEnc);
  jread(j, "gKeyEnc", c.gKeyEnc);
  jread(j, "model", c.model);
  jread(j, "gModel", c.gModel);
  jread(j, "proxy", c.proxy);
  jread(j, "proxyPassEnc", c.proxyPassEnc);
  jread(j, "budgetUSD", c.budgetUSD);
  jread(j, "usage", c.usage);
  jread(j, "server", c.server);
  jread(j, "installId", c.installId);
  jread(j, "installSig", c.installSig);
  jread(j, "noticed", c.noticed);
  jread(j, "images", c.images);
}

void to_json(Json& j, const aiModel& m) {
  j = Json{{"id", m.id}, {"name", m.name}, {"provider", m.provider}, {"in", m.in}, {"out", m.out}};
  putIf(j, "free", m.free, m.free);
}

const std::vector<aiModel>& aiModels() {
  // The first row is the default for the direct Anthropic route. "gemini-3.8-flash" must stay in
  // the table, because aiCur() dereferences its lookup without a check. The two numbers are
  // dollars per million input and output tokens.
  static const std::vector<aiModel> kModels = {
      {"claude-sonnet-5-5", "Claude Sonnet 5.5", "anthropic", 2.0, 10.0, false},
      {"claude-haiku-5-5", "Claude Haiku 5.5", "anthropic", 0.1, 0.5, false},
      {"gemini-3.8-flash", "Gemini 3.8 Flash", "gemini", 0, 0, true},
      {"gemini-3.5-flash-lite", "Gemini 3.5 Flash-Lite", "gemini", 0, 0, true},
  };
  return kModels;
}

// The match is exact and case-sensitive, so "zh" without a script finds nothing.
std::optional<std::string> langName(std::string_view code) {
  struct Row {
    std::string_view code, name;
  };
  static constexpr Row kNames[] = {
      {"ru", "Russian"},
      {"en", "English"},
      {"uk", "Ukrainian"},
      {"zh-Hans", "Chinese (Simplified)"},
      {"zh-Hant", "Chinese (Traditional)"},
      {"es", "Spanish"},
      {"pt", "Portuguese"},
      {"fr", "French"},
      {"de", "German"},
      {"it", "Italian"},
      {"tr", "Turkish"},
      {"el", "Greek"},
      {"pl", "Polish"},
      {"nl", "Dutch"},
      {"ja", "Japanese"},
      {"ko", "Korean"},
      {"id", "Indonesian"},
      {"vi", "Vietnamese"},
      {"ar", "Arabic"},
      {"hi", "Hindi"},
      {"tl", "Filipino (Tagalog)"},
      {"lv", "Latvian"},
      {"lt", "Lithuanian"},
      {"et", "Estonian"},
      {"bg", "Bulgarian"},
      {"ro", "Romanian"},
      {"hr", "Croatian"},
      {"sr", "Serbian"},
      {"be", "Belarusian"},
      {"ka", "Georgian"},
      {"az", "Azerbaijani"},
      {"fi", "Finnish"},
      {"sv", "Swedish"},
      {"nb", "Norwegian"},
      {"da", "Danish"},
      {"cs", "Czech"},
      {"sk", "Slovak"},
      {"hu", "Hungarian"},
      {"he", "Hebrew"},
      {"fa", "Persian"},
      {"th", "Thai"},
      {"ms", "Malay"},
  };
  for (const Row& r : kNames)
    if (r.code == code) return std::string(r.name);
  return std::nullopt;
}

// The address in the settings comes before the command-line one; an empty result means there is no
// relay.
std::string aiServerURL() {
  const std::string s(trimSpace(aiGet().server));
  return s.empty() ? aiServerFlagURL() : s;
}

// The first call loads the file. The result is a copy, so callers may read it without the lock,
// and changing it has no effect until it is put back.
AIConf aiGet() {
  std::lock_guard lock(aiMu);
  if (!loaded) loadLocked();
  return conf;
}

// Replaces the whole record, usage included. Memory changes even if the save fails, and the
// returned Status speaks for the save alone. Setting `loaded` keeps a later read of the file from
// undoing the change.
Status aiPut(AIConf c) {
  {
    std::lock_guard lock(aiMu);
    conf = c;
    loaded = true;
  }
  return saveJSON(kFile, c);
}

// Load, change and save happen under one lock, so parallel updates are not lost. `f` must not call
// aiGet() or anything else that takes aiMu, since std::mutex cannot be locked twice by one thread.
void aiUpdate(const std::function<void(AIConf&)>& f) {
  std::lock_guard lock(aiMu);
  if (!loaded) loadLocked();
  f(conf);
  (void)saveJSON(kFile, conf);  // the change stays in memory
}

// The relay has no user key. Any provider name other than "gemini" gets the Anthropic key.
std::string aiKeyFor(std::string_view provider) {
  if (provider == "brinmar") return {};
  const AIConf c = aiGet();
  return std::string(trimSpace(unprotectSecret(provider == "gemini" ? c.gKeyEnc : c.keyEnc)));
}

std::string aiKey() { return aiKeyFor(aiGet().provider); }

// The relay always uses one fixed model, whatever `gModel` says. The fallbacks cover records
// stored through aiPut(), which does not check model ids.
aiModel aiCur() {
  const AIConf c = aiGet();
  if (c.provider == "brinmar") return *findModel("gemini-3.8-flash");
  if (c.provider == "gemini") {
    const aiModel* m = findModel(c.gModel);
    return m ? *m : *findModel("gemini-3.8-flash");
  }
  const aiModel* m = findModel(c.model);
  return m ? *m : aiModels()[0];
}

// A saved key turns the demo off even in sample mode. With the relay as provider the key is always
// empty, so sample mode alone decides.
bool aiDemo() { return mockMode() && aiKey().empty(); }

// The first obstacle decides the code: a missing address or key is reported before AI being
// switched off, and the budget comes last. The relay path returns before the budget check.
Status aiReady() {
  if (aiDemo()) return {};
  const AIConf c = aiGet();
  if (c.provider == "brinmar") {
    if (aiServerURL().empty()) return fail("ai_nokey");
    return c.enabled ? Status{} : fail("ai_off");
  }
  if (aiKey().empty()) return fail("ai_nokey");
  if (!c.enabled) return fail("ai_off");
  // A budget of 0 means no limit, and spending from an earlier month does not count. Reaching the
  // limit is enough: 5.00 spent of 5.00 fails with the detail "5.00".
  if (c.budgetUSD > 0 && c.usage.month == curMonth() && c.usage.usd >= c.budgetUSD)
    return fail("ai_budget", fmt::format("{:.2f}", c.budgetUSD));
  return {};
}

// "sk-test-key-0042" becomes "…0042". Keys of up to six characters show nothing of themselves, as
// four characters would give most of them away.
std::string aiMaskKey(std::string_view key) {
  if (key.empty()) return {};
  if (key.size() <= 6) return std::string(kEllipsis);
  return std::string(kEllipsis) + std::string(key.substr(key.size() - 4));
}

// The result holds the password in clear form, so it is for connecting; anything displayed goes
// through aiProxyShown().
std::string aiProxyURL(const AIConf& c) {
  if (c.proxyPassEnc.empty()) return c.proxy;
  return withPass(c.proxy, unprotectSecret(c.proxyPassEnc));
}

std::string aiProxyShown(const AIConf& c) {
  if (c.proxyPassEnc.empty()) return c.proxy;
  return withPass(c.proxy, kEllipsis);
}

Json aiState() {
  const AIConf c = aiGet();
  const aiModel cur = aiCur();
  Json keys = Json{{"anthropic", aiMaskKey(aiKeyFor("anthropic"))},
                   {"gemini", aiMaskKey(aiKeyFor("gemini"))}};
  Json j = Json::object();
  j["enabled"] = c.enabled;
  j["provider"] = c.provider;
  j["hasKey"] = !aiKey().empty();
  j["ready"] = aiReady().has_value();
  j["builtin"] = !aiServerURL().empty();
  j["noticed"] = c.noticed;
  // Null tells the reader of this view that no relay status has been cached yet.
  if (auto srv = aiServerCached()) {
    j["server"] = *srv;
  } else {
    j["server"] = nullptr;
  }
  j["keys"] = std::move(keys);
  j["model"] = c.model;
  j["gModel"] = c.gModel;
  j["cur"] = cur;
  j["models"] = aiModels();
  j["proxy"] = aiProxyShown(c);
  j["budgetUSD"] = c.budgetUSD;
  j["usage"] = usageView(c.usage);
  j["demo"] = aiDemo();
  j["images"] = c.images;
  return j;
}

// Changes only the copy and returns it; storing it is up to the caller. A field that is absent,
// has the wrong type or fails its check keeps its old value.
AIConf aiConfApply(AIConf c, const Json& body) {
  if (!body.is_object()) return c;
  auto str = [&body](const char* name) -> std::optional<std::string> {
    const Json* v = jfind(body, name);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
  };
  auto flag = [&body](const char* name) -> std::optional<bool> {
    const Json* v = jfind(body, name);
    if (!v || !v->is_boolean()) return std::nullopt;
    return v->get<bool>();
  };
  if (auto v = flag("enabled")) c.enabled = *v;
  if (auto v = str("provider")) {
    if (*v == "anthropic" || *v == "gemini") c.provider = *v;
    // The relay can be chosen only when an address for it exists; otherwise the request is
    // ignored.
    const std::string relay(trimSpace(c.server));
    if (*v == "brinmar" && (!relay.empty() || !aiServerFlagURL().empty())) c.provider = *v;
  }
  if (auto v = str("proxy")) {
    const std::string p(trimSpace(*v));
    const ProxyParts parts = splitProxy(p);
    if (!parts.hasPass) {
      c.proxy = p;
      c.proxyPassEnc.clear();
    } else if (parts.pass != kEllipsis) {
      c.proxy = parts.bare;
      c.proxyPassEnc = parts.pass.empty() ? std::string() : protectSecret(parts.pass);
    } else {
      c.proxy = parts.bare;  // the shown form: the stored password stays
    }
  }
  if (const Json* v = jfind(body, "budgetUSD"); v && v->is_number()) {
    // Negative, infinite and NaN amounts are ignored; 0 is accepted and removes the limit.
    const double b = v->get<double>();
    if (std::isfinite(b) && b >= 0) c.budgetUSD = b;
  }
  // A blank key means no change, so a form can be sent without retyping it; "-" deletes the key.
  // If protecting the new key gives nothing, the old one stays.
  auto key = [](std::string& stored, const std::optional<std::string>& given) {
    if (!given) return;
    const std::string k(trimSpace(*given));
    if (k.empty()) return;
    if (k == "-") {
      stored.clear();
      return;
    }
    if (std::string enc = protectSecret(k); !enc.empty()) stored = std::move(enc);
  };
  key(c.keyEnc, str("key"));
  key(c.gKeyEnc, str("gKey"));
  if (auto v = str("model"); v && findModel(*v, "anthropic")) c.model = *v;
  if (auto v = str("gModel"); v && findModel(*v, "gemini")) c.gModel = *v;
  if (auto v = flag("noticed")) c.noticed = *v;
  if (auto v = flag("images")) c.images = *v;
  return c;
}

// Touches only the record it is given and neither locks nor saves, so a change to the live one has
// to run inside aiUpdate(). The first call of a new month starts from zeros and leaves `calls` at
// 1.
void aiCount(AIConf& c, int64_t in, int64_t out, double usd, int64_t bytes) {
  const std::string month = curMonth();
  if (c.usage.month != month) c.usage = AIUsage{.month = month};
  c.usage.calls++;
  c.usage.inTok += in;
  c.usage.outTok += out;
  c.usage.usd += usd;
  c.usage.bytes += bytes;
}

// Forgets the memory but not ai.json, so the next aiGet() loads from the file again. The inner
// block releases aiMu before the relay's state is reset.
void resetAIForTest() {
  {
    std::lock_guard lock(aiMu);
    conf = AIConf{};
    loaded = false;
  }
  resetRelayForTest();
}

}  // namespace brinmar
