#include "platform/log.h"

#include <memory>
#include <mutex>

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

namespace brinmar {
namespace {

std::mutex mu;
std::function<void(std::string_view)> testSink;
std::shared_ptr<spdlog::logger> logger;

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
    try {
      sinks.push_back(std::make_shared<spdlog::sinks::basic_file_sink_mt>(path));
    } catch (const spdlog::spdlog_ex&) {
      // An unwritable log file leaves standard error as the only log.
    }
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
