#pragma once
// The module's HTTP frame: its server record, its route wrapper (the platform one, closed
// with the module), the route table and the page serving.

#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/state.h"
#include "platform/http.h"
#include "platform/json.h"
#include "platform/mux.h"
#include "platform/result.h"
#include "platform/text.h"

namespace brinmar::docs {

using brinmar::Handler;

// Registers one route through the route wrapper.
using Api = std::function<void(const std::string& path, Handler h)>;

// One mounted module.
// The most body the ship, learning and mail imports read: a ship that learned hundreds of
// forms exports megabytes.
inline constexpr size_t kImportLimit = size_t(64) << 20;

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

  // Registers a route on the module's multiplexer through the route wrapper: the token
  // from X-BKX, else X-BQX (or `t` on GET and HEAD); 503 "closed" once closed; a body past
  // `bodyLimit` is "too_large".
  void api(const std::string& path, Handler h, size_t bodyLimit = brinmar::kBodyLimit);
  // Every pattern of the module's multiplexer, sorted; complete once handler() was built.
  std::vector<std::string> paths() const { return mux_.patterns(); }

 private:
  brinmar::Mux mux_;

 public:
  // The mount's import of the mail application's data: it runs here holding a.mu from before
  // serving starts, so whatever reads the state waits for it. Declared last: joined first.
  std::atomic<bool> settled{true};
  std::jthread settle;
};

using brinmar::errOut;
using brinmar::hostOK;
using brinmar::jsonOut;
using brinmar::textError;

// The platform readJSON, except that a body of blanks only leaves `target` as it is.
template <typename T>
[[nodiscard]] brinmar::Status readJSON(const httplib::Request& req, T& target) {
  std::string_view body = req.body;
  if (brinmar::trimSpace(body.substr(0, brinmar::kMaxJSONBody)).empty()) return {};
  return brinmar::readJSON(req, target);
}

// /api/doc/<id>[/<action>]: one document read, edited, re-analysed or sent as a file.
void docRoutes(server& s);
// /api/missing: the open forms' questions (GET, `limit`) and their answers (POST).
void missingRoutes(server& s);
// Uploads, the document list, saving, drafts, the folder opener and the mailbox routes.
void fileRoutes(server& s);
// /api/diag: the diagnostics report (app/diag.h).
void diagRoutes(server& s);
// The recognition runner's queue, next scan and result (app/routes_ocr.cpp).
void ocrRoutes(server& s);
// The particulars import and the ship card's needs (/api/ship/particulars…, /api/ship/fromfolder,
// /api/ship/needs; ship/module_part.cpp).
void partRoutes(server& s);
// The automatic mode: its summary, settings, passes, dismissals and replies (/api/auto…).
void autoRoutes(server& s);
// Runs the pass that switching the mode on starts: on a thread of its own unless a test sets
// another runner (empty: the thread again).
using AutoSpawn = std::function<void(std::function<void()>)>;
void setAutoSpawnForTest(AutoSpawn fn);

// The page language: the host's hook when it answers "ru" or "en", else the system's (sysLang).
std::string pageLang(const server& s);

// "/" of the module: the start page with its boot values, the web kit's files (kit/…) and the
// web files; 404 for another host, a ".." or a missing file.
void serveWeb(server& s, const httplib::Request& req, httplib::Response& res);

// The files of the module's web folder (pages, scripts, styles, icons); none when missing
// (the kit's files and fonts are serveKit's).
std::optional<std::string> webFile(std::string_view rel);

// A multipart form's files streamed to disk: each part named "files" with a file name goes to
// "<dir>/<n>" while it stays within `limit` bytes (past it the rest is read and dropped, `size`
// counting every byte, so the caller can list the file as too large), and the text field
// `field` is kept up to `fieldCap` bytes. Empty when the body could not be read.
struct FormFile {
  std::string name, path;  // name: the base name the form gave
  size_t size = 0;
  bool bad = false;  // our own copy failed (a full disk)
};
struct StreamedForm {
  std::vector<FormFile> files;
  std::string field;
};
std::optional<StreamedForm> streamForm(const httplib::ContentReader& body, const std::string& dir,
                                       std::string_view field, size_t fieldCap, size_t limit);

}  // namespace brinmar::docs
