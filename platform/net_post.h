#pragma once
// One outbound HTTP POST over libcurl: no redirect, one time limit, a cap on the body read.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/result.h"

namespace brinmar {

// The scheme (lower case) and host of an address as libcurl reads it; "net_url" when it
// does not read as an http or https address.
struct URLHost {
  std::string scheme;
  std::string host;  // an IPv6 host without its brackets
};
[[nodiscard]] Result<URLHost> urlHost(std::string_view url);

struct PostReq {
  std::string url;  // http or https only
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::chrono::milliseconds timeout{45000};  // connect, send and receive together
  size_t maxBody = 4 << 20;                  // bytes of the reply body kept; the rest is not read
};

struct PostReply {
  long status = 0;
  std::string body;  // at most maxBody bytes
  bool cut = false;  // the body went on past maxBody
};

// Sends the request once. A redirect is the answer, never followed; TLS peers and host names
// are verified; a proxy comes from the environment (http_proxy, https_proxy, no_proxy).
// Errors: "net_url" (the request cannot be made: a bad address, a header holding CR, LF or
// NUL), "net_timeout" (the time limit passed),
// "net_error" (the exchange failed; detail: libcurl's message).
[[nodiscard]] Result<PostReply> httpPost(const PostReq& req);

}  // namespace brinmar
