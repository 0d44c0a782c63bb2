#include "sources/cdp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/base64.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/test_dir.h"
#include "platform/testport.h"

namespace brinmar {
namespace {

// Server side of one raw WebSocket connection in a test: plain frames out, masked frames in.
struct PeerSock {
  int fd = -1;

  void send(std::string_view bytes) const {
    while (!bytes.empty()) {
      const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
  }
  bool readN(std::string& out, size_t n) const {
    out.assign(n, '\0');
    size_t at = 0;
    while (at < n) {
      const ssize_t k = ::recv(fd, out.data() + at, n - at, 0);
      if (k <= 0) return false;
      at += static_cast<size_t>(k);
    }
    return true;
  }
  // The request head, up to its empty line.
  std::string readHead() const {
    std::string head;
    char c = 0;
    while (!head.ends_with("\r\n\r\n") && ::recv(fd, &c, 1, 0) == 1) head.push_back(c);
    return head;
  }
  static std::string keyOf(const std::string& head) {
    const size_t at = head.find("Sec-WebSocket-Key: ");
    if (at == std::string::npos) return {};
    const size_t from = at + 19;
    return head.substr(from, head.find("\r\n", from) - from);
  }
  void accept101(const std::string& head, const std::string& extra = {}) const {
    send(
        "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Accept: " +
        wsAccept(keyOf(head)) + "\r\n\r\n" + extra);
  }
  static std::string frame(int op, std::string_view payload, bool fin = true) {
    std::string f(1, static_cast<char>((fin ? 0x80 : 0) | op));
    if (payload.size() <= 125) {
      f.push_back(static_cast<char>(payload.size()));
    } else {
      f.push_back(126);
      f.push_back(static_cast<char>(payload.size() >> 8));
      f.push_back(static_cast<char>(payload.size()));
    }
    return f + std::string(payload);
  }
  // One client frame: its first two bytes, the length field's size, the key and the payload.
  struct In {
    int op = -1;
    bool masked = false;
    int lenBytes = 0;  // 0, 2 or 8 extra length bytes
    std::string key, payload;
  };
  std::optional<In> readFrame() const {
    std::string h;
    if (!readN(h, 2)) return std::nullopt;
    In in;
    in.op = h[0] & 0x0f;
    in.masked = (h[1] & 0x80) != 0;
    uint64_t len = h[1] & 0x7f;
    if (len >= 126) {
      in.lenBytes = len == 126 ? 2 : 8;
      std::string ext;
      if (!readN(ext, static_cast<size_t>(in.lenBytes))) return std::nullopt;
      len = 0;
      for (unsigned char b : ext) len = (len << 8) | b;
    }
    if (in.masked && !readN(in.key, 4)) return std::nullopt;
    if (!readN(in.payload, static_cast<size_t>(len))) return std::nullopt;
    for (size_t i = 0; in.masked && i < in.payload.size(); ++i) in.payload[i] ^= in.key[i % 4];
    return in;
  }
};

// A loopback listener whose one connection runs `script` on a thread of its own.
class Peer {
 public:
  explicit Peer(std::function<void(PeerSock&)> script) {
    lfd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(lfd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(lfd_, 4);
    ::getsockname(lfd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this, script = std::move(script)] {
      PeerSock s{::accept(lfd_, nullptr, nullptr)};
      if (s.fd < 0) return;
      accepted = true;
      script(s);
      ::close(s.fd);
    });
  }
  ~Peer() {
    ::shutdown(lfd_, SHUT_RDWR);
    thread_.join();
    ::close(lfd_);
  }
  std::string url(std::string_view path = "/devtools/page/1") const {
    return "ws://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }
  std::atomic<bool> accepted = false;

 private:
  int lfd_ = -1;
  int port_ = 0;
  std::thread thread_;
};

TEST(WsDial, HandshakeChecksTheAcceptValueAndStatus) {
  EXPECT_EQ(wsAccept("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
  struct Case {
    const char* name;
    std::function<std::string(const std::string& key)> reply;
    std::string wantErr;  // "" opens
  };
  const Case cases[] = {
      {"accept header in lower case",
       [](const std::string& key) {
         return "HTTP/1.1 101 Switching Protocols\r\nsec-websocket-accept: " + wsAccept(key) +
                "\r\n\r\n";
       },
       ""},
      {"wrong accept value",
       [](const std::string&) {
         return std::string(
             "HTTP/1.1 101 Switching Protocols\r\nSec-WebSocket-Accept: "
             "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n");
       },
       "ws: bad Sec-WebSocket-Accept"},
      {"no accept header",
       [](const std::string&) { return std::string("HTTP/1.1 101 Switching Protocols\r\n\r\n"); },
       "ws: bad Sec-WebSocket-Accept"},
      {"not found",
       [](const std::string&) { return std::string("HTTP/1.1 404 Not Found  \r\n\r\n"); },
       "ws: handshake: HTTP/1.1 404 Not Found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string head;
    {
      Peer peer([&](PeerSock& s) {
        head = s.readHead();
        s.send(c.reply(PeerSock::keyOf(head)));
        std::string rest;
        (void)s.readN(rest, 1);  // until the client goes
      });
      auto ws = wsDial(peer.url("/devtools/page/1?x=1"), std::chrono::seconds(5));
      if (c.wantErr.empty()) {
        ASSERT_TRUE(ws) << errText(ws.error());
        (void)(*ws)->Close();
      } else {
        ASSERT_FALSE(ws);
        EXPECT_EQ(errText(ws.error()), c.wantErr);
      }
    }
    EXPECT_TRUE(head.starts_with("GET /devtools/page/1?x=1 HTTP/1.1\r\n")) << head;
    EXPECT_NE(head.find("\r\nUpgrade: websocket\r\n"), std::string::npos);
    EXPECT_NE(head.find("\r\nHost: 127.0.0.1:"), std::string::npos);
    EXPECT_NE(head.find("\r\nSec-WebSocket-Version: 13\r\n"), std::string::npos);
    EXPECT_EQ(base64Decode(PeerSock::keyOf(head)).value_or("").size(), 16u);
  }
  auto wss = wsDial("wss://127.0.0.1:9/x", std::chrono::seconds(1));
  ASSERT_FALSE(wss);
  EXPECT_EQ(errText(wss.error()), "ws: unsupported scheme \"wss\"");
  auto refused = wsDial("ws://127.0.0.1:" + std::to_string(closedLoopbackPort()) + "/",
                        std::chrono::seconds(1));
  ASSERT_FALSE(refused);
  EXPECT_NE(errText(refused.error()).find("refused"), std::string::npos)
      << errText(refused.error());
}

TEST(WsConn, SendsMaskedFramesWithTheThreeLengthForms) {
  std::vector<PeerSock::In> got;
  const std::string p125(125, 'a'), p126(126, 'b'), p64k(65536, 'c');
  {
    Peer peer([&](PeerSock& s) {
      s.accept101(s.readHead());
      for (int i = 0; i < 4; ++i)
        if (auto f = s.readFrame()) got.push_back(*f);
    });
    auto ws = wsDial(peer.url(), std::chrono::seconds(5));
    ASSERT_TRUE(ws) << errText(ws.error());
    for (const std::string* p : {&p125, &p126, &p64k, &p125})
      ASSERT_TRUE((*ws)->writeFrameDeadline(1, *p, std::chrono::seconds(5)));
    (void)(*ws)->Close();
  }
  ASSERT_EQ(got.size(), 4u);
  const int lenBytes[] = {0, 2, 8, 0};
  const std::string* want[] = {&p125, &p126, &p64k, &p125};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].op, 1);
    EXPECT_TRUE(got[i].masked);
    EXPECT_EQ(got[i].lenBytes, lenBytes[i]);
    EXPECT_EQ(got[i].payload, *want[i]);
  }
  EXPECT_NE(got[0].key, got[3].key);  // a fresh key for each frame
}

TEST(WsConn, ReadsWholeMessagesAndAnswersControlFrames) {
  PeerSock::In pong, closeReply;
  {
    Peer peer([&](PeerSock& s) {
      // The frames come in the same write as the handshake's reply.
      const std::string hello("\x81\x85\x37\xfa\x21\x3d\x7f\x9f\x4d\x51\x58", 11);
      const std::string split = PeerSock::frame(1, "Hel", false) + PeerSock::frame(0, "lo");
      s.accept101(s.readHead(), hello + split);
      s.send(PeerSock::frame(1, "{\"a\":", false) + PeerSock::frame(0, "1,", false) +
             PeerSock::frame(9, "are you there") + PeerSock::frame(0, "\"b\":2}"));
      if (auto f = s.readFrame()) pong = *f;
      s.send(PeerSock::frame(8, "\x03\xe8"));
      if (auto f = s.readFrame()) closeReply = *f;
    });
    auto ws = wsDial(peer.url(), std::chrono::seconds(5));
    ASSERT_TRUE(ws) << errText(ws.error());
    for (const char* want : {"Hello", "Hello", "{\"a\":1,\"b\":2}"}) {
      auto m = (*ws)->ReadMessage();
      ASSERT_TRUE(m) << errText(m.error());
      EXPECT_EQ(*m, want);
    }
    auto end = (*ws)->ReadMessage();
    ASSERT_FALSE(end);
    EXPECT_EQ(errText(end.error()), "EOF");
  }
  EXPECT_EQ(pong.op, 10);
  EXPECT_EQ(pong.payload, "are you there");
  EXPECT_EQ(closeReply.op, 8);
  EXPECT_EQ(closeReply.payload, "");
}

TEST(WsConn, RefusesOversizedFramesBeforeTheirPayload) {
  struct Case {
    const char* name;
    std::string header;  // no payload follows: reading it would hang
  };
  const Case cases[] = {
      {"ping of 126 bytes", std::string("\x89\x7e\x00\x7e", 4)},
      {"64 MiB and one byte", std::string("\x82\x7f\x00\x00\x00\x00\x04\x00\x00\x01", 10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<bool> done = false;
    {
      Peer peer([&](PeerSock& s) {
        s.accept101(s.readHead(), c.header);
        std::string rest;
        (void)s.readN(rest, 1);
      });
      auto ws = wsDial(peer.url(), std::chrono::seconds(5));
      ASSERT_TRUE(ws) << errText(ws.error());
      auto m = (*ws)->ReadMessage();
      ASSERT_FALSE(m);
      EXPECT_EQ(errText(m.error()), "ws: frame too large");
      done = true;
    }
    EXPECT_TRUE(done);
  }
}

TEST(CdpConn, MatchesRepliesAndFailsCallsAsTheConnectionEnds) {
  std::vector<std::string> sent;
  std::promise<void> letGo;
  Peer peer([&](PeerSock& s) {
    s.accept101(s.readHead());
    auto a = s.readFrame(), b = s.readFrame();
    if (!a || !b) return;
    sent = {a->payload, b->payload};
    auto ja = jsonParse(a->payload), jb = jsonParse(b->payload);
    // The later command is answered first.
    const auto idA = (*ja)["id"].get<int64_t>(), idB = (*jb)["id"].get<int64_t>();
    s.send(PeerSock::frame(
        1, R"({"method":"Page.loadEventFired","sessionId":"S1","params":{"t":1}})"));
    s.send(PeerSock::frame(1, "{\"id\":" + std::to_string(idB) + ",\"result\":{\"who\":\"b\"}}"));
    s.send(PeerSock::frame(1, "{\"id\":" + std::to_string(idA) + ",\"result\":{\"who\":\"a\"}}"));
    s.send(PeerSock::frame(1, "not json"));
    // Runtime.evaluate: an error object.
    auto c = s.readFrame();
    auto jc = jsonParse(c->payload);
    s.send(PeerSock::frame(1, "{\"id\":" + std::to_string((*jc)["id"].get<int64_t>()) +
                                  R"(,"error":{"code":-32000,"message":"no such context"}})"));
    // A command left unanswered until its caller gave up; the late reply changes nothing.
    auto d = s.readFrame();
    auto jd = jsonParse(d->payload);
    letGo.get_future().wait();
    s.send(PeerSock::frame(1, "{\"id\":" + std::to_string((*jd)["id"].get<int64_t>()) +
                                  R"(,"result":{"late":true}})"));
    // A call that waits while a ping too large ends the reader.
    (void)s.readFrame();
    s.send(std::string("\x89\x7e\x00\x7e", 4));
    std::string rest;
    (void)s.readN(rest, 1);
  });
  auto c = cdpDial(peer.url());
  ASSERT_TRUE(c) << errText(c.error());
  std::vector<std::string> events;
  std::mutex evMu;
  (*c)->setOnEventS([&](const std::string& sid, const std::string& method, const Json& params) {
    std::lock_guard lock(evMu);
    events.push_back(sid + " " + method + " " + params.dump());
  });
  Result<Json> ra = fail("x"), rb = fail("x");
  std::thread ta([&] {
    ra = (*c)->CallSession("", "Browser.getVersion", std::nullopt, std::chrono::seconds(10));
  });
  std::thread tb([&] {
    rb = (*c)->CallSession("S1", "Runtime.enable", Json{{"x", 1}}, std::chrono::seconds(10));
  });
  ta.join();
  tb.join();
  ASSERT_TRUE(ra) << errText(ra.error());
  ASSERT_TRUE(rb) << errText(rb.error());
  ASSERT_EQ(sent.size(), 2u);
  auto j0 = *jsonParse(sent[0]), j1 = *jsonParse(sent[1]);
  // Which caller came first is up to the threads; each gets its own reply.
  const Json& getVersion = j0["method"] == "Browser.getVersion" ? j0 : j1;
  const Json& enable = j0["method"] == "Browser.getVersion" ? j1 : j0;
  EXPECT_EQ((*ra)["who"], getVersion["id"] == j0["id"] ? "a" : "b");
  EXPECT_EQ((*rb)["who"], enable["id"] == j0["id"] ? "a" : "b");
  EXPECT_EQ(jsonText(getVersion["params"]), "{}");
  EXPECT_FALSE(getVersion.contains("sessionId"));
  EXPECT_EQ(enable["sessionId"], "S1");
  EXPECT_EQ(std::set<int64_t>({j0["id"].get<int64_t>(), j1["id"].get<int64_t>()}),
            std::set<int64_t>({1, 2}));
  {
    std::lock_guard lock(evMu);
    EXPECT_EQ(events, std::vector<std::string>{"S1 Page.loadEventFired {\"t\":1}"});
  }

  auto er = (*c)->CallSession("", "Runtime.evaluate", Json{{"expression", "x"}},
                              std::chrono::seconds(10));
  ASSERT_FALSE(er);
  EXPECT_EQ(er.error().code, "");
  EXPECT_EQ(errText(er.error()), "cdp Runtime.evaluate: no such context");

  auto slow = (*c)->CallSession("", "Page.navigate", std::nullopt, std::chrono::milliseconds(50));
  ASSERT_FALSE(slow);
  EXPECT_EQ(slow.error().code, "src_timeout");
  EXPECT_EQ(slow.error().detail, "Page.navigate");
  letGo.set_value();

  auto waiting = (*c)->CallSession("", "Target.getTargets", std::nullopt, std::chrono::seconds(30));
  ASSERT_FALSE(waiting);
  EXPECT_EQ(waiting.error().code, "src_closed");
  EXPECT_EQ(waiting.error().detail, "");
  auto later = (*c)->CallSession("", "Target.getTargets", std::nullopt, std::chrono::seconds(30));
  ASSERT_FALSE(later);
  EXPECT_EQ(later.error().code, "src_closed");
  EXPECT_EQ(later.error().detail, "ws: frame too large");
  (void)(*c)->Close();
}

TEST(CdpDial, TakesOnlyLoopbackHosts) {
  Peer peer([](PeerSock&) {});
  for (const char* url : {"ws://192.168.1.5:9222/devtools/browser/x", "ws://example.com/x",
                          "not an address", "ws://127.0.0.1.example.com:9/"}) {
    SCOPED_TRACE(url);
    auto c = cdpDial(url);
    ASSERT_FALSE(c);
    EXPECT_EQ(errText(c.error()), "cdp: not a local DevTools address");
  }
  EXPECT_FALSE(peer.accepted);
}

// Debian's python3-websockets as the other side: fragments, a ping, an echo and its close.
TEST(WsConn, AgreesWithAnOutsideServer) {
  const char* py = "/usr/bin/python3";
  if (!runOutput({py, "-c", "import websockets"}, 100))
    GTEST_SKIP() << "python3-websockets is missing";
  const char* script = R"(
import asyncio, sys, websockets
async def serve(ws, *_):
    await ws.send(["Hel", "lo ", "world"])
    pong = await ws.ping(b"p1")
    await asyncio.wait_for(pong, 10)
    await ws.send("pong ok")
    await ws.send(await ws.recv())
    await ws.close(1000)
    print("closed", ws.close_code, flush=True)
async def main():
    async with websockets.serve(serve, "127.0.0.1", 0, max_size=None) as srv:
        print(srv.sockets[0].getsockname()[1], flush=True)
        await asyncio.sleep(30)
asyncio.run(main())
)";
  int pipefd[2];
  ASSERT_EQ(::pipe2(pipefd, O_CLOEXEC), 0);
  SpawnOptions opt;
  opt.out = pipefd[1];
  opt.guarded = true;
  auto pid = spawnProcess({py, "-c", script}, opt);
  ::close(pipefd[1]);
  ASSERT_TRUE(pid) << errText(pid.error());
  auto line = [&]() {
    std::string s;
    char ch = 0;
    while (::read(pipefd[0], &ch, 1) == 1 && ch != '\n') s.push_back(ch);
    return s;
  };
  const std::string port = line();
  ASSERT_FALSE(port.empty());
  auto ws = wsDial("ws://127.0.0.1:" + port + "/", std::chrono::seconds(10));
  ASSERT_TRUE(ws) << errText(ws.error());
  const std::string big(300000, 'z');
  for (const std::string& want : {std::string("Hello world"), std::string("pong ok"), big}) {
    if (want == big) {
      ASSERT_TRUE((*ws)->writeFrameDeadline(1, big, std::chrono::seconds(10)));
    }
    auto m = (*ws)->ReadMessage();
    ASSERT_TRUE(m) << errText(m.error());
    EXPECT_EQ(m->size(), want.size());
    EXPECT_TRUE(*m == want);
  }
  auto end = (*ws)->ReadMessage();
  ASSERT_FALSE(end);
  EXPECT_EQ(errText(end.error()), "EOF");
  (void)(*ws)->Close();
  EXPECT_EQ(line(), "closed 1005");  // our answer to its close is empty: no status code
  ::close(pipefd[0]);
  ::kill(-*pid, SIGKILL);
  (void)waitProcess(*pid);
}

// Debian's chromium over our own client: the browser target, a new page target attached in
// flat mode, an evaluation in its session and the page's events with their session id.
TEST(CdpConn, DrivesTheRealBrowser) {
  const std::string exe = findProgram("chromium");
  if (exe.empty()) GTEST_SKIP() << "chromium is not installed";
  TestDir profile("cdp");
  const int watch = ::inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ::inotify_add_watch(watch, profile.path().c_str(), IN_CLOSE_WRITE | IN_MOVED_TO);
  std::vector<std::string> argv = {exe,
                                   "--headless",
                                   "--disable-gpu",
                                   "--no-first-run",
                                   "--remote-debugging-address=127.0.0.1",
                                   "--remote-debugging-port=0",
                                   "--user-data-dir=" + profile.path().string(),
                                   "about:blank"};
  if (::getuid() == 0) argv.insert(argv.begin() + 1, "--no-sandbox");
  SpawnOptions opt;
  opt.guarded = true;
  opt.err = kNullFd;
  auto pid = spawnProcess(argv, opt);
  ASSERT_TRUE(pid) << errText(pid.error());
  struct Group {
    int pid;
    ~Group() {
      ::kill(-pid, SIGKILL);
      (void)waitProcess(pid);
    }
  } group{*pid};

  // The browser writes its endpoint once it listens: port, then the browser target's path.
  const std::string portFile = (profile.path() / "DevToolsActivePort").string();
  std::string endpoint;
  for (int round = 0; round < 1000 && endpoint.empty(); ++round) {
    if (auto text = readFile(portFile); text && text->find('\n') != std::string::npos) {
      const size_t nl = text->find('\n');
      std::string path = text->substr(nl + 1);
      while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
      endpoint = "ws://127.0.0.1:" + text->substr(0, nl) + path;
      break;
    }
    pollfd p{watch, POLLIN, 0};
    ASSERT_GT(::poll(&p, 1, 60000), 0) << "no DevToolsActivePort";
    char buf[4096];
    (void)::read(watch, buf, sizeof buf);
  }
  ::close(watch);
  ASSERT_FALSE(endpoint.empty());

  auto c = cdpDial(endpoint);
  ASSERT_TRUE(c) << errText(c.error());
  std::mutex mu;
  std::vector<std::string> pageEvents;
  std::promise<void> loaded;
  bool signalled = false;
  std::string session;
  (*c)->setOnEventS([&](const std::string& sid, const std::string& method, const Json&) {
    std::lock_guard lock(mu);
    if (!method.starts_with("Page.") || sid.empty()) return;
    pageEvents.push_back(sid + " " + method);
    if (method == "Page.loadEventFired" && sid == session && !signalled) {
      signalled = true;
      loaded.set_value();
    }
  });
  const auto t = std::chrono::seconds(30);
  auto v = (*c)->CallSession("", "Browser.getVersion", std::nullopt, t);
  ASSERT_TRUE(v) << errText(v.error());
  EXPECT_NE((*v)["product"].get<std::string>().find("Chrome"), std::string::npos) << v->dump();
  auto target = (*c)->CallSession("", "Target.createTarget", Json{{"url", "about:blank"}}, t);
  ASSERT_TRUE(target) << errText(target.error());
  auto attached = (*c)->CallSession(
      "", "Target.attachToTarget", Json{{"targetId", (*target)["targetId"]}, {"flatten", true}}, t);
  ASSERT_TRUE(attached) << errText(attached.error());
  {
    std::lock_guard lock(mu);
    session = (*attached)["sessionId"].get<std::string>();
  }
  auto two = (*c)->CallSession(session, "Runtime.evaluate",
                               Json{{"expression", "1+1"}, {"returnByValue", true}}, t);
  ASSERT_TRUE(two) << errText(two.error());
  EXPECT_EQ((*two)["result"]["value"], 2);
  ASSERT_TRUE((*c)->CallSession(session, "Page.enable", std::nullopt, t));
  ASSERT_TRUE((*c)->CallSession(session, "Page.navigate",
                                Json{{"url", "data:text/html,<title>x</title>"}}, t));
  ASSERT_EQ(loaded.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
  auto wrong = (*c)->CallSession(session, "Runtime.nosuch", std::nullopt, t);
  ASSERT_FALSE(wrong);
  EXPECT_TRUE(errText(wrong.error()).starts_with("cdp Runtime.nosuch: ")) << errText(wrong.error());
  (void)(*c)->Close();
  std::lock_guard lock(mu);
  EXPECT_NE(std::find(pageEvents.begin(), pageEvents.end(), session + " Page.loadEventFired"),
            pageEvents.end());
}

}  // namespace
}  // namespace brinmar
