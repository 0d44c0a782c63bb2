#include "core/sample_mode.h"

#include <mutex>

namespace brinmar {
namespace {

std::mutex modeMu;  // start-up writes once; readers may come from any task
SampleMode mode;

SampleMode current() {
  std::lock_guard lock(modeMu);
  return mode;
}

}  // namespace

void setSampleMode(SampleMode m) {
  std::lock_guard lock(modeMu);
  mode = std::move(m);
}

bool mockMode() { return current().on; }
std::string mockKind() { return current().kind; }
std::string mockGuard() { return current().guard; }

}  // namespace brinmar
