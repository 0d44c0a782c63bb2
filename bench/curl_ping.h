#pragma once
// The floor of the route benchmarks: GET /api/ping by curl, each call its own process and
// connection, as curl -w times it.

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/process.h"

namespace brinmar {

// min(rounds, 50) pings of the program on `port`, in milliseconds; fewer when curl fails.
inline std::vector<double> curlPings(int port, const std::string& token, int rounds) {
  std::vector<double> ms;
  const std::string url = fmt::format("http://127.0.0.1:{}/api/ping", port);
  for (int i = 0; i < std::min(rounds, 50); i++) {
    auto out = runOutput(
        {"curl", "-s", "-o", "/dev/null", "-w", "%{time_total}", "-H", "X-BQX: " + token, url},
        1 << 16);
    if (!out) break;
    ms.push_back(std::atof(out->c_str()) * 1000);
  }
  return ms;
}

}  // namespace brinmar
