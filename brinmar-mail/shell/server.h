#pragma once
// The mail application's HTTP side: the server record every route reaches, its
// route wrapper (the platform one, counting calls), the page mux with its route
// table, and the listener.

#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/state.h"
#include "module/module.h"
#include "platform/http.h"
#include "platform/json.h"
#include "platform/listener.h"
#include "platform/log.h"
#include "platform/mux.h"
#include "platform/result.h"
#include "shell/routes.h"

namespace brinmar {

class srcDriver;
class srcRecorder;
struct SrcHeld;
struct collectJob;
struct palResult;
// The web-source run state. Locks in the order mu, App::mu, pmu, then a job's mu or the
// browser's lock; the learning store's and the recorder's locks never inside pmu.
struct SrcState {
  std::mutex mu;                         // browser use: open, take, refresh, collection starts
  std::mutex recMu;                      // one recorder start at a time; taken before pmu
  std::mutex pmu;                        // the members below
  std::shared_ptr<srcDriver> drv;        // made on first use, never replaced
  std::shared_ptr<SrcHeld> held;         // tables read and waiting for a decision
  std::shared_ptr<srcRecorder> rec;      // learning is on while one is held
  std::shared_ptr<collectJob> job;       // the last collection started; none before the first
  std::shared_ptr<const palResult> palRes;  // job's PAL result, assembled once
};

// One per process, made by start-up once the listener is open.
struct server {
  server(App& app, std::string token, int port, bool demo, std::string launchKey);
  server(const server&) = delete;
  server& operator=(const server&) = delete;

  App& a;
  const std::string token;  // 48 lower-case hex characters
  const int port;
  std::atomic<int64_t> lastPing{0};  // wallMillis of the last authorised API call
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
  // The route wrapper around `h` for the registered `path`: the token from X-BQX (or `t`
  // on GET and HEAD); each admitted call sets lastPing and counts in hits.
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

}  // namespace brinmar
