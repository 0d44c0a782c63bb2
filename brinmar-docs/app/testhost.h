#pragma once
// Tests and the probe: a small host on the platform listener and gate, as the mail application
// builds its server — a multiplexer with the host's own page and one host route, the module
// mounted at /docs/, the whole behind the access gate — serving on an ephemeral loopback port.

#include <httplib.h>

#include <atomic>
#include <memory>
#include <string>

#include "module/module.h"
#include "platform/listener.h"

namespace brinmar::docs {

class TestHost {
 public:
  // Mounts the module with opts; `key` is the launch key (empty: pages unguarded).
  TestHost(const Options& opts, std::string key) : key_(std::move(key)) {
    mux_.handle("/", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<!doctype html><title>host</title>", "text/html; charset=utf-8");
    });
    // A host route with a side effect: every call that reaches it counts.
    mux_.handle("/api/touch", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::to_string(++touches), "application/json");
    });
    auto m = Mount(&mux_, "/docs/", opts);
    if (!m) {
      error = m.error();
      return;
    }
    module = *m;
    if (auto st = listener_.bind(0); !st) {
      error = st.error();
      return;
    }
    port = listener_.port();
    listener_.serve(
        Gate(mux_.handler(),
             GateOptions{key_, port, {"/", "/index.html", "/docs/", "/docs/index.html"}}));
  }
  ~TestHost() {
    listener_.stop();
    if (module) module->Close();
    unmountForTests();
  }
  TestHost(const TestHost&) = delete;
  TestHost& operator=(const TestHost&) = delete;

  bool ok() const { return module && port > 0; }

  int port = 0;
  std::shared_ptr<Module> module;
  std::optional<BErr> error;
  std::atomic<int> touches{0};

 private:
  std::string key_;
  brinmar::Mux mux_;
  brinmar::HttpListener listener_;
};

}  // namespace brinmar::docs
