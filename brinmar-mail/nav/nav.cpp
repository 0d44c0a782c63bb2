/*
 * Empty bodies: calling these leaves the App they are given untouched.
 */
#include "nav/nav.h"

namespace brinmar {

void loadNav(App&) {}

void navStart(App&) {}

void mailPosOnce(App&) {}

}  // namespace brinmar
