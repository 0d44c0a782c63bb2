#include "sources/cdp.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/sha.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/base64.h"
#include "platform/net_post.h"
#include "platform/secure.h"
#include "platform/text.h"

namespace brinmar {
namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kReadChunk = 64 << 10;
constexpr auto kControlWrite = std::chrono::seconds(20);

struct WSURL {
  std::string scheme, host, port, uri;
  std::string authority;  // host and port as written, for the Host header
};

// "scheme://host[:port][/path][?query]"; the host may be a bracketed IPv6 address.
std::optional<WSURL> parseWS(std::string_view url) {
  const size_t sep = url.find("://");
  if (sep == std::string_view::npos || sep == 0) return std::nullopt;
  WSURL u;
  u.scheme = asciiLower(url.substr(0, sep));
  std::string_view rest = url.substr(sep + 3);
  const size_t end = rest.find_first_of("/?#");
  std::string_view auth = rest.substr(0, end);
  std::string_view tail = end == std::string_view::npos ? "" : rest.substr(end);
  u.authority = std::string(auth);
  if (auth.find('@') != std::string_view::npos) return std::nullopt;
  if (auth.starts_with("[")) {
    const size_t close = auth.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    u.host = std::string(auth.substr(1, close - 1));
    std::string_view after = auth.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') return std::nullopt;
      u.port = std::string(after.substr(1));
    }
  } else {
    const size_t colon = auth.rfind(':');
    u.host = std::string(auth.substr(0, colon));
    if (colon != std::string_view::npos) u.port = std::string(auth.substr(colon + 1));
  }
  if (u.host.empty()) return std::nullopt;
  if (u.port.empty()) u.port = "80";
  if (u.port.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  if (const size_t hash = tail.find('#'); hash != std::string_view::npos)
    tail = tail.substr(0, hash);
  u.uri = tail.empty() || tail[0] == '?' ? "/" + std::string(tail) : std::string(tail);
  return u;
}

int msLeft(Clock::time_point until) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
  return left.count() <= 0 ? 0 : static_cast<int>(std::min<int64_t>(left.count(), 1 << 30));
}

BErr sysErr(const char* what, int e) {
  return plainErr(std::string(what) + ": " + std::strerror(e));
}

// A TCP connection within the time limit, tried on each address the name gives.
Result<int> dialTCP(const WSURL& u, Clock::time_point until) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  if (int rc = ::getaddrinfo(u.host.c_str(), u.port.c_str(), &hints, &res); rc != 0)
    return std::unexpected(plainErr("dial tcp " + u.host + ":" + u.port + ": " + gai_strerror(rc)));
  BErr last = plainErr("dial tcp " + u.host + ":" + u.port + ": no address");
  for (addrinfo* ai = res; ai; ai = ai->ai_next) {
    const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
      last = sysErr("socket", errno);
      continue;
    }
    int rc = ::connect(fd, ai->ai_addr, ai->ai_addrlen);
    if (rc != 0 && errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      rc = ::poll(&p, 1, msLeft(until));
      if (rc == 0) {
        ::close(fd);
        last = plainErr("dial tcp " + u.host + ":" + u.port + ": i/o timeout");
        break;
      }
      int soErr = 0;
      socklen_t len = sizeof soErr;
      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soErr, &len);
      rc = soErr == 0 ? 0 : -1;
      errno = soErr;
    }
    if (rc != 0) {
      last = plainErr("dial tcp " + u.host + ":" + u.port + ": " + std::strerror(errno));
      ::close(fd);
      continue;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::freeaddrinfo(res);
    return fd;
  }
  ::freeaddrinfo(res);
  return std::unexpected(last);
}

// Writes all of `data` before `until` (non-blocking socket).
Status sendAll(int fd, std::string_view data, Clock::time_point until) {
  while (!data.empty()) {
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n > 0) {
      data.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      const int left = msLeft(until);
      if (left == 0 || ::poll(&p, 1, left) == 0)
        return std::unexpected(plainErr("write: i/o timeout"));
      continue;
    }
    return std::unexpected(sysErr("write", errno));
  }
  return {};
}

}  // namespace

