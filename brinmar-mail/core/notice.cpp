/*
 * Keeps one process-wide hook under a mutex and runs a copy of it.
 */
#include "core/notice.h"

#include <mutex>

namespace brinmar {
namespace {

std::mutex notifyMu;  // leaf: the hook
NotifyFn hook;

}  // namespace

void setNotify(NotifyFn f) {
  std::lock_guard lock(notifyMu);
  hook = std::move(f);
}

void notify(std::string_view title, std::string_view text, std::string_view link) {
  NotifyFn f;
  {
    std::lock_guard lock(notifyMu);
    // Copied so that the hook runs unlocked; one calling setNotify would otherwise deadlock.
    f = hook;
  }
  if (f) f(title, text, link);
}

}  // namespace brinmar
