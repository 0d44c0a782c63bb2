#pragma once
// The offline certificate match: which kinds of certificate a request text asks for, and the
// state of the register's certificate of each kind.

#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"

namespace brinmar {

struct App;

// One kind asked for. `status` is "ok", "nofile", "expired" or "missing".
struct certRow {
  std::string asked, kind, name, certId, status;
};
BRINMAR_JSON(certRow, asked, kind, name, certId, status)

// The rows of the kinds the text asks for, in the table's order; empty when none. Of several
// certificates of one kind on file it takes the first valid one with a scan, else the first
// valid one, else the first expired one, so a renewal listed after its expired predecessor
// counts. Dates against the program's clock. The caller holds a.mu.
std::vector<certRow> certMatch(const App& a, std::string_view text);

}  // namespace brinmar
