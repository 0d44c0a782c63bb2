#pragma once
// Tests: a request as the server hands it to a handler, and a record readJSON fills.

#include <httplib.h>

#include <string>
#include <utility>

#include "platform/json.h"

namespace brinmar {

inline httplib::Request testRequest(std::string method, std::string path,
                                    std::string host = "127.0.0.1") {
  httplib::Request r;
  r.method = std::move(method);
  r.path = std::move(path);
  if (!host.empty()) r.headers.emplace("Host", host);
  return r;
}

// A record whose members readJSON fills.
struct JSONBody {
  std::string name = "default";
  int n = 1;
};
BRINMAR_JSON(JSONBody, name, n)

}  // namespace brinmar
