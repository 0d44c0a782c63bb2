#pragma once
// The data feed for the documents module (docsfeed.json).

namespace brinmar {

struct App;

// Rewrites docsfeed.json from the state when its content changed; a failure is
// logged. The caller holds a.mu. Seam: writes nothing.
void writeDocsFeed(App& a);

}  // namespace brinmar
