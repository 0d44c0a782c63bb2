#pragma once
// The loopback listener of the local server: a front thread that accepts connections and waits
// for each request's header block under a deadline and limits, and a bounded pool of workers
// that serve complete requests through the HTTP library.

#include <chrono>
#include <cstddef>
#include <memory>

#include "platform/mux.h"
#include "platform/result.h"

namespace brinmar {

// Requests served at once, each on a worker thread; complete requests beyond them queue.
inline constexpr int kConnWorkers = 64;
// Requests on one kept-alive connection; the last is answered "Connection: close".
inline constexpr size_t kKeepAliveRequests = 1000;

// What a connection may take while no worker serves it.
struct ConnLimits {
  int workers = kConnWorkers;
  // The request line and headers are complete within this time of the connection's turn
  // (accepted, or its previous reply sent), else "408" and the connection closed.
  std::chrono::milliseconds headerTime{10'000};
  // No byte of the next request for this long closes the connection without a reply.
  std::chrono::milliseconds idleTime{2'000};
  size_t headerBytes = size_t(64) << 10;  // request line, headers and blank line, else "431"
  int headerLines = 100;                  // header lines after the request line, else "431"
  // A served request's reads and writes each wait at most this long.
  std::chrono::milliseconds readTime{5'000}, writeTime{5'000};
};

// Serves a handler on 127.0.0.1 (or one given IPv4 address). A connection holds no thread while it waits for a request;
// a request is served on a worker once its headers are in, so a slow or silent client costs
// a descriptor and its few header bytes, and a long request holds up only its own worker.
class HttpListener {
 public:
  explicit HttpListener(ConnLimits lim = {});
  ~HttpListener();
  HttpListener(const HttpListener&) = delete;
  HttpListener& operator=(const HttpListener&) = delete;

  // Binds 127.0.0.1:port (0: a free port the system picks) with the system's largest
  // backlog; accepted sockets send without delay (TCP_NODELAY). Fails with "listen_fail"
  // and the system's reason.
  [[nodiscard]] Status bind(int port);
  // The same on an IPv4 address of this host ("listen tcp <addr>:<port>: …" on failure).
  [[nodiscard]] Status bind(const std::string& addr, int port);
  // The port actually bound; 0 before bind.
  int port() const { return port_; }
  // Starts serving `h` on the bound socket.
  void serve(Handler h);
  // Stops accepting, closes the waiting connections, waits for the requests in progress.
  void stop();

 private:
  struct Engine;
  std::unique_ptr<Engine> e_;
  int port_ = 0;
};

}  // namespace brinmar
