#pragma once
// The route benchmarks' host: the served handler as start-up wires it (without the documents
// module) over an App on an ephemeral loopback port, and a keep-alive client that sends the
// session token.

#include <httplib.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/listener.h"
#include "shell/served.h"
#include "shell/server.h"

namespace brinmar {

struct RouteHost {
  const std::string token = std::string(48, 'b');
  std::unique_ptr<server> s;  // declared before the listener, which stops first
  HttpListener listener;
  std::unique_ptr<httplib::Client> client;
  httplib::Headers headers;

  // Serves `a`; false when no loopback port can be bound.
  bool start(App& a, std::chrono::seconds readTime = std::chrono::seconds(120)) {
    if (!listener.bind(0)) return false;
    s = std::make_unique<server>(a, token, listener.port(), false, "k");
    listener.serve(servedHandler(*s, std::nullopt));
    client = std::make_unique<httplib::Client>("127.0.0.1", listener.port());
    client->set_keep_alive(true);
    client->set_read_timeout(readTime);
    headers = {{"X-BQX", token}};
    return true;
  }
};

}  // namespace brinmar