BErr plainErr(std::string text) { return BErr{.code = "", .detail = std::move(text)}; }

std::string errText(const BErr& e) { return e.code.empty() ? e.detail : e.text(); }

std::string wsAccept(std::string_view key) {
  const std::string in = std::string(key) + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  unsigned char md[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(in.data()), in.size(), md);
  return base64Encode(std::string_view(reinterpret_cast<const char*>(md), sizeof md));
}

wsConn::~wsConn() {
  if (fd_ >= 0) ::close(fd_);
}

Status wsConn::readFull(char* out, size_t n, std::optional<Clock::time_point> until) {
  while (n > 0) {
    if (at_ < buf_.size()) {
      const size_t k = std::min(n, buf_.size() - at_);
      std::memcpy(out, buf_.data() + at_, k);
      at_ += k;
      out += k;
      n -= k;
      continue;
    }
    buf_.resize(kReadChunk);
    at_ = 0;
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      const int rc = ::poll(&p, 1, until ? msLeft(*until) : -1);
      if (rc < 0 && errno == EINTR) continue;
      if (rc == 0) {
        buf_.clear();
        return std::unexpected(plainErr("read: i/o timeout"));
      }
      const ssize_t got = ::recv(fd_, buf_.data(), buf_.size(), 0);
      if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
      if (got <= 0) {
        const int e = errno;
        buf_.clear();
        if (got == 0) return std::unexpected(plainErr("EOF"));
        return std::unexpected(sysErr("read", e));
      }
      buf_.resize(static_cast<size_t>(got));
      break;
    }
  }
  return {};
}

Result<std::string> wsConn::readLine(Clock::time_point until) {
  std::string line;
  char c = 0;
  while (line.size() < 8192) {
    if (auto st = readFull(&c, 1, until); !st) return std::unexpected(st.error());
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    line.push_back(c);
  }
  return std::unexpected(plainErr("ws: handshake: header line too long"));
}

Result<std::unique_ptr<wsConn>> wsDial(std::string_view url, std::chrono::milliseconds timeout) {
  auto u = parseWS(url);
  if (!u) return std::unexpected(plainErr("ws: bad address"));
  if (u->scheme != "ws")
    return std::unexpected(plainErr("ws: unsupported scheme \"" + u->scheme + "\""));
  const auto until = Clock::now() + timeout;
  auto fd = dialTCP(*u, until);
  if (!fd) return std::unexpected(fd.error());
  std::unique_ptr<wsConn> c(new wsConn(*fd));

  const std::string key = base64Encode(randomBytes(16));
  const std::string req =
      "GET " + u->uri + " HTTP/1.1\r\nHost: " + u->authority +
      "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
      "\r\nSec-WebSocket-Version: 13\r\n\r\n";
  if (auto st = sendAll(c->fd_, req, until); !st) return std::unexpected(st.error());
  auto status = c->readLine(until);
  if (!status) return std::unexpected(status.error());
  if (status->find(" 101 ") == std::string::npos)
    return std::unexpected(plainErr("ws: handshake: " + std::string(trimSpace(*status))));
  std::string accept;
  bool sawAccept = false;
  for (;;) {
    auto line = c->readLine(until);
    if (!line) return std::unexpected(line.error());
    if (trimSpace(*line).empty()) break;
    const size_t colon = line->find(':');
    if (colon == std::string::npos) continue;
    if (asciiLower(trimSpace(std::string_view(*line).substr(0, colon))) == "sec-websocket-accept") {
      accept = std::string(trimSpace(std::string_view(*line).substr(colon + 1)));
      sawAccept = true;
    }
  }
  if (!sawAccept || accept != wsAccept(key))
    return std::unexpected(plainErr("ws: bad Sec-WebSocket-Accept"));
  return c;
}

