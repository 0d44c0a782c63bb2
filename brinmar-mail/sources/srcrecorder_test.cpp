// The network recorder: against a scripted DevTools endpoint (exact event orders), and against
// Debian's chromium on a loopback portal.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/process.h"
#include "platform/test_dir.h"
#include "platform/test_env.h"
#include "platform/test_log.h"
#include "sources/cdp.h"
#include "sources/src_driver.h"
#include "sources/srclearn.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;

// One DevTools WebSocket peer on loopback: answers each command through `answer` (none: an
// empty result) and may send events of its own from there.
class DevToolsPeer {
 public:
  using Answer = std::function<void(DevToolsPeer&, const Json& cmd)>;
  explicit DevToolsPeer(Answer a) : answer_(std::move(a)) {
    lfd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(lfd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(lfd_, 1);
    ::getsockname(lfd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~DevToolsPeer() {
    ::shutdown(lfd_, SHUT_RDWR);
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(lfd_);
    if (fd_ >= 0) ::close(fd_);
  }
  std::string url() const {
    return "ws://127.0.0.1:" + std::to_string(port_) + "/devtools/browser/x";
  }

  void send(const Json& msg) {
    const std::string p = msg.dump();
    std::string f(1, char(0x81));
    if (p.size() < 126) {
      f.push_back(char(p.size()));
    } else if (p.size() < 65536) {
      f.push_back(char(126));
      f.push_back(char(p.size() >> 8));
      f.push_back(char(p.size()));
    } else {
      f.push_back(char(127));
      for (int i = 7; i >= 0; --i) f.push_back(char(uint64_t(p.size()) >> (8 * i)));
    }
    f += p;
    for (size_t at = 0; at < f.size();) {
      const ssize_t n = ::send(fd_, f.data() + at, f.size() - at, MSG_NOSIGNAL);
      if (n <= 0) return;
      at += size_t(n);
    }
  }
  void event(const std::string& sid, const std::string& method, Json params) {
    Json m = {{"method", method}, {"params", std::move(params)}};
    if (!sid.empty()) m["sessionId"] = sid;
    send(m);
  }
  void reply(const Json& cmd, Json result) {
    send({{"id", cmd["id"]}, {"result", std::move(result)}});
  }
  void error(const Json& cmd, const std::string& message) {
    send({{"id", cmd["id"]}, {"error", {{"code", -32000}, {"message", message}}}});
  }

 private:
  bool readN(std::string& out, size_t n) {
    out.assign(n, '\0');
    for (size_t at = 0; at < n;) {
      const ssize_t k = ::recv(fd_, out.data() + at, n - at, 0);
      if (k <= 0) return false;
      at += size_t(k);
    }
    return true;
  }
  void serve() {
    fd_ = ::accept4(lfd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd_ < 0) return;
    std::string head;
    for (char c = 0; !head.ends_with("\r\n\r\n") && ::recv(fd_, &c, 1, 0) == 1;) head.push_back(c);
    const size_t k = head.find("Sec-WebSocket-Key: ") + 19;
    const std::string key = head.substr(k, head.find("\r\n", k) - k);
    const std::string ok =
        "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Accept: " +
        wsAccept(key) + "\r\n\r\n";
    ::send(fd_, ok.data(), ok.size(), MSG_NOSIGNAL);
    for (;;) {
      std::string h, ext, mask, payload;
      if (!readN(h, 2)) return;
      uint64_t len = uint8_t(h[1]) & 0x7f;
      if (len >= 126) {
        if (!readN(ext, len == 126 ? 2 : 8)) return;
        len = 0;
        for (unsigned char b : ext) len = (len << 8) | b;
      }
      if (!readN(mask, 4) || !readN(payload, size_t(len))) return;
      for (size_t i = 0; i < payload.size(); ++i) payload[i] ^= mask[i % 4];
      if ((h[0] & 0x0f) == 8) return;  // close
      auto cmd = jsonParse(payload);
      if (!cmd) continue;
      if (answer_) answer_(*this, *cmd);
      if (!answered_.exchange(false)) reply(*cmd, Json::object());
    }
  }
  Answer answer_;
  int lfd_ = -1, fd_ = -1, port_ = 0;
  std::thread thread_;

 public:
  std::atomic<bool> answered_{false};  // `answer` replied itself
};

Json request(const std::string& id, const std::string& url, const std::string& type = "XHR") {
  return {{"requestId", id},
          {"type", type},
          {"request", {{"url", url}, {"method", "GET"}, {"headers", {{"Cookie", "sid=c00kie"}}}}}};
}

// Waits for the store to learn `path`, a bounded number of looks.
bool learned(srcRecorder& r, const std::string& path) {
  for (int i = 0; i < 20000000; ++i) {
    for (const learnEndpoint& e : r.store().endpoints())
      if (e.path == path) return true;
    std::this_thread::yield();
  }
  return false;
}
std::set<std::string> paths(srcRecorder& r) {
  std::set<std::string> out;
  for (const learnEndpoint& e : r.store().endpoints()) out.insert(e.path);
  return out;
}

TEST(Recorder, SessionsFailuresAndTheInflightLimit) {
  LogCapture log;
  std::atomic<bool> resumed{false};  // a held worker is let run, not left stopped
  DevToolsPeer peer([&resumed](DevToolsPeer& p, const Json& cmd) {
    const std::string m = cmd.value("method", "");
    const std::string sid = cmd.value("sessionId", "");
    if (m == "Target.setAutoAttach" && sid.empty()) {
      p.reply(cmd, Json::object());
      p.answered_ = true;
      for (const char* s : {"A", "B", "C"})
        p.event("", "Target.attachedToTarget",
                {{"sessionId", s}, {"targetInfo", {{"type", "page"}}}});
      p.event("", "Target.attachedToTarget",
              {{"sessionId", "W"}, {"targetInfo", {{"type", "worker"}}}, {"waitingForDebugger", true}});
      // Request id 1 on two pages.
      p.event("A", "Network.requestWillBeSent", request("1", "http://p/api/a"));
      p.event("B", "Network.requestWillBeSent", request("1", "http://p/api/b", ""));
      p.event("B", "Network.responseReceived",
              {{"requestId", "1"},
               {"type", ""},
               {"response", {{"status", 200}, {"mimeType", "application/json"}}}});
      p.event("A", "Network.loadingFinished", {{"requestId", "1"}});
      p.event("B", "Network.loadingFinished", {{"requestId", "1"}});
      // A failed request leaves nothing behind; a document is not fetched.
      p.event("A", "Network.requestWillBeSent", request("2", "http://p/api/failed"));
      p.event("A", "Network.loadingFailed", {{"requestId", "2"}});
      p.event("A", "Network.loadingFinished", {{"requestId", "2"}});
      p.event("A", "Network.requestWillBeSent", request("3", "http://p/api/doc", "Document"));
      p.event("A", "Network.loadingFinished", {{"requestId", "3"}});
      // 513 requests that never finish: the first gives way to the last.
      for (int i = 0; i <= 512; ++i)
        p.event("C", "Network.requestWillBeSent",
                request("f" + std::to_string(i), "http://p/api/f" + std::to_string(i)));
      p.event("C", "Network.loadingFinished", {{"requestId", "f0"}});
      p.event("C", "Network.loadingFinished", {{"requestId", "f512"}});
      p.event("A", "Network.requestWillBeSent", request("9", "http://p/api/done"));
      p.event("A", "Network.loadingFinished", {{"requestId", "9"}});
    } else if (m == "Network.getResponseBody") {
      const std::string id = cmd["params"].value("requestId", "");
      if (id == "3") ADD_FAILURE() << "a document's body was fetched";
      if (sid == "B") {  // base64 of {"from":"b"}
        p.reply(cmd, {{"body", "eyJmcm9tIjoiYiJ9"}, {"base64Encoded", true}});
      } else {
        p.reply(cmd, {{"body", R"({"from":")" + sid + R"("})"}, {"base64Encoded", false}});
      }
      p.answered_ = true;
    } else if (m == "Network.enable" && sid == "W") {
      ADD_FAILURE() << "a worker was captured";
    } else if (m == "Runtime.runIfWaitingForDebugger" && sid == "W") {
      resumed = true;
    }
  });
  auto rec = startRecorder(peer.url());
  ASSERT_TRUE(rec) << errText(rec.error());
  ASSERT_TRUE(learned(**rec, "/api/done"));
  EXPECT_EQ(paths(**rec), (std::set<std::string>{"/api/a", "/api/b", "/api/f512", "/api/done"}));
  EXPECT_TRUE(resumed);
  for (const learnEndpoint& e : (*rec)->store().endpoints()) {
    if (e.path == "/api/a") {
      EXPECT_EQ(e.fields, std::vector<std::string>{"from"});
    }
    if (e.path == "/api/b") {
      EXPECT_EQ(e.sample, R"({"from":""})");
    }
  }
  EXPECT_TRUE((*rec)->running());
  (*rec)->Close();
  (*rec)->Close();
  EXPECT_FALSE((*rec)->running());
  for (const std::string& line : log.take()) EXPECT_EQ(line.find("c00kie"), std::string::npos);
}

TEST(Recorder, RefusedAttachClosesIt) {
  DevToolsPeer peer([](DevToolsPeer& p, const Json& cmd) {
    if (cmd.value("method", "") == "Target.setAutoAttach") {
      p.error(cmd, "Not allowed");
      p.answered_ = true;
    }
  });
  const auto threads = [] {
    return std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator());
  };
  const auto before = threads();
  auto rec = startRecorder(peer.url());
  EXPECT_LE(threads(), before);  // neither its event loop nor the connection's reader is left
  ASSERT_FALSE(rec);
  EXPECT_EQ(rec.error().code, "src_closed");
  EXPECT_NE(rec.error().detail.find("Not allowed"), std::string::npos) << rec.error().detail;
  EXPECT_EQ(startRecorder("ws://10.1.2.3:9/x").error().code, "src_closed");
}

// Ends the browser started on `profile`: its process group, by the leader's pid.
void endBrowser(const std::string& profile) {
  for (const auto& e : fs::directory_iterator("/proc")) {
    std::ifstream f(e.path() / "cmdline");
    std::string cmd((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (cmd.find("--user-data-dir=" + profile + '\0') == std::string::npos) continue;
    const int pid = std::atoi(e.path().filename().c_str());
    if (pid > 0 && ::getpgid(pid) == pid) ::kill(-pid, SIGKILL);
  }
}

// The portal's page: on run() a script, an image and a frame document that all answer JSON, the
// frame's own fetch, an XHR, a fetch with headers and a body, a 6 MiB reply, then /api/done.
const char* kPortalApp = R"HTML(<!doctype html><title>Portal</title>
<iframe id="f" src="/inner"></iframe><script>
function xhr(url) {
  return new Promise((r) => { const x = new XMLHttpRequest(); x.onloadend = r; x.open('GET', url); x.send(); });
}
function loaded(el) { return new Promise((r) => { el.onload = el.onerror = r; document.body.appendChild(el); }); }
async function run() {
  const s = document.createElement('script'); s.src = '/api/lib'; await loaded(s);
  const i = document.createElement('img'); i.src = '/api/pic'; await loaded(i);
  const d = document.createElement('iframe'); d.src = '/api/doc'; await loaded(d);
  await document.getElementById('f').contentWindow.go();
  const x = document.createElement('iframe');  // another site: a frame process of its own
  const said = new Promise((r) => addEventListener('message', r, {once: true}));
  x.src = 'http://localhost:' + location.port + '/xsite';
  document.body.appendChild(x);
  await said;
  await xhr('/api/crew?vesselId=1234567&from=2024-01-01');
  await fetch('/api/search', {method: 'POST', headers: {'Content-Type': 'application/json',
    'X-Tenant': 'north', 'Authorization': 'Bearer t0ken-secret'}, body: JSON.stringify({crewId: 123456, q: 'pw-in-body'})});
  await (await fetch('/api/big')).text();
  await fetch('/api/done');
  return 'ran';
}
</script>)HTML";

TEST(Recorder, LearnsAPortalsCallsInChromium) {
  const std::string exe = findProgram("chromium");
  if (exe.empty()) GTEST_SKIP() << "chromium is not installed";
  LogCapture log;
  EnvGuard env;
  env.set("BRINMAR_BROWSER_ARGS", "--headless=new --no-sandbox --disable-gpu");
  TestDir dir("recorder");
  const std::string profile = (dir.path() / "profile").string();
  struct End {
    std::string p;
    ~End() { endBrowser(p); }
  } end{profile};

  httplib::Server srv;
  auto json = [&](const std::string& path, std::string body) {
    srv.Get(path, [body](const httplib::Request&, httplib::Response& res) {
      res.set_content(body, "application/json");
    });
  };
  srv.Get("/app", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(kPortalApp, "text/html");
  });
  srv.Get("/inner", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(
        "<script>function go() { return fetch('/api/inner').then((r) => r.text()); }</script>",
        "text/html");
  });
  srv.Get("/xsite", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(
        "<script>fetch('/api/xsite').then((r) => r.text()).then(() => parent.postMessage('ok', "
        "'*'));</script>",
        "text/html");
  });
  json("/api/xsite", R"({"rows":[{"crewId":"1234567"}]})");
  for (const char* p : {"/api/lib", "/api/pic", "/api/doc"}) json(p, R"({"x":1})");
  json("/api/inner", R"([{"empId":123456}])");
  json("/api/crew", R"({"data":[{"empId":123456,"name":"Karl Nord"}]})");
  srv.Post("/api/search", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"results":[{"id":"12345"}]})", "application/json");
  });
  std::string big = "[";
  while (big.size() < (size_t(6) << 20)) big += R"({"name":"xxxxxxxxxxxxxxxxxxxxxxxx","n":1},)";
  json("/api/big", big + "{}]");
  json("/api/done", "{}");
  const int port = srv.bind_to_any_port("127.0.0.1");
  std::thread th([&] { srv.listen_after_bind(); });
  struct Stop {
    httplib::Server& s;
    std::thread& t;
    ~Stop() {
      s.stop();
      t.join();
    }
  } stop{srv, th};
  while (!srv.is_running()) std::this_thread::yield();
  const std::string base = "http://127.0.0.1:" + std::to_string(port);

  auto drv = newCDPBrowser(exe, profile, {});
  EXPECT_EQ(drv->newRecorder().error().code, "src_notopen");
  auto tab = drv->Open(base + "/app");
  ASSERT_TRUE(tab) << errText(tab.error());
  const char* ready =
      "new Promise((r) => document.readyState === 'complete' && location.pathname === '/app' ? "
      "r('1') : addEventListener('load', () => r('1')))";
  bool up = false;
  // Short tries: a wait begun in the blank page the tab leaves may never be answered.
  for (int i = 0; i < 60 && !up; ++i) up = bool(drv->Eval(*tab, ready, std::chrono::seconds(2)));
  ASSERT_TRUE(up);

  auto rec = drv->newRecorder();
  ASSERT_TRUE(rec) << errText(rec.error());
  auto ran = drv->Eval(*tab, "run()", std::chrono::seconds(60));
  ASSERT_TRUE(ran) << errText(ran.error());
  ASSERT_TRUE(learned(**rec, "/api/done"));
  (*rec)->Close();

  EXPECT_EQ(paths(**rec), (std::set<std::string>{"/api/inner", "/api/xsite", "/api/crew",
                                                 "/api/search", "/api/big", "/api/done"}));
  for (const learnEndpoint& e : (*rec)->store().endpoints()) {
    if (e.path == "/api/crew") {
      EXPECT_EQ(e.idParam, "vesselId");
      EXPECT_EQ(e.listKey, "data");
      EXPECT_EQ(e.sample, R"({"data":[{"empId":123456,"name":""}]})");
    }
    if (e.path == "/api/search") {
      EXPECT_EQ(e.method, "POST");
      EXPECT_EQ(Json(e.body)[0], Json::parse(R"({"name":"crewId","type":"number","isID":true})"));
      EXPECT_EQ(e.headers, (std::vector<std::string>{"Content-Type", "X-Tenant"}));
    }
    if (e.path == "/api/big") {  // cut at 4 MiB: no longer JSON
      EXPECT_TRUE(e.fields.empty());
      EXPECT_TRUE(e.sample.empty());
    }
  }
  EXPECT_EQ((*rec)->store().headerValues().count("authorization"), 0u);
  EXPECT_EQ((*rec)->store().origin(), base);
  for (const std::string& line : log.take()) {
    EXPECT_EQ(line.find("t0ken-secret"), std::string::npos) << line;
    EXPECT_EQ(line.find("pw-in-body"), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace brinmar
