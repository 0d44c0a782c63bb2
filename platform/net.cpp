#include "platform/net.h"

#include <fmt/format.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace brinmar {
namespace {

class IdleBody {
 public:
  IdleBody(Body src, std::chrono::milliseconds idle)
      : src_(std::move(src)), idle_(idle), deadline_(std::chrono::steady_clock::now() + idle) {
    timer_ = std::jthread([this](std::stop_token st) { watch(st); });
  }
  ~IdleBody() { stop(); }

  Result<size_t> read(char* buf, size_t n) {
    {
      std::lock_guard lock(mu_);
      if (expired_) return expiredErr();
    }
    Result<size_t> r = src_.read(buf, n);
    std::lock_guard lock(mu_);
    if (expired_) return expiredErr();
    if (r && *r > 0) {
      deadline_ = std::chrono::steady_clock::now() + idle_;
      cv_.notify_all();
    }
    return r;
  }

  void close() {
    stop();
    bool first = false;
    {
      std::lock_guard lock(mu_);
      first = !closed_;
      closed_ = true;
    }
    if (first && src_.close) src_.close();
  }

 private:
  BErr expiredErrValue() const {
    return BErr{.code = "net_idle", .detail = fmt::format("no data for {} ms", idle_.count())};
  }
  std::unexpected<BErr> expiredErr() const { return std::unexpected(expiredErrValue()); }

  void watch(std::stop_token st) {
    std::unique_lock lock(mu_);
    while (!st.stop_requested()) {
      const auto deadline = deadline_;
      if (std::chrono::steady_clock::now() >= deadline) {
        expired_ = true;
        const bool first = !closed_;
        closed_ = true;
        lock.unlock();
        if (first && src_.close) src_.close();
        return;
      }
      cv_.wait_until(lock, st, deadline, [&] { return deadline_ != deadline; });
    }
  }

  void stop() {
    if (timer_.joinable() && timer_.get_id() != std::this_thread::get_id()) {
      timer_.request_stop();
      timer_.join();
    }
  }

  Body src_;
  const std::chrono::milliseconds idle_;
  std::mutex mu_;
  std::condition_variable_any cv_;
  std::chrono::steady_clock::time_point deadline_;
  bool expired_ = false, closed_ = false;
  std::jthread timer_;  // last: joined before the members it uses go
};

}  // namespace

Body withIdleTimeout(Body body, std::chrono::milliseconds idle) {
  auto w = std::make_shared<IdleBody>(std::move(body), idle);
  return Body{[w](char* buf, size_t n) { return w->read(buf, n); }, [w] { w->close(); }};
}

}  // namespace brinmar
