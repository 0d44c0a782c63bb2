#pragma once
// Tests: a stand-in for the AI providers and the maker's relay on a loopback port.

#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace brinmar {

// Answers every GET and POST with the next scripted reply, else the set one, and records what
// it got; a path beginning "/hold" answers only once the stand-in is stopped.
class MessagesStub {
 public:
  struct Reply {
    int status = 200;
    std::string body;
    httplib::Headers headers = {};
  };
  struct Got {
    std::string path, key, version, type, body;
    std::string method, query;  // the query as sent, e.g. "model=gemini-3.8-flash"
    httplib::Headers headers;
    std::string header(const std::string& name) const {
      auto it = headers.find(name);
      return it == headers.end() ? std::string() : it->second;
    }
    bool has(const std::string& name) const { return headers.count(name) > 0; }
  };

  MessagesStub() {
    auto serve = [this](const httplib::Request& req, httplib::Response& res) {
      std::unique_lock lock(mu_);
      const size_t q = req.target.find('?');
      got_.push_back(
          {req.path, req.get_header_value("x-api-key"), req.get_header_value("anthropic-version"),
           req.get_header_value("content-type"), req.body, req.method,
           q == std::string::npos ? std::string() : req.target.substr(q + 1), req.headers});
      if (req.path.starts_with("/hold")) cv_.wait(lock, [&] { return released_; });
      Reply r{status_, body_, headers_};
      if (!script_.empty()) {
        r = std::move(script_.front());
        script_.pop_front();
      }
      res.status = r.status;
      for (const auto& [k, v] : r.headers) res.set_header(k, v);
      res.set_content(r.body, "application/json");
    };
    srv_.Post(".*", serve);
    srv_.Get(".*", serve);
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
  // The reply to every request once the script is used up.
  void reply(int status, std::string body, httplib::Headers headers = {}) {
    std::lock_guard lock(mu_);
    status_ = status;
    body_ = std::move(body);
    headers_ = std::move(headers);
  }
  // Replies for the next requests, in order.
  void script(std::vector<Reply> replies) {
    std::lock_guard lock(mu_);
    script_.assign(replies.begin(), replies.end());
  }
  std::vector<Got> seen() {
    std::lock_guard lock(mu_);
    return got_;
  }
  void clear() {
    std::lock_guard lock(mu_);
    got_.clear();
  }
  // Lets the held "/hold" requests answer.
  void release() {
    {
      std::lock_guard lock(mu_);
      released_ = true;
    }
    cv_.notify_all();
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
  std::deque<Reply> script_;
  std::vector<Got> got_;
};

}  // namespace brinmar
