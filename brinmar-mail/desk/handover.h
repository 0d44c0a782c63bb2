#pragma once
// The handover page for a relieving Master.

#include <string>
#include <string_view>

namespace brinmar {

struct App;

// A standalone printable HTML page (Russian wording for "ru", English otherwise): the ship
// line, the current port call with its ETA notices, open deadlines, certificates expiring
// within 90 days, crew documents, ship-system items due, the ten latest reports and the key
// contacts. The caller holds a.mu.
std::string handoverHTML(App& a, std::string_view lang);

}  // namespace brinmar
