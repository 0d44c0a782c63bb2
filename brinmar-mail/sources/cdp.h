#pragma once
// The DevTools client: our own client side of the WebSocket protocol (handshake, masked
// frames, fragments, ping, pong and close; no extensions, TLS or proxy) and, over it, a
// DevTools connection that numbers commands, matches replies and hands events to a hook.
//
// Errors that are not coded (the network's, the handshake's, "cdp <method>: <message>") are
// a BErr with an empty code and the text as detail: the routes send them as "error".

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/json.h"
#include "platform/result.h"

namespace brinmar {

// The largest frame and message accepted: 64 MiB.
inline constexpr uint64_t kWSMaxMessage = uint64_t(64) << 20;

// A plain (uncoded) error; its text is the detail.
BErr plainErr(std::string text);
// The text of an error: the detail of a plain one, else code or "code: detail".
std::string errText(const BErr& e);

// One client WebSocket connection. Reading is one task's (ReadMessage); writes from any task
// are serialised under `wmu`. Close may be called from any task: it wakes a pending read.
class wsConn {
 public:
  ~wsConn();
  wsConn(const wsConn&) = delete;
  wsConn& operator=(const wsConn&) = delete;

  // Sends one unfragmented masked frame (1 text, 8 close, 10 pong) in one write, within
  // `deadline` from now.
  [[nodiscard]] Status writeFrameDeadline(int opcode, std::string_view payload,
                                          std::chrono::milliseconds deadline);
  // The next whole data message; pings met on the way are answered with pongs and a close is
  // answered with an empty close, then ends with the plain error "EOF". Fails with "ws: frame
  // too large" (a frame over 64 MiB or a control frame over 125 bytes, refused before its
  // payload is read), "ws: message too large", or the read error.
  [[nodiscard]] Result<std::string> ReadMessage();
  // Sends a close with status 1000 (1 s, errors ignored) and shuts the socket; the descriptor
  // itself is released when the object goes.
  Status Close();

 private:
  friend Result<std::unique_ptr<wsConn>> wsDial(std::string_view url,
                                                std::chrono::milliseconds timeout);
  explicit wsConn(int fd) : fd_(fd) {}
  // Fills `out` with n bytes from the buffer and then the socket; before `until` when set.
  Status readFull(char* out, size_t n, std::optional<std::chrono::steady_clock::time_point> until);
  Result<std::string> readLine(std::chrono::steady_clock::time_point until);

  int fd_ = -1;
  std::string buf_;  // bytes read and not yet taken (64 KiB reads)
  size_t at_ = 0;
  std::mutex wmu_;
  std::mutex closeMu_;
  bool shut_ = false;
};

// Opens a WebSocket to a "ws://host[:port]/path" address; `timeout` covers the connect and the
// whole handshake. Fails with `ws: unsupported scheme "<scheme>"`, the network error, "ws:
// handshake: <status line>" or "ws: bad Sec-WebSocket-Accept". Bytes that came with the reply
// stay for ReadMessage.
[[nodiscard]] Result<std::unique_ptr<wsConn>> wsDial(std::string_view url,
                                                     std::chrono::milliseconds timeout);
// The Sec-WebSocket-Accept value of a key: base64 of SHA-1 of the key and the protocol's GUID.
std::string wsAccept(std::string_view key);

// One DevTools connection with its reader task. Any task may call CallSession at once.
class cdpConn {
 public:
  using EventS = std::function<void(const std::string& session, const std::string& method,
                                    const Json& params)>;
  using Event = std::function<void(const std::string& method, const Json& params)>;

  ~cdpConn();
  cdpConn(const cdpConn&) = delete;
  cdpConn& operator=(const cdpConn&) = delete;

  // Hooks for events, called on the reader task; one must not wait for a reply of this
  // connection. Set once, before the first command; events before are dropped.
  void setOnEventS(EventS f);
  void setOnEvent(Event f);

  // Sends one command (in the target session `session` when not empty) and waits at most
  // `timeout` for its `result` (null when absent). No params sends `{}`. Fails with
  // "src_closed" (detail: the reader's error when it had ended before, the write error, or
  // none when it ends while waiting), "src_timeout" (detail: the method; a late reply is
  // dropped), or the plain error "cdp <method>: <message>".
  [[nodiscard]] Result<Json> CallSession(const std::string& session, const std::string& method,
                                         const std::optional<Json>& params,
                                         std::chrono::milliseconds timeout);
  // Closes the WebSocket and waits for the reader task; calls still waiting fail.
  Status Close();

 private:
  friend Result<std::unique_ptr<cdpConn>> cdpDial(std::string_view url);
  struct Slot {
    std::mutex mu;
    std::condition_variable cv;
    bool done = false;  // a reply came, or the reader ended (then `reply` stays empty)
    std::optional<Json> reply;
  };
  explicit cdpConn(std::unique_ptr<wsConn> ws) : ws_(std::move(ws)) {}
  void readLoop();

  std::unique_ptr<wsConn> ws_;
  std::mutex mu_;  // next_, pending_, err_, the hooks
  int64_t next_ = 0;
  std::map<int64_t, std::shared_ptr<Slot>> pending_;
  std::optional<BErr> err_;
  EventS onEventS_;
  Event onEvent_;
  std::thread reader_;
};

// Dials a DevTools WebSocket address whose host is loopback (10 s) and starts its reader.
// Fails with "cdp: not a local DevTools address" without connecting, or wsDial's error.
[[nodiscard]] Result<std::unique_ptr<cdpConn>> cdpDial(std::string_view url);

}  // namespace brinmar
