#include "nav/nav.h"

namespace brinmar {

void loadNav(App&) {}

void navStart(App&) {}

}  // namespace brinmar
