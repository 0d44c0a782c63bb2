#pragma once
// The mail application's HTTP side: the server record every route reaches, the
// route wrapper (Host, token, call count, failure catcher), the page mux with
// its route table, and the reply and request helpers all handlers share.

#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/state.h"
#include "module/module.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/mux.h"
#include "platform/result.h"
#include "shell/routes.h"

namespace brinmar {

// The web-source run state. Seam: the web-sources subsystem gives it members.
struct SrcState {};

// One per process, made by start-up once the listener is open.
struct server {
  server(App& app, std::string token, int port, bool demo, std::string launchKey);
  server(const server&) = delete;
  server& operator=(const server&) = delete;

  App& a;
  const std::string token;  // 48 lower-case hex characters
  const int port;
  std::atomic<int64_t> lastPing{0};  // wall-clock Unix ms of the last authorised API call
  std::atomic<int64_t> hits{0};      // authorised API calls since start
  const bool demo;
  std::shared_ptr<docs::Module> docs;  // empty when the module is not mounted
  SrcState src;
  const std::string launchKey;

  // Builds the page mux (static pages at "/", every route of the table) once and
  // returns its handler; the server must outlive it.
  Handler handler();
  // The request's Host, its port removed, is exactly "127.0.0.1" or "localhost".
  bool hostOK(const httplib::Request& req) const;
  // The route wrapper around `h` for the registered `path`.
  Handler wrap(std::string path, Handler h);
  // Registers `path` on the page mux, wrapped or not. A path registered before is
  // refused (logged "server: route %s registered twice") and the first one kept.
  bool route(const std::string& path, Handler h, bool wrapped = true);
  // The function handed to each feature's registration function.
  ApiRoute apiRoute();
  // Paths refused by route as registered twice (empty in a sound build).
  std::vector<std::string> duplicates() const { return dupes_; }
  // Every registered path, in registration order.
  const std::vector<std::string>& paths() const { return order_; }

 private:
  Mux mux_;
  bool built_ = false;
  std::set<std::string, std::less<>> seen_;
  std::vector<std::string> order_;
  std::vector<std::string> dupes_;
};

// The real wall clock as Unix milliseconds, as server::lastPing holds it.
int64_t wallMillis();

// The success reply: the value as JSON (HTML-escaped, one trailing newline),
// Content-Type application/json, Cache-Control no-store, status 200. A value that
// cannot be encoded gives the "internal" error reply instead of a cut body.
void jsonOutText(httplib::Response& res, const Result<std::string>& text);
template <typename T>
void jsonOut(httplib::Response& res, const T& value) {
  Result<std::string> text;
  try {
    text = jsonText(Json(value));
  } catch (const std::exception& e) {
    text = std::unexpected(BErr{.code = "internal", .detail = e.what()});
  }
  jsonOutText(res, text);
}

// The error reply: status 400, {"error": {code, detail, hr}} and a newline,
// Content-Type application/json and Cache-Control no-store.
void errOut(httplib::Response& res, const BErr& e);

// The request body limit of readJSON: 16 MiB.
inline constexpr size_t kMaxJSONBody = 16u << 20;

// Reads at most 16 MiB of the body into `dest`: an empty body leaves it as it
// is; a body that does not decode is "bad_request" with the decoder's message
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
  T copy = dest;
  try {
    if constexpr (requires(const Json& jj, T& t) { from_json(jj, t); }) {
      // A record reads its members by name: any other value would leave it all defaults.
      if (!j->is_null() && !j->is_object())
        return fail("bad_request", std::string("object expected, not ") + j->type_name());
    }
    if (!j->is_null()) j->get_to(copy);  // records decode over their defaults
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

// Content-Disposition "attachment; filename=\"<ASCII fallback>\"; filename*=UTF-8''" + the
// name percent-encoded; the fallback has "_" for each character outside printable ASCII,
// '"' and '\\'.
void attachmentHeader(httplib::Response& res, std::string_view fileName);

// The standard plain-text error reply: status, text and a newline, text/plain, nosniff.
void textError(httplib::Response& res, int status, std::string_view text);

// Serves a handler on 127.0.0.1 from a background thread, each request on a
// thread of its own (a long request never holds up another).
class HttpListener {
 public:
  HttpListener();
  ~HttpListener();
  HttpListener(const HttpListener&) = delete;
  HttpListener& operator=(const HttpListener&) = delete;

  // Binds 127.0.0.1:port (0: a free port the system picks). Fails with "listen_fail"
  // and the system's reason.
  [[nodiscard]] Status bind(int port);
  // The port actually bound; 0 before bind.
  int port() const { return port_; }
  // Starts serving `h` on the bound socket.
  void serve(Handler h);
  // Stops accepting, waits for the requests in progress, and returns.
  void stop();

 private:
  std::unique_ptr<httplib::Server> srv_;
  std::thread thread_;
  std::atomic<bool> ended_{false};
  int port_ = 0;
};

}  // namespace brinmar
