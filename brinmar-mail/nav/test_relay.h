#pragma once
// Tests: a position relay of our own on a loopback port, served until it goes out of scope.

#include <httplib.h>

#include <string>
#include <thread>

namespace brinmar {

struct LoopRelay {
  LoopRelay() {
    port = srv.bind_to_any_port("127.0.0.1");
    serving = std::thread([this] { srv.listen_after_bind(); });
    while (!srv.is_running()) std::this_thread::yield();  // a stop before the listen is lost
  }
  ~LoopRelay() {
    srv.stop();
    serving.join();
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port); }

  httplib::Server srv;  // routes are set before the first call
  int port = 0;
  std::thread serving;
};

}  // namespace brinmar
