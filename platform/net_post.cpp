#include "platform/net_post.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/gate.h"
#include "platform/text.h"

namespace brinmar {
namespace {

void globalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct UrlFree {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using UrlPtr = std::unique_ptr<CURLU, UrlFree>;

struct EasyFree {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListFree {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// The part of a parsed address, or "" when it has none.
std::string urlPart(CURLU* u, CURLUPart part) {
  char* s = nullptr;
  if (curl_url_get(u, part, &s, 0) != CURLUE_OK || !s) return {};
  std::string out(s);
  curl_free(s);
  return out;
}

// The address parsed once, so the check and the request read it alike.
Result<UrlPtr> parsed(std::string_view url) {
  globalInit();
  UrlPtr u(curl_url());
  if (!u) return fail("net_url", "out of memory");
  if (curl_url_set(u.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK)
    return fail("net_url", "not an address");
  const std::string scheme = asciiLower(urlPart(u.get(), CURLUPART_SCHEME));
  if (scheme != "http" && scheme != "https") return fail("net_url", "not http or https");
  return u;
}

struct Sink {
  std::string body;
  size_t max = 0;
  bool cut = false;
  CURL* h = nullptr;
  const std::function<bool(std::string_view)>* onBody = nullptr;
  bool stopped = false;
};

size_t onData(char* p, size_t size, size_t n, void* user) {
  auto* s = static_cast<Sink*>(user);
  const size_t len = size * n;
  if (s->onBody && *s->onBody) {
    long status = 0;
    curl_easy_getinfo(s->h, CURLINFO_RESPONSE_CODE, &status);
    if (status == 200) {
      if ((*s->onBody)(std::string_view(p, len))) return len;
      s->stopped = true;
      return 0;
    }
  }
  const size_t room = s->max - s->body.size();
  if (len > room) {
    s->body.append(p, room);
    s->cut = true;
    return 0;  // ends the transfer: nothing past the cap is read
  }
  s->body.append(p, len);
  return len;
}

}  // namespace

Result<URLHost> urlHost(std::string_view url) {
  auto u = parsed(url);
  if (!u) return std::unexpected(u.error());
  std::string host = urlPart(u->get(), CURLUPART_HOST);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  return URLHost{asciiLower(urlPart(u->get(), CURLUPART_SCHEME)), std::move(host)};
}

Result<URLParts> urlParts(std::string_view url) {
  auto u = parsed(url);
  if (!u) return std::unexpected(u.error());
  URLParts p{.scheme = asciiLower(urlPart(u->get(), CURLUPART_SCHEME)),
             .host = urlPart(u->get(), CURLUPART_HOST),
             .port = urlPart(u->get(), CURLUPART_PORT),
             .path = urlPart(u->get(), CURLUPART_PATH),
             .query = urlPart(u->get(), CURLUPART_QUERY)};
  if (p.path.empty()) p.path = "/";
  return p;
}

bool loopbackHost(std::string_view host) {
  if (host == "localhost") return true;
  const std::string h(host);
  unsigned char b[16];
  if (::inet_pton(AF_INET, h.c_str(), b) == 1) return b[0] == 127;
  if (::inet_pton(AF_INET6, h.c_str(), b) == 1) {
    for (int i = 0; i < 15; ++i)
      if (b[i] != 0) return false;
    return b[15] == 1;
  }
  return false;
}

Status remoteURLOK(std::string_view url) {
  if (trimSpace(url).empty()) return fail("net_refused", "no url");
  globalInit();
  UrlPtr u(curl_url());
  if (!u) return fail("net_refused", "no url");
  // Any scheme is read, so the refusal can name it.
  const bool ok = curl_url_set(u.get(), CURLUPART_URL, std::string(url).c_str(),
                               CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
  const std::string scheme = ok ? asciiLower(urlPart(u.get(), CURLUPART_SCHEME)) : "";
  std::string host = ok ? urlPart(u.get(), CURLUPART_HOST) : "";
  std::string bare = host;
  if (bare.size() >= 2 && bare.front() == '[' && bare.back() == ']')
    bare = bare.substr(1, bare.size() - 2);
  // Both readings must agree: the gate's rule and libcurl's, which is what connects.
  if (secureRemote(url) && (scheme == "https" || (scheme == "http" && loopbackHost(bare))))
    return {};
  if (!ok) return fail("net_refused", "refusing insecure url (HTTPS only)");
  if (const std::string port = urlPart(u.get(), CURLUPART_PORT); !port.empty()) host += ":" + port;
  return fail("net_refused", "refusing insecure url " + scheme + "://" + host + " (HTTPS only)");
}

std::optional<std::string> proxyFor(std::string_view setting) {
  std::string p(trimSpace(setting));
  if (p.empty()) return std::nullopt;
  if (p.find("://") == std::string::npos) p = "http://" + p;
  globalInit();
  UrlPtr u(curl_url());
  if (!u || curl_url_set(u.get(), CURLUPART_URL, p.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return std::nullopt;
  if (urlPart(u.get(), CURLUPART_HOST).empty()) return std::nullopt;
  return p;
}

struct NetCookies::Impl {
  CURLSH* sh = nullptr;
  std::mutex mu;  // libcurl's lock for the shared cookies
};

NetCookies::NetCookies() : impl_(std::make_unique<Impl>()) {
  globalInit();
  impl_->sh = curl_share_init();
  if (!impl_->sh) return;
  curl_share_setopt(impl_->sh, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
  curl_share_setopt(impl_->sh, CURLSHOPT_USERDATA, impl_.get());
  curl_share_setopt(
      impl_->sh, CURLSHOPT_LOCKFUNC, +[](CURL*, curl_lock_data, curl_lock_access, void* user) {
        static_cast<Impl*>(user)->mu.lock();
      });
  curl_share_setopt(
      impl_->sh, CURLSHOPT_UNLOCKFUNC,
      +[](CURL*, curl_lock_data, void* user) { static_cast<Impl*>(user)->mu.unlock(); });
}

NetCookies::~NetCookies() {
  if (impl_->sh) curl_share_cleanup(impl_->sh);
}

void* NetCookies::share() const { return impl_->sh; }

std::string NetReply::header(std::string_view name) const {
  for (const auto& [k, v] : headers)
    if (asciiLower(k) == asciiLower(name)) return v;
  return {};
}

namespace {

struct Watch {
  Sink sink;
  const NetReq* req = nullptr;
  std::vector<std::pair<std::string, std::string>> headers;
  bool gotHeaders = false;
  std::chrono::steady_clock::time_point start;
  std::chrono::milliseconds headerTimeout{0};
  bool headerLate = false;
};

size_t onHeader(char* p, size_t size, size_t n, void* user) {
  auto* w = static_cast<Watch*>(user);
  const std::string_view line(p, size * n);
  w->gotHeaders = true;
  if (line.starts_with("HTTP/")) {
    w->headers.clear();  // a new answer (after 100 Continue or a proxy's CONNECT)
  } else if (size_t colon = line.find(':'); colon != std::string_view::npos) {
    w->headers.emplace_back(std::string(trimSpace(line.substr(0, colon))),
                            std::string(trimSpace(line.substr(colon + 1))));
  }
  return size * n;
}

size_t onStreamData(char* p, size_t size, size_t n, void* user) {
  auto* w = static_cast<Watch*>(user);
  long status = 0;
  curl_easy_getinfo(w->sink.h, CURLINFO_RESPONSE_CODE, &status);
  return w->req->onStream(status, w->headers, std::string_view(p, size * n)) ? size * n : 0;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* w = static_cast<Watch*>(user);
  if (w->req->onProgress && !w->req->onProgress()) return 1;
  if (w->gotHeaders || w->headerTimeout.count() <= 0) return 0;
  if (std::chrono::steady_clock::now() - w->start < w->headerTimeout) return 0;
  w->headerLate = true;
  return 1;
}

// The target of a redirect, resolved against the address that answered it.
std::optional<std::string> resolved(const std::string& base, const std::string& location) {
  UrlPtr u(curl_url());
  if (!u || curl_url_set(u.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK) return {};
  if (curl_url_set(u.get(), CURLUPART_URL, location.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return {};
  char* s = nullptr;
  if (curl_url_get(u.get(), CURLUPART_URL, &s, 0) != CURLUE_OK || !s) return {};
  std::string out(s);
  curl_free(s);
  return out;
}

}  // namespace

std::optional<std::string> urlResolve(std::string_view base, std::string_view ref) {
  globalInit();
  return resolved(std::string(base), std::string(ref));
}

namespace {

// One exchange, no redirect followed.
Result<NetReply> sendOnce(const NetReq& req, std::chrono::steady_clock::time_point start) {
  if (req.guard)
    if (auto ok = remoteURLOK(req.url); !ok) return std::unexpected(ok.error());
  auto u = parsed(req.url);
  if (!u) return std::unexpected(u.error());
  std::unique_ptr<CURL, EasyFree> c(curl_easy_init());
  if (!c) return fail("net_url", "no transfer handle");

  for (const auto& [name, value] : req.headers)
    if ((name + value).find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
      return fail("net_url", "header " + name + " holds a line break");
  curl_slist* raw = nullptr;
  auto add = [&raw](const std::string& line) {
    if (curl_slist* next = curl_slist_append(raw, line.c_str())) raw = next;
  };
  // "Name;" is libcurl's way to send a header with an empty value.
  for (const auto& [name, value] : req.headers)
    add(value.empty() ? name + ";" : name + ": " + value);
  add("Expect:");  // the body goes at once, without waiting for 100 Continue
  std::unique_ptr<curl_slist, ListFree> headers(raw);

  CURL* h = c.get();
  Watch w{.sink = Sink{.max = req.maxBody, .h = h, .onBody = &req.onBody},
          .req = &req,
          .start = start,
          .headerTimeout = req.headerTimeout};
  char errbuf[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(h, CURLOPT_CURLU, u->get());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  if (req.timeout.count() > 0) {
    const auto left = req.timeout - std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - start);
    if (left.count() <= 0) return fail("net_timeout");
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
  }
  if (req.connectTimeout.count() > 0)
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(req.connectTimeout.count()));
  if (req.keepAlive.count() > 0) {
    curl_easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(h, CURLOPT_TCP_KEEPIDLE, static_cast<long>(req.keepAlive.count()));
    curl_easy_setopt(h, CURLOPT_TCP_KEEPINTVL, static_cast<long>(req.keepAlive.count()));
  }
  if (req.idleTimeout.count() > 0) {
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(req.idleTimeout.count()));
  }
  // A loopback address (a local engine, a test server) is never sent through a proxy: the
  // proxy would see the request, or refuse it.
  std::string host = asciiLower(urlPart(u->get(), CURLUPART_HOST));
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  if (req.direct || loopbackHost(host)) {
    curl_easy_setopt(h, CURLOPT_PROXY, "");  // the environment's proxy not either
  } else if (!req.proxy.empty()) {
    curl_easy_setopt(h, CURLOPT_PROXY, req.proxy.c_str());
  }
  if (req.cookies && req.cookies->share()) {
    curl_easy_setopt(h, CURLOPT_SHARE, req.cookies->share());
    curl_easy_setopt(h, CURLOPT_COOKIEFILE, "");  // the cookie engine on, no file read
  }
  struct Feed {
    const NetReq* req;
    size_t at = 0;
  } feed{&req};
  if (req.method == "GET") {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    if (req.onSent) {
      curl_easy_setopt(
          h, CURLOPT_READFUNCTION, +[](char* buf, size_t size, size_t n, void* user) {
            auto* f = static_cast<Feed*>(user);
            const size_t k = std::min(size * n, f->req->body.size() - f->at);
            std::memcpy(buf, f->req->body.data() + f->at, k);
            f->at += k;
            f->req->onSent(f->at);
            return k;
          });
      curl_easy_setopt(h, CURLOPT_READDATA, &feed);
    } else {
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, req.body.data());
    }
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
    if (req.method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, req.method.c_str());
  }
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  if (req.onStream) {
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onStreamData);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &w);
  } else {
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &w.sink);
  }
  if (!req.range.empty()) curl_easy_setopt(h, CURLOPT_RANGE, req.range.c_str());
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &w);
  if (req.headerTimeout.count() > 0 || req.onProgress) {
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &w);
  }
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);

  const CURLcode rc = curl_easy_perform(h);
  if (rc == CURLE_OPERATION_TIMEDOUT) return fail("net_timeout");
  if (rc == CURLE_WRITE_ERROR && w.sink.stopped) return fail("net_error", "write stopped");
  if (rc == CURLE_ABORTED_BY_CALLBACK && w.headerLate)
    return fail("net_timeout", "no answer headers in time");
  if (rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && w.sink.cut))
    return fail("net_error", errbuf[0] ? std::string(errbuf) : curl_easy_strerror(rc));
  NetReply out;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &out.status);
  out.body = std::move(w.sink.body);
  out.cut = w.sink.cut;
  out.headers = std::move(w.headers);
  out.url = req.url;
  return out;
}

}  // namespace

Result<NetReply> httpSend(const NetReq& req) {
  const auto start = std::chrono::steady_clock::now();
  NetReq hop = req;
  for (int n = 0;; ++n) {
    auto r = sendOnce(hop, start);
    if (!r || !req.follow) return r;
    const long st = r->status;
    const std::string loc = r->header("Location");
    if ((st != 301 && st != 302 && st != 303 && st != 307 && st != 308) || loc.empty()) return r;
    auto next = resolved(hop.url, loc);
    if (!next) return fail("net_url", "bad redirect address");
    // As browsers do: 303, and 301/302 after a POST, go on as GET without the body.
    const bool asGet = st == 303 || ((st == 301 || st == 302) && hop.method == "POST");
    if (req.onRedirect) {
      auto go = req.onRedirect(*next, !asGet && hop.method != "GET");
      if (!go) return std::unexpected(go.error());
      if (!*go) return r;
    }
    if (n == req.maxRedirects) return fail("net_error", "too many redirects");
    hop.url = *next;
    if (asGet) {
      hop.method = "GET";
      hop.body.clear();
    }
  }
}

Result<PostReply> httpPost(const PostReq& req) {
  NetReq n{.url = req.url,
           .headers = req.headers,
           .body = req.body,
           .timeout = req.timeout,
           .guard = false,
           .maxBody = req.maxBody};
  auto r = httpSend(n);
  if (!r) return std::unexpected(r.error());
  return PostReply{.status = r->status, .body = std::move(r->body), .cut = r->cut};
}

}  // namespace brinmar
