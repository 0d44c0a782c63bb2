// The automatic detection of a USB receiver: probes each new USB serial port once and
// switches reception on for the first one that gives a position.

#include <algorithm>

#include "core/sample_mode.h"
#include "nav/gps.h"
#include "nav/serial.h"
#include "platform/log.h"

namespace brinmar {

bool gpsSvc::cfgEnabled() {
  std::lock_guard lock(mu);
  return cfg.enabled;
}

void gpsSvc::autoUSBStart() {
  if (mockMode() || auto_.joinable()) return;
  autoStop_ = std::make_shared<StopSig>();
  auto_ = std::thread([this, stop = autoStop_] {
    std::vector<std::string> tried;
    if (gpsWait(stop.get(), std::chrono::seconds(30))) return;
    while (!autoUSBOnce(tried, std::chrono::milliseconds(1500)))
      if (gpsWait(stop.get(), std::chrono::seconds(120))) return;
  });
}

bool gpsSvc::autoUSBOnce(std::vector<std::string>& tried, Micros listen) {
  {
    std::lock_guard lock(mu);
    if (cfg.enabled || cfg.noAuto) return cfg.enabled;
  }
  std::vector<std::string> ports = serialListUSB();
  std::sort(ports.begin(), ports.end());
  for (const std::string& port : ports) {
    if (std::find(tried.begin(), tried.end(), port) != tried.end()) continue;
    tried.push_back(port);
    for (int baud : {9600, 4800}) {
      auto [hit, st] = probeSerial(port, baud, listen);
      if (!st || !hit.fix) continue;
      {
        std::lock_guard lock(mu);
        // The user's choice made during the probe wins.
        if (cfg.enabled || cfg.noAuto) return true;
        cfg.enabled = true;
        cfg.mode = "serial";
        cfg.comPort = port;
        cfg.baud = baud;
        cfg.isAuto = true;
        (void)saveCfg();  // logged; unsaved, the next start detects the receiver again
        logf("gps: USB receiver on {} @ {} switched on by itself", port, baud);
      }
      Start();
      return true;
    }
  }
  return false;
}

}  // namespace brinmar
