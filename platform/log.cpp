#include "platform/log.h"

#include <fcntl.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>

namespace brinmar {
namespace {

std::mutex mu;
std::function<void(std::string_view)> testSink;
std::shared_ptr<spdlog::logger> logger;

// Appends each line to a descriptor in one write; the file was opened without following a
// symbolic link, which spdlog's file sink would follow.
class AppendSink : public spdlog::sinks::base_sink<std::mutex> {
 public:
  explicit AppendSink(int fd) : fd_(fd) {}
  ~AppendSink() override { ::close(fd_); }
  AppendSink(const AppendSink&) = delete;
  AppendSink& operator=(const AppendSink&) = delete;

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    spdlog::memory_buf_t buf;
    formatter_->format(msg, buf);
    const char* p = buf.data();
    size_t n = buf.size();
    while (n > 0) {
      const ssize_t w = ::write(fd_, p, n);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return;  // a full disk loses the line, never the program
      p += w;
      n -= size_t(w);
    }
  }
  void flush_() override {}

 private:
  int fd_;
};

spdlog::logger& current() {
  if (!logger) {
    logger = std::make_shared<spdlog::logger>("brinmar",
                                              std::make_shared<spdlog::sinks::stderr_sink_mt>());
    logger->set_pattern("%Y/%m/%d %H:%M:%S %v");
    logger->flush_on(spdlog::level::info);
  }
  return *logger;
}

}  // namespace

void logLine(std::string_view message) {
  std::function<void(std::string_view)> sink;
  {
    std::lock_guard lock(mu);
    current().info("{}", message);
    sink = testSink;
  }
  if (sink) sink(message);
}

void setLogFile(const std::string& path) {
  std::lock_guard lock(mu);
  std::vector<spdlog::sink_ptr> sinks{std::make_shared<spdlog::sinks::stderr_sink_mt>()};
  if (!path.empty()) {
    // An unwritable log file, or a symbolic link in its place, leaves standard error as the
    // only log.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) sinks.push_back(std::make_shared<AppendSink>(fd));
  }
  logger = std::make_shared<spdlog::logger>("brinmar", sinks.begin(), sinks.end());
  logger->set_pattern("%Y/%m/%d %H:%M:%S %v");
  logger->flush_on(spdlog::level::info);
}

void setLogSink(std::function<void(std::string_view)> sink) {
  std::lock_guard lock(mu);
  testSink = std::move(sink);
}

}  // namespace brinmar
