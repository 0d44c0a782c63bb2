/*
 * Names Outlook versions and picks the mail bridge: sample runs come first, then an explicit mode,
 * then what the probes find on the machine.
 */
#include "bridge/bridge.h"

#include "bridge/file_bridge.h"
#include "bridge/outlook_bridge.h"
#include "platform/probes.h"
#include "bridge/seams.h"

namespace brinmar {

std::string versionName(std::string_view v) {
  if (v.empty()) return "Outlook";
  if (v.starts_with("16.")) return "Outlook 2016/2019/2021/365";
  if (v.starts_with("15.")) return "Outlook 2013";
  if (v.starts_with("14.")) return "Outlook 2010";
  if (v.starts_with("12.")) return "Outlook 2007";
  return "Outlook " + std::string(v);
}

std::shared_ptr<Bridge> makeBridge(std::string_view mode) {
  if (mockMode()) return sampleBridge();
  if (mode == "file") return std::make_shared<fileBridge>("setting");
  if (mode == "outlook") return getCOMBridge();
  // Tested before classic Outlook, so where both are present the file bridge is chosen.
  if (newOutlookDefault()) return std::make_shared<fileBridge>("newOutlook", true);
  if (!classicOutlookInfo().version.empty()) return getCOMBridge();
  return std::make_shared<fileBridge>("noOutlook");
}

}  // namespace brinmar
