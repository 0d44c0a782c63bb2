#pragma once
// The reply and request helpers every route of the mail application and the documents
// module uses, and the route wrapper both put around their API routes.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/json.h"
#include "platform/mux.h"
#include "platform/result.h"
#include "platform/text.h"

namespace brinmar {

// The real wall clock as Unix milliseconds.
int64_t wallMillis();

// The success reply: the value as JSON (HTML-escaped, one trailing newline),
// Content-Type application/json, Cache-Control no-store, status 200. A value that
// cannot be encoded gives the "internal" error reply instead of a cut body.
void jsonOutText(httplib::Response& res, Result<std::string> text);
template <typename T>
void jsonOut(httplib::Response& res, const T& value) {
  Result<std::string> text;
  try {
    if constexpr (std::is_same_v<T, Json>) {
      text = jsonText(value);  // a reply built as JSON is written without a copy
    } else {
      text = jsonText(Json(value));
    }
  } catch (const std::exception& e) {
    text = std::unexpected(BErr{.code = "internal", .detail = e.what()});
  }
  jsonOutText(res, std::move(text));
}

// The error reply: status 400, {"error": {code, detail, hr}} and a newline,
// Content-Type application/json and Cache-Control no-store.
void errOut(httplib::Response& res, const BErr& e);

// The request body limit of readJSON: 16 MiB.
inline constexpr size_t kMaxJSONBody = 16u << 20;

// Reads at most 16 MiB of the body into `dest`: an empty body, or null, leaves it as it
// is; a body that does not decode (blanks only too) is "bad_request" with the decoder's message
// (members matched by name, exactly or else ignoring case; unknown ones ignored);
// a record takes only an object (or null). `dest` changes only on success.
template <typename T>
[[nodiscard]] Status readJSON(const httplib::Request& req, T& dest) {
  std::string_view body = req.body;
  if (body.size() > kMaxJSONBody) body = body.substr(0, kMaxJSONBody);
  if (body.empty()) return {};
  std::string why;
  std::optional<Json> j = jsonParse(body, &why);
  if (!j) return fail("bad_request", why);
  if (j->is_null()) return {};
  T copy = dest;
  try {
    if constexpr (requires(const Json& jj, T& t) { from_json(jj, t); }) {
      // A record reads its members by name: any other value would leave it all defaults.
      if (!j->is_object())
        return fail("bad_request", std::string("object expected, not ") + j->type_name());
    }
    j->get_to(copy);  // records decode over their defaults
  } catch (const std::exception& e) {
    return fail("bad_request", e.what());
  }
  dest = std::move(copy);
  return {};
}

// The first value of the query parameter `name` as a whole decimal number
// (optional sign, digits only, within 64 bits); `def` otherwise.
int64_t qInt(const httplib::Request& req, const std::string& name, int64_t def);
// A switch of the query: on only when its first value is exactly "1".
bool qOn(const httplib::Request& req, const std::string& name);
// The first value of the query parameter `name` read as a form reads it, from the request's own
// target: "+" is a blank, %XX a byte; "" when absent.
std::string qText(const httplib::Request& req, std::string_view name);

// Content-Disposition "attachment; filename=\"<ASCII fallback>\"; filename*=UTF-8''" + the
// name percent-encoded; the fallback has "_" for each character outside printable ASCII,
// '"' and '\\'. A download is never cached: Cache-Control no-store.
void attachmentHeader(httplib::Response& res, std::string_view fileName);
// Content-Disposition "inline; filename*=UTF-8''" + the name percent-encoded: shown in place.
void inlineHeader(httplib::Response& res, std::string_view fileName);

// The standard plain-text reply of a refusal: status, text and a newline, text/plain, nosniff.
void textError(httplib::Response& res, int status, std::string_view text);

// The request's Host is LocalHost for the port it came in on.
bool hostOK(const httplib::Request& req);

// Reads the unread body of the request handled on this thread (readBody) into `full`, a copy
// of `req`, when there is one. False when that gave the reply: "too_large" past `limit`, or
// the library's status for a body it could not read.
[[nodiscard]] bool bodyInto(std::optional<httplib::Request>& full, const httplib::Request& req,
                            httplib::Response& res, size_t limit);

// One-use tickets for the addresses a page opens as plain links (a download, a new tab, an
// image), which cannot carry the token header: such a GET or HEAD carries `dl=<ticket>`, and a
// ticket admits one request within 60 s of being made, so an address copied from the history
// or a log opens nothing. At most 256 live tickets (the oldest go first). Safe from any thread.
class DownloadTickets {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kLife{60};
  static constexpr size_t kMaxLive = 256;
  // A new ticket: 32 hexadecimal characters from the system's random source.
  std::string issue(Clock::time_point now = Clock::now());
  // Whether the ticket is live; it is used up either way.
  bool take(std::string_view ticket, Clock::time_point now = Clock::now());

 private:
  std::mutex mu_;
  std::map<std::string, Clock::time_point, std::less<>> live_;  // ticket → when made
};

// The process's tickets, shared by the mail application and the documents module.
DownloadTickets& downloadTickets();

// The route that hands a page a ticket: POST only (405 otherwise), {"dl": "<ticket>"}.
void ticketRoute(const httplib::Request& req, httplib::Response& res);

// What a route wrapper admits and does around each call it admits.
struct RouteGuard {
  const std::string* token = nullptr;  // the API token; outlives the wrapper
  // The headers that may carry the token, tried in order; then, on GET and HEAD only (links
  // and downloads), a ticket as `dl` in the query. The token itself is never read from the query.
  std::vector<std::string> tokenHeaders = {"X-BQX"};
  DownloadTickets* tickets = &downloadTickets();  // none: no ticket admits
  const std::atomic<bool>* closed = nullptr;      // once set, calls get 503 "closed"
  std::function<void()> admitted;                 // each admitted call, before its handler
  // The reason logged and answered for a throw that is not a std::exception.
  std::string unknownFault = "unknown failure";
  // The most body the route reads, after the checks above (readBody).
  size_t bodyLimit = kBodyLimit;
};

// The route wrapper around `h` registered for `path`: 403 "forbidden" for a foreign Host or
// another token (compared in constant time) and no live ticket, 503 "closed" once the guard's flag
// is set, "too_large" for a body past the guard's limit (read only after those checks), else the
// handler. A handler that throws has its headers put back as they were, is logged
// "panic <path>: <reason>" (the guard's unknownFault for a throw of another type) and answers
// the "internal" error.
Handler guardRoute(std::string path, Handler h, RouteGuard g);

}  // namespace brinmar
