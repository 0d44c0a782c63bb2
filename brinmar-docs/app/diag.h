#pragma once
// The diagnostics report: what the module can rely on on this PC, one line per concern.

#include <string>
#include <string_view>
#include <vector>

#include "app/state.h"
#include "module/bridge.h"
#include "module/office.h"
#include "platform/json.h"

namespace brinmar::docs {

// One line of the report; args are left out when empty.
struct DiagItem {
  std::string id;      // "system", "folder", "word", "excel", "outlook", "mail", "ai", ...
  std::string status;  // "ok", "warn", "fail" or "info"
  std::string code;    // the key of the line's text in the page's dictionary
  std::vector<std::string> args;
};
void to_json(brinmar::Json& j, const DiagItem& d);

// The whole report in its fixed order (the "browser" line only with the host's browser check
// outside sample mode). Takes a.mu itself, only to read the module state; the Office and
// bridge probes run without it. The caller holds no lock.
std::vector<DiagItem> diag(App& a);

// The lines of single steps, for the report and its tests.
// Writes and removes ".write-test" in `root`.
DiagItem diagFolder(const std::string& root);
// "word" and "excel" from the converter's status.
std::vector<DiagItem> diagOffice(const OfficeStatus& st);
DiagItem diagOutlook(const BridgeStatus& st);

}  // namespace brinmar::docs
