#pragma once
// The module's HTTP frame: its server record, the reply helpers every route uses, the route
// wrapper (host, token, closed module, faults), the route table and the page serving.

#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/state.h"
#include "platform/json.h"
#include "platform/mux.h"
#include "platform/result.h"

namespace brinmar::docs {

using brinmar::Handler;

// Registers one route through the route wrapper.
using Api = std::function<void(const std::string& path, Handler h)>;

// One mounted module.
struct server {
  std::unique_ptr<App> app;
  App& a;
  std::string token;  // the API token
  bool demo = false;
  std::string base = "/";             // the mount prefix with its trailing "/"
  std::function<std::string()> lang;  // the host's UI language; may be empty
  bool hubAI = false;                 // the host passed its AI hooks
  bool embeddable = false;            // mounted under a prefix, inside the host's pages
  std::atomic<bool> closed{false};    // set once by Close
  std::atomic<int64_t> lastCall{0};   // Unix milliseconds

  explicit server(std::unique_ptr<App> app_) : app(std::move(app_)), a(*app) {}

  // The module's request handler over paths with the prefix removed. Built once.
  Handler handler();

  // Registers a route on the module's multiplexer through the route wrapper.
  void api(const std::string& path, Handler h);

 private:
  brinmar::Mux mux_;
};

// 200 with the value as JSON (HTML escapes, a newline), Content-Type JSON, no-store.
void jsonOut(httplib::Response& res, const brinmar::Json& v);
// 400 with {"error": e}, Content-Type JSON, no-store.
void errOut(httplib::Response& res, const brinmar::BErr& e);
// The plain-text reply of a refusal ("forbidden", "closed").
void textOut(httplib::Response& res, int status, std::string_view text);

// The request body (at most 16 MiB read) decoded over a copy of `target`, installed only on
// success. An empty body leaves the target as it is; a body that does not decode gives
// "bad_request" with the parser's message.
template <typename T>
[[nodiscard]] brinmar::Status readJSON(const httplib::Request& req, T& target);

// LocalHost of the request's Host.
bool hostOK(const httplib::Request& req);

// The page language: the host's hook when it answers "ru" or "en", else the system's.
std::string pageLang(const server& s);

// "/" of the module: the start page with its boot values, and the web files; 404 for another
// host, a ".." or a missing file.
void serveWeb(server& s, const httplib::Request& req, httplib::Response& res);

// The files of the module's web folder (pages, scripts, styles, icons); none when missing.
std::optional<std::string> webFile(std::string_view rel);

namespace detail {
[[nodiscard]] brinmar::Result<brinmar::Json> bodyJSON(const httplib::Request& req);
}

template <typename T>
brinmar::Status readJSON(const httplib::Request& req, T& target) {
  auto j = detail::bodyJSON(req);
  if (!j) return std::unexpected(j.error());
  if (j->is_discarded()) return {};
  T copy = target;
  try {
    if constexpr (requires(const brinmar::Json& jj, T& t) { from_json(jj, t); }) {
      // A record reads its members by name: any other value would leave it all defaults.
      if (j->is_null()) return {};
      if (!j->is_object())
        return brinmar::fail("bad_request", std::string("object expected, not ") + j->type_name());
      from_json(*j, copy);
    } else {
      copy = j->template get<T>();
    }
  } catch (const brinmar::Json::exception& e) {
    return brinmar::fail("bad_request", e.what());
  }
  target = std::move(copy);
  return {};
}

}  // namespace brinmar::docs