Status wsConn::writeFrameDeadline(int opcode, std::string_view payload,
                                  std::chrono::milliseconds deadline) {
  std::string frame;
  frame.reserve(payload.size() + 14);
  frame.push_back(static_cast<char>(0x80 | (opcode & 0x0f)));
  const uint64_t n = payload.size();
  if (n <= 125) {
    frame.push_back(static_cast<char>(0x80 | n));
  } else if (n <= 0xffff) {
    frame.push_back(static_cast<char>(0x80 | 126));
    frame.push_back(static_cast<char>(n >> 8));
    frame.push_back(static_cast<char>(n));
  } else {
    frame.push_back(static_cast<char>(0x80 | 127));
    for (int s = 56; s >= 0; s -= 8) frame.push_back(static_cast<char>(n >> s));
  }
  const std::string key = randomBytes(4);
  frame += key;
  const size_t at = frame.size();
  frame += payload;
  for (size_t i = 0; i < n; ++i) frame[at + i] = static_cast<char>(frame[at + i] ^ key[i % 4]);
  std::lock_guard lock(wmu_);
  return sendAll(fd_, frame, Clock::now() + deadline);
}

Result<std::string> wsConn::ReadMessage() {
  std::string msg;
  for (;;) {
    unsigned char h[2];
    if (auto st = readFull(reinterpret_cast<char*>(h), 2, std::nullopt); !st)
      return std::unexpected(st.error());
    const bool fin = (h[0] & 0x80) != 0;
    const int op = h[0] & 0x0f;
    const bool masked = (h[1] & 0x80) != 0;
    uint64_t len = h[1] & 0x7f;
    if (len >= 126) {
      unsigned char ext[8];
      const size_t k = len == 126 ? 2 : 8;
      if (auto st = readFull(reinterpret_cast<char*>(ext), k, std::nullopt); !st)
        return std::unexpected(st.error());
      len = 0;
      for (size_t i = 0; i < k; ++i) len = (len << 8) | ext[i];
    }
    if (len > kWSMaxMessage || (op >= 8 && len > 125))
      return std::unexpected(plainErr("ws: frame too large"));
    char key[4] = {};
    if (masked)
      if (auto st = readFull(key, 4, std::nullopt); !st) return std::unexpected(st.error());
    std::string payload(static_cast<size_t>(len), '\0');
    if (auto st = readFull(payload.data(), payload.size(), std::nullopt); !st)
      return std::unexpected(st.error());
    if (masked)
      for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<char>(payload[i] ^ key[i % 4]);
    switch (op) {
      case 0:
      case 1:
      case 2:
        if (msg.size() + payload.size() > kWSMaxMessage)
          return std::unexpected(plainErr("ws: message too large"));
        msg += payload;
        if (fin) return msg;
        break;
      case 9:
        if (auto st = writeFrameDeadline(10, payload, kControlWrite); !st)
          return std::unexpected(st.error());
        break;
      case 8:
        (void)writeFrameDeadline(8, "", kControlWrite);  // the peer is going either way
        return std::unexpected(plainErr("EOF"));
      default:
        break;
    }
  }
}

Status wsConn::Close() {
  const char status[2] = {0x03, static_cast<char>(0xe8)};
  (void)writeFrameDeadline(8, std::string_view(status, 2), std::chrono::seconds(1));
  std::lock_guard lock(closeMu_);
  if (shut_) return {};
  shut_ = true;
  if (::shutdown(fd_, SHUT_RDWR) != 0 && errno != ENOTCONN)
    return std::unexpected(sysErr("close", errno));
  return {};
}

Result<std::unique_ptr<cdpConn>> cdpDial(std::string_view url) {
  auto u = parseWS(url);
  if (!u || !loopbackHost(u->host))
    return std::unexpected(plainErr("cdp: not a local DevTools address"));
  auto ws = wsDial(url, std::chrono::seconds(10));
  if (!ws) return std::unexpected(ws.error());
  std::unique_ptr<cdpConn> c(new cdpConn(std::move(*ws)));
  c->reader_ = std::thread([p = c.get()] { p->readLoop(); });
  return c;
}

cdpConn::~cdpConn() {
  (void)Close();  // a connection dropped without Close still ends its reader
}

