/*
 * Swaps the shared bridge under App::mu; a caller still holding the old one keeps it alive through
 * its shared_ptr.
 */
#include "bridge/mail_state.h"

#include "core/state.h"

namespace brinmar {

std::shared_ptr<Bridge> getBridge(App& a) {
  std::lock_guard lock(a.mu);
  MailState& m = mailOf(a);
  if (m.bridge && m.bmode == a.profile.outlookMode) return m.bridge;
  m.bridge = makeBridge(a.profile.outlookMode);
  m.bmode = a.profile.outlookMode;
  return m.bridge;
}

}  // namespace brinmar
