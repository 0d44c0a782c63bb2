#pragma once
// The outbound client of the mail application.

#include <chrono>
#include <string>

#include "platform/net_post.h"
#include "platform/result.h"

namespace brinmar {

// The outbound client: the overall time limit, 25 s to connect, keep-alive probes every 30 s,
// 120 s to the answer's headers, the settings' proxy (else the environment's; neither for a
// loopback host), and every address and redirect hop through remoteURLOK.
struct NetClient {
  std::chrono::milliseconds timeout{0};
  std::string proxy;
  bool follow = false;
  [[nodiscard]] Result<NetReply> send(NetReq req) const;
};
// The client with the proxy of the AI settings (ai.json), which the AI layer keeps: defined in
// ai/relay.cpp.
NetClient netClient(std::chrono::milliseconds timeout);

}  // namespace brinmar
