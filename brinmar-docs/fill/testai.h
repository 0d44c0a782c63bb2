#pragma once
// Tests: a stand-in for the provider's Messages API on a loopback port.

#include <httplib.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace brinmar::docs {

// Answers every POST with the set status, body and headers and records what it got; a path
// beginning "/hold" answers only once the stand-in is stopped.
class MessagesStub {
 public:
  struct Got {
    std::string path, key, version, type, body;
  };

  MessagesStub() {
    srv_.Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
      std::unique_lock lock(mu_);
      got_.push_back({req.path, req.get_header_value("x-api-key"),
                      req.get_header_value("anthropic-version"),
                      req.get_header_value("content-type"), req.body});
      if (req.path.starts_with("/hold")) cv_.wait(lock, [&] { return released_; });
      res.status = status_;
      for (const auto& [k, v] : headers_) res.set_header(k, v);
      res.set_content(body_, "application/json");
    });
    port_ = srv_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) return;
    thread_ = std::thread([this] { srv_.listen_after_bind(); });
    // stop() before the loop runs would be lost and the join would wait for ever.
    while (!srv_.is_running()) std::this_thread::yield();
  }
  ~MessagesStub() {
    {
      std::lock_guard lock(mu_);
      released_ = true;
    }
    cv_.notify_all();
    srv_.stop();
    if (thread_.joinable()) thread_.join();
  }

  bool ok() const { return port_ > 0; }
  // The stand-in's address with the path, e.g. as a base address of the settings.
  std::string base(const std::string& path = "/v1") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  void reply(int status, std::string body, httplib::Headers headers = {}) {
    std::lock_guard lock(mu_);
    status_ = status;
    body_ = std::move(body);
    headers_ = std::move(headers);
  }
  std::vector<Got> seen() {
    std::lock_guard lock(mu_);
    return got_;
  }

 private:
  httplib::Server srv_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mu_;
  std::condition_variable cv_;
  bool released_ = false;
  int status_ = 200;
  std::string body_;
  httplib::Headers headers_;
  std::vector<Got> got_;
};

}  // namespace brinmar::docs
