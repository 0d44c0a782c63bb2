#pragma once
// The loopback listener of the local server: one thread per connection, serving one handler.

#include <httplib.h>

#include <atomic>
#include <memory>
#include <thread>

#include "platform/mux.h"
#include "platform/result.h"

namespace brinmar {

// Serves a handler on 127.0.0.1 from a background thread, each request on a
// thread of its own (a long request never holds up another).
class HttpListener {
 public:
  HttpListener();
  ~HttpListener();
  HttpListener(const HttpListener&) = delete;
  HttpListener& operator=(const HttpListener&) = delete;

  // Binds 127.0.0.1:port (0: a free port the system picks) with the system's largest
  // backlog; accepted sockets send without delay (TCP_NODELAY). Fails with "listen_fail"
  // and the system's reason.
  [[nodiscard]] Status bind(int port);
  // The port actually bound; 0 before bind.
  int port() const { return port_; }
  // Starts serving `h` on the bound socket.
  void serve(Handler h);
  // Stops accepting, waits for the requests in progress, and returns.
  void stop();

 private:
  void widenBacklog();

  std::unique_ptr<httplib::Server> srv_;
  socket_t sock_ = INVALID_SOCKET;  // the listening socket once bound
  std::thread thread_;
  std::atomic<bool> ended_{false};
  int port_ = 0;
};

}  // namespace brinmar
