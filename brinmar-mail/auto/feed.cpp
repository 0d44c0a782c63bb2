#include "auto/feed.h"

namespace brinmar {

void writeDocsFeed(App&) {}

}  // namespace brinmar
