#pragma once
// The documents module's mail bridge: how it reaches the mailbox. Until the bridges land,
// the module has none and reports the mailbox as not installed.

#include <memory>
#include <optional>
#include <string>

#include "platform/json.h"
#include "platform/result.h"

namespace brinmar::docs {

// The bridge's state as the pages show it.
struct BridgeStatus {
  std::string mode = "outlook";  // "outlook" or "file"
  bool mock = false;
  bool installed = false;
  bool running = false;
  bool connected = false;
  std::string version;               // left out when empty
  std::string reason;                // left out when empty
  std::optional<brinmar::BErr> err;  // left out when absent
};
void to_json(brinmar::Json& j, const BridgeStatus& s);

class Bridge {
 public:
  virtual ~Bridge() = default;
  // May wait for the mail program; call without the module lock.
  virtual BridgeStatus status(bool refresh) = 0;
  // Stops what the bridge runs; the default has nothing to stop.
  virtual void close() {}
};

// The bridge chosen at start.
std::unique_ptr<Bridge> makeBridge();

}  // namespace brinmar::docs
