/*
 * Sends a request after overwriting its limits, proxy, redirect and guard settings, so no single
 * call can loosen them.
 */
#include "core/net.h"

namespace brinmar {

Result<NetReply> NetClient::send(NetReq req) const {
  req.timeout = timeout;
  req.connectTimeout = std::chrono::seconds(25);
  req.keepAlive = std::chrono::seconds(30);
  req.headerTimeout = std::chrono::seconds(120);
  req.proxy = proxy;
  req.follow = follow;
  req.guard = true;
  return httpSend(req);
}

}  // namespace brinmar
