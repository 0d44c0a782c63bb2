#pragma once
// The handover page for a relieving Master.

#include <string>
#include <string_view>

namespace brinmar {

struct App;

// A standalone printable HTML page (Russian wording for "ru", English otherwise)
// titled "Handover — " and the full ship name, with a print button, the ship line
// and the time it was prepared. The caller holds a.mu. Seam: the port call,
// deadlines, certificates, crew documents, ship-system items, reports and contacts
// sections come with the reports subsystem.
std::string handoverHTML(App& a, std::string_view lang);

}  // namespace brinmar
