#pragma once
// The reset of all data (the fresh option and the reset route).

namespace brinmar {

struct App;

// Replaces every data file by its empty state and saves the 19 files in order.
// Runs with a.mu held or before the state is shared; takes no lock. What it does
// not name (mail cache, bridge, attachments, profileGen, raw mail copies, the
// settings in files of their own) stays.
void resetAll(App& a);

}  // namespace brinmar
