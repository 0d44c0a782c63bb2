// The outbound client on the AI settings' proxy and the program's side of the maker's AI
// relay: identity, registration, headers, the model call and the quota status with its cache.

#include <fmt/format.h>

#include <atomic>
#include <charconv>
#include <mutex>
#include <system_error>
#include <thread>

#include "ai/ai.h"
#include "core/net.h"
#include "core/sample_mode.h"
#include "core/settings.h"
#include "platform/secret.h"
#include "platform/secure.h"
#include "platform/text.h"

#ifndef BRINMAR_RELAY_TOKEN
#define BRINMAR_RELAY_TOKEN ""
#endif

namespace brinmar {
namespace {

// The client token the relay expects: a setting of the build, never logged.
constexpr std::string_view kRelayToken = BRINMAR_RELAY_TOKEN;

std::mutex aiSrvMu;  // leaf: the cached status
std::optional<aiSrvInfo> cached;
std::function<int64_t()> clockFn;
std::atomic<bool> fetching{false};

int64_t wallMs() {
  std::function<int64_t()> f;
  {
    std::lock_guard lock(aiSrvMu);
    f = clockFn;
  }
  if (f) return f();
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string userAgent() { return "Brinmar/" + std::string(appVersion); }

void store(const aiSrvInfo& s) {
  std::lock_guard lock(aiSrvMu);
  cached = s;
}

aiSrvInfo fetchStatus() {
  aiSrvInfo s;
  if (aiServerURL().empty()) {
    s.err = "ai_nokey";
  } else if (mockMode()) {
    s = aiSrvInfo{.ok = true, .paid = false, .left = 50, .perShip = 50};
  } else {
    NetReq req{.method = "GET", .url = aiRelayURL("status=1"), .maxBody = 64 << 10};
    aiRelayHeaders(req);
    auto r = netClient(std::chrono::seconds(25)).send(std::move(req));
    if (!r) {
      s.err = "ai_net";
    } else {
      auto j = r->status == 200 && !r->cut ? jsonParse(r->body) : std::nullopt;
      aiSrvInfo got;
      bool ok = j && j->is_object();
      if (ok) {
        try {
          from_json(*j, got);
        } catch (const Json::exception&) {
          ok = false;
        }
      }
      if (!ok) {
        s.err = "ai_server";
      } else {
        s = got;
        if (!s.ok && s.err.empty()) s.err = "ai_server";
      }
    }
  }
  s.at = wallMs();
  return s;
}

}  // namespace

NetClient netClient(std::chrono::milliseconds timeout) {
  NetClient c{.timeout = timeout};
  if (auto p = proxyFor(aiProxyURL(aiGet()))) c.proxy = *p;
  return c;
}

void to_json(Json& j, const aiSrvInfo& s) {
  j = Json{{"ok", s.ok}, {"paid", s.paid}, {"left", s.left}, {"perShip", s.perShip}};
  putIf(j, "err", s.err, !s.err.empty());
  j["at"] = s.at;
}
void from_json(const Json& j, aiSrvInfo& s) {
  jread(j, "ok", s.ok);
  jread(j, "paid", s.paid);
  jread(j, "left", s.left);
  jread(j, "perShip", s.perShip);
  jread(j, "err", s.err);
  jread(j, "at", s.at);
}

std::string aiRelayURL(std::string_view query) {
  const std::string base = aiServerURL();
  return base + (base.find('?') == std::string::npos ? "?" : "&") + std::string(query);
}

std::string aiInstallID() {
  std::string id = aiGet().installId;
  if (!id.empty()) return id;
  aiUpdate([&id](AIConf& c) {
    if (c.installId.empty()) c.installId = hexEncode(randomBytes(16));
    id = c.installId;
  });
  return id;
}

Status aiRegister(bool force) {
  if (!force && !aiGet().installSig.empty()) return {};
  NetReq req{.url = aiRelayURL("register=1"), .maxBody = 16 << 10};
  req.headers = {{"X-Brinmar-Token", std::string(kRelayToken)},
                 {"X-Brinmar-Install", aiInstallID()},
                 {"User-Agent", userAgent()}};
  auto r = netClient(std::chrono::seconds(30)).send(std::move(req));
  if (!r) return fail("ai_net", r.error().detail.empty() ? r.error().code : r.error().detail);
  std::string sig, status;
  if (auto j = jsonParse(r->body); j && j->is_object()) {
    if (const Json* s = jfind(*j, "sig"); s && s->is_string()) sig = s->get<std::string>();
    if (const Json* e = jfind(*j, "error"); e && e->is_object())
      if (const Json* s = jfind(*e, "status"); s && s->is_string()) status = s->get<std::string>();
  }
  if (r->status == 200 && sig.size() >= 32) {
    const std::string enc = protectSecret(sig);
    aiUpdate([&enc](AIConf& c) { c.installSig = enc; });
    return {};
  }
  if (status == "BRINMAR_REGLIMIT") return fail("ai_busy", "register limit");
  return fail("ai_server", fmt::format("register {}", r->status));
}

void aiRelayHeaders(NetReq& req) {
  const std::string id = aiInstallID();
  const std::string sig = unprotectSecret(aiGet().installSig);
  req.headers.emplace_back("X-Brinmar-Token", std::string(kRelayToken));
  req.headers.emplace_back("X-Brinmar-Install", id);
  req.headers.emplace_back("X-Brinmar-Sig", sig);
  req.headers.emplace_back("X-Brinmar-Version", std::string(appVersion));
  req.headers.emplace_back("User-Agent", userAgent());
}

Result<aiPost> relayPost(std::string_view model, std::string_view body) {
  NetReq req{.url = aiRelayURL("model=" + queryEscape(model)), .body = std::string(body)};
  aiRelayHeaders(req);
  req.headers.emplace_back("content-type", "application/json");
  return httpPost(req);
}

std::optional<aiSrvInfo> aiServerCached() {
  std::lock_guard lock(aiSrvMu);
  return cached;
}

aiSrvInfo aiServerStatus(bool force) {
  if (!force) {
    if (auto c = aiServerCached(); c && wallMs() - c->at < 30 * 60 * 1000) return *c;
  }
  aiSrvInfo s = fetchStatus();
  store(s);
  return s;
}

void aiServerLeft(std::string_view value) {
  const std::string_view v = trimSpace(value);
  int64_t n = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  if (v.empty() || ec != std::errc{} || end != v.data() + v.size()) return;
  std::lock_guard lock(aiSrvMu);
  if (cached) cached->left = n;
}

bool aiPrivateBlocked() {
  if (aiGet().provider != "brinmar" || aiDemo()) return false;
  return !aiServerStatus(false).paid;
}

bool aiPrivateBlockedCached() {
  if (aiGet().provider != "brinmar" || aiDemo()) return false;
  const auto c = aiServerCached();
  if (!c || wallMs() - c->at >= 30 * 60 * 1000) {
    // One fetch at a time, off the caller's thread: the caller may hold a lock.
    if (!fetching.exchange(true)) {
      try {
        std::thread([] {
          (void)aiServerStatus(true);
          fetching = false;
        }).detach();
      } catch (const std::system_error&) {
        fetching = false;  // no thread now: the next caller tries again
      }
    }
  }
  return !c || !c->paid;
}

std::string aiErrText(std::string_view code, std::string_view lang) {
  const bool en = lang == "en";
  if (code == "ai_daily")
    return en ? "Today's AI request limit for this ship is used up — it resets tomorrow."
              : "Дневной лимит запросов к ИИ для этого судна исчерпан — завтра снова будет "
                "доступен.";
  if (code == "ai_server")
    return en ? "The Brinmar AI server is unavailable — try again later."
              : "Сервер ИИ Brinmar сейчас недоступен — попробуйте позже.";
  if (code == "ai_busyday")
    return en ? "The shared Brinmar AI quota is used up for today — it resets tomorrow."
              : "Общий лимит ИИ Brinmar на сегодня исчерпан — завтра снова будет доступен.";
  if (code == "ai_private")
    return en ? "Scans and passport data are not sent to the free AI."
              : "Сканы и паспортные данные через бесплатный ИИ не отправляются.";
  return {};
}

void setAIClockForTest(std::function<int64_t()> nowMs) {
  std::lock_guard lock(aiSrvMu);
  clockFn = std::move(nowMs);
}

void resetRelayForTest() {
  while (fetching) std::this_thread::yield();  // a background fetch ends first
  std::lock_guard lock(aiSrvMu);
  cached.reset();
  clockFn = nullptr;
}

}  // namespace brinmar
