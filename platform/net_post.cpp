#include "platform/net_post.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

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
};

size_t onData(char* p, size_t size, size_t n, void* user) {
  auto* s = static_cast<Sink*>(user);
  const size_t len = size * n;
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

Result<PostReply> httpPost(const PostReq& req) {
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
  for (const auto& [name, value] : req.headers) add(name + ": " + value);
  add("Expect:");  // the body goes at once, without waiting for 100 Continue
  std::unique_ptr<curl_slist, ListFree> headers(raw);

  Sink sink{.max = req.maxBody};
  char errbuf[CURL_ERROR_SIZE] = {};
  CURL* h = c.get();
  curl_easy_setopt(h, CURLOPT_CURLU, u->get());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(req.timeout.count()));
  curl_easy_setopt(h, CURLOPT_POST, 1L);
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, req.body.data());
  curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onData);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);

  const CURLcode rc = curl_easy_perform(h);
  if (rc == CURLE_OPERATION_TIMEDOUT) return fail("net_timeout");
  if (rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && sink.cut))
    return fail("net_error", errbuf[0] ? std::string(errbuf) : curl_easy_strerror(rc));
  PostReply out;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &out.status);
  out.body = std::move(sink.body);
  out.cut = sink.cut;
  return out;
}

}  // namespace brinmar
