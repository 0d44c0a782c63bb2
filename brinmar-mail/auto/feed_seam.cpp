// Seam: the documents feed of the automatic mode replaces this file.

#include "auto/feed.h"

namespace brinmar {

void writeDocsFeed(App&) {}

}  // namespace brinmar
