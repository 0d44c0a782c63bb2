#pragma once
// Outbound HTTP over libcurl: one exchange with its time limits, proxy and redirect rule
// (`httpSend`), the module's plain POST (`httpPost`), and the address rule of outside calls.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/result.h"

namespace brinmar {

// "localhost" exactly, or an IPv4 or IPv6 address in the loopback range; names are not.
bool loopbackHost(std::string_view host);

// No error for an https address, or http to a loopback host (port and IPv6 brackets
// removed); else "no url" (empty) or "refusing insecure url <scheme>://<host as written>
// (HTTPS only)". The code is "net_refused".
[[nodiscard]] Status remoteURLOK(std::string_view url);

// The proxy a request uses for the setting: none (the environment's) when blank; "http://"
// put before a setting without "://"; none when the result does not read as an address.
std::optional<std::string> proxyFor(std::string_view setting);

// Cookies kept in memory across the requests that share this store (one sign-in's session).
class NetCookies {
 public:
  NetCookies();
  ~NetCookies();
  NetCookies(const NetCookies&) = delete;
  NetCookies& operator=(const NetCookies&) = delete;
  void* share() const;  // libcurl's share handle

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// One request. `guard` passes the address and every redirect hop through remoteURLOK.
struct NetReq {
  std::string method = "POST";  // "GET" sends no body
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;  // a value may be empty
  std::string body;
  std::chrono::milliseconds timeout{0};         // the whole exchange; 0: none
  std::chrono::milliseconds connectTimeout{0};  // 0: libcurl's
  std::chrono::milliseconds headerTimeout{0};   // from the start to the answer's headers; 0: none
  std::chrono::seconds keepAlive{0};            // TCP keep-alive probes; 0: off
  // When set, the body is fed to the connection piece by piece and this learns the bytes fed so
  // far after each piece.
  std::function<void(size_t fed)> onSent;
  std::string proxy;      // a proxy address; "": the environment's; never for loopback
  bool direct = false;    // no proxy at all (peers on the local network)
  bool follow = false;    // follow redirects (at most maxRedirects)
  int maxRedirects = 10;  // more fails with "net_error" "too many redirects"
  // With `follow`: asked before each redirect, with its target and whether the body goes along
  // (307, 308); false makes the redirect itself the answer, an error ends the exchange with it.
  std::function<Result<bool>(const std::string& to, bool withBody)> onRedirect;
  std::shared_ptr<NetCookies> cookies;  // none: no cookies kept or sent
  bool guard = true;
  size_t maxBody = 4 << 20;
  // When set, the body of a 200 answer goes here piece by piece instead of into `body`
  // (other answers keep theirs); false ends the exchange with "net_error" "write stopped".
  std::function<bool(std::string_view)> onBody;
  std::chrono::seconds idleTimeout{0};  // no byte for this long: "net_timeout"; 0: none
  std::string range;  // "<from>-" asks for the bytes from there on; "": the whole body
  // When set, every answer's body goes here piece by piece (in place of onBody and `body`),
  // with its status and headers; false stops the transfer ("net_error").
  std::function<bool(long status, const std::vector<std::pair<std::string, std::string>>& headers,
                     std::string_view piece)>
      onStream;
  // Called about once a second and after every piece; false aborts the transfer ("net_error").
  std::function<bool()> onProgress;
};

struct NetReply {
  long status = 0;
  std::string body;  // at most maxBody bytes
  bool cut = false;
  std::vector<std::pair<std::string, std::string>> headers;  // of the last answer
  std::string url;  // the address of the last request (after redirects)
  // The first header of that name (any case), or "".
  std::string header(std::string_view name) const;
};

// Sends the request. Errors: "net_refused" (remoteURLOK's text; nothing is sent to that
// address), "net_url", "net_timeout", "net_error", as httpPost.
[[nodiscard]] Result<NetReply> httpSend(const NetReq& req);

}  // namespace brinmar

namespace brinmar {

// The scheme (lower case) and host of an address as libcurl reads it; "net_url" when it
// does not read as an http or https address.
struct URLHost {
  std::string scheme;
  std::string host;  // an IPv6 host without its brackets
};
[[nodiscard]] Result<URLHost> urlHost(std::string_view url);

// An http or https address in parts as libcurl reads it ("net_url" otherwise): port "" when
// not written, path at least "/", query without its "?".
struct URLParts {
  std::string scheme, host, port, path, query;
};
[[nodiscard]] Result<URLParts> urlParts(std::string_view url);
// `ref` resolved against the absolute address `base`; none when either does not read.
std::optional<std::string> urlResolve(std::string_view base, std::string_view ref);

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
