#pragma once
// The mail application's HTTP side: the request context every route reaches, its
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

#include "core/routes.h"
#include "core/state.h"
#include "module/module.h"
#include "platform/http.h"
#include "platform/json.h"
#include "platform/listener.h"
#include "platform/log.h"
#include "platform/mux.h"
#include "platform/result.h"
#include "shell/routes.h"
#include "sources/server_sources.h"

namespace brinmar {

// One per process, made by start-up once the listener is open.
struct server : RouteCtx {
  server(App& app, std::string token, int port, bool demo, std::string launchKey);

  Handler handler() override;
  // The request's Host, its port removed, is exactly "127.0.0.1" or "localhost".
  bool hostOK(const httplib::Request& req) const;
  // The route wrapper around `h` for the registered `path`: the token from X-BQX (or `t`
  // on GET and HEAD); each admitted call sets lastPing and counts in hits.
  Handler wrap(std::string path, Handler h);
  bool route(const std::string& path, Handler h, bool wrapped = true) override;
  // The function handed to each feature's registration function.
  ApiRoute apiRoute();
  std::vector<std::string> duplicates() const override { return dupes_; }
  const std::vector<std::string>& paths() const override { return order_; }

 private:
  SrcState srcRun_;  // the state src refers to
  Mux mux_;
  bool built_ = false;
  std::set<std::string, std::less<>> seen_;
  std::vector<std::string> order_;
  std::vector<std::string> dupes_;
};

}  // namespace brinmar
