#pragma once
// The mail application's side of the documents module's automatic mode: when its run happens
// (a loop and a hook after each mail scan), the tray notice of new forms, and the routes of the
// forms cards, their reply and the pre-arrival pack (autodocsRoutes, shell/routes.h).

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/notice.h"
#include "module/module.h"

namespace brinmar {

// The automatic loop: wait(120 s), then for ever run() and wait(600 s). A wait that returns
// false ends it (tests).
void autoLoop(const std::function<bool(std::chrono::seconds)>& wait,
              const std::function<void()>& run);

// Tests: the waits of the loop that autodocsRoutes starts; nullptr restores sleeping.
void setAutoLoopWaitForTest(std::function<bool(std::chrono::seconds)> wait);

// The notice for a run's result: none without new forms, while the window was used less than
// 90 s ago (`sincePingMs`), or without a card; else "Forms from <sender>" of the newest card
// with its counts and the link "#/today". `info` is asked only when needed.
std::optional<TrayNotice> autoNotice(const docs::AutoResult& r, int64_t sincePingMs,
                                     const std::function<docs::AutoInfo()>& info, bool ru);

}  // namespace brinmar
