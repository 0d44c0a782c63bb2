#pragma once
// The program log: one line per call, prefixed with the local date and time.

#include <fmt/format.h>

#include <functional>
#include <string>
#include <string_view>

namespace brinmar {

// Writes one whole line ("YYYY/MM/DD HH:MM:SS " + message). Thread-safe.
void logLine(std::string_view message);

// logf("store: save {}: {}", name, err) — fmt placeholders, the log text's words kept.
template <typename... Args>
void logf(fmt::format_string<Args...> f, Args&&... args) {
  logLine(fmt::format(f, std::forward<Args>(args)...));
}

// Sends the log to `path` (appending; created 0600; a symbolic link there is not followed and
// leaves stderr only) as well as standard error; empty path: stderr only.
void setLogFile(const std::string& path);

// Tests: every message (without the prefix) also goes to `sink`; nullptr removes it.
void setLogSink(std::function<void(std::string_view)> sink);

}  // namespace brinmar
