#pragma once
// The background tasks of the mail scan (its after-scan hook and tasks, the position search,
// scanWait's scan), joined together.

#include <functional>

namespace brinmar {

// Runs `f` as one more background task of the scan (joined with them); without a thread to be
// had, runs it here.
void startScanTask(std::function<void()> f);

// Waits until the background tasks of the scan have ended, those they started meanwhile
// included. Tests and shutdown.
void joinScanTasks();

}  // namespace brinmar