void cdpConn::setOnEventS(EventS f) {
  std::lock_guard lock(mu_);
  onEventS_ = std::move(f);
}

void cdpConn::setOnEvent(Event f) {
  std::lock_guard lock(mu_);
  onEvent_ = std::move(f);
}

void cdpConn::readLoop() {
  BErr end;
  for (;;) {
    auto msg = ws_->ReadMessage();
    if (!msg) {
      end = msg.error();
      break;
    }
    std::optional<Json> j = jsonParse(*msg);
    if (!j || !j->is_object()) continue;
    int64_t id = 0;
    if (auto it = j->find("id"); it != j->end() && it->is_number_integer()) id = it->get<int64_t>();
    if (id != 0) {
      std::shared_ptr<Slot> slot;
      {
        std::lock_guard lock(mu_);
        auto it = pending_.find(id);
        if (it == pending_.end()) continue;  // its caller gave up
        slot = std::move(it->second);
        pending_.erase(it);
      }
      {
        std::lock_guard lock(slot->mu);
        slot->reply = std::move(*j);
        slot->done = true;
      }
      slot->cv.notify_one();
      continue;
    }
    auto mt = j->find("method");
    if (mt == j->end() || !mt->is_string() || mt->get_ref<const std::string&>().empty()) continue;
    EventS es;
    Event e;
    {
      std::lock_guard lock(mu_);
      es = onEventS_;
      e = onEvent_;
    }
    static const Json kNull;
    auto pr = j->find("params");
    const Json& params = pr == j->end() ? kNull : *pr;
    const std::string& method = mt->get_ref<const std::string&>();
    if (es) {
      auto sid = j->find("sessionId");
      es(sid != j->end() && sid->is_string() ? sid->get<std::string>() : std::string(), method,
         params);
    }
    if (e) e(method, params);
  }
  std::map<int64_t, std::shared_ptr<Slot>> left;
  {
    std::lock_guard lock(mu_);
    if (!err_) err_ = end;
    left.swap(pending_);
  }
  for (auto& [id, slot] : left) {
    {
      std::lock_guard lock(slot->mu);
      slot->done = true;
    }
    slot->cv.notify_one();
  }
}

Result<Json> cdpConn::CallSession(const std::string& session, const std::string& method,
                                  const std::optional<Json>& params,
                                  std::chrono::milliseconds timeout) {
  auto slot = std::make_shared<Slot>();
  int64_t id = 0;
  {
    std::lock_guard lock(mu_);
    if (err_) return fail("src_closed", errText(*err_));
    id = ++next_;
    pending_[id] = slot;
  }
  Json cmd = jobject(4);
  cmd["id"] = id;
  cmd["method"] = method;
  cmd["params"] = params ? *params : Json::object();
  if (!session.empty()) cmd["sessionId"] = session;
  if (auto st = ws_->writeFrameDeadline(1, cmd.dump(), kControlWrite); !st) {
    std::lock_guard lock(mu_);
    pending_.erase(id);
    return fail("src_closed", errText(st.error()));
  }
  std::unique_lock lock(slot->mu);
  if (!slot->cv.wait_for(lock, timeout, [&] { return slot->done; })) {
    lock.unlock();
    std::lock_guard plock(mu_);
    pending_.erase(id);
    return fail("src_timeout", method);
  }
  if (!slot->reply) return fail("src_closed");
  const Json& r = *slot->reply;
  if (auto er = r.find("error"); er != r.end() && er->is_object()) {
    std::string message;
    if (auto m = er->find("message"); m != er->end() && m->is_string())
      message = m->get<std::string>();
    return std::unexpected(plainErr("cdp " + method + ": " + message));
  }
  auto res = r.find("result");
  return res == r.end() ? Json() : *res;
}

Status cdpConn::Close() {
  Status st = ws_ ? ws_->Close() : Status{};
  if (reader_.joinable() && reader_.get_id() != std::this_thread::get_id()) reader_.join();
  return st;
}

}  // namespace brinmar
