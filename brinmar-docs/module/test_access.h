#pragma once
// Tests of the host only: what of the module the mail application's tests reach past
// module.h, its store (compared with the host's) and its route table (walked with the host's).

#include <string>
#include <vector>

#include "app/server.h"
#include "app/store.h"
#include "module/module.h"

namespace brinmar::docs {

// The module's routes in registration order, once the mount's task holds the state's lock.
inline std::vector<std::string> routePathsForTests(Module& m) { return m.srv().paths(); }

}  // namespace brinmar::docs
