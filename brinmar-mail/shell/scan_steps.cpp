/*
 * Registers the work that follows a mail scan, in a fixed order: the automatic set-up, then
 * confirming sent reports, then the mail position search as a task. A step has two stages: an
 * outer function that sees the scan's results and returns a second one that changes the App.
 */
#include "shell/scan_steps.h"

#include <memory>
#include <mutex>
#include <utility>

#include "auto/autoset.h"
#include "bridge/mail_state.h"
#include "bridge/scan.h"
#include "core/state.h"
#include "mailwork/confirm.h"
#include "nav/nav.h"

namespace brinmar {

void addScanSteps() {
  static std::once_flag once;
  std::call_once(once, [] {
    addScanStep([](const ScanRead& r) -> std::function<Status(App&)> {
      // The shared pointer lets the returned callable stamp and move out the memo without copying
      // it.
      auto memo = std::make_shared<AutoMailMemo>(autoMailMemo(r.inbox, r.sent, r.accounts));
      return [memo](App& a) -> Status {
        // The generation is read here, at apply time, because the outer stage has no App. The memo
        // must be stored before autoApply, which is given only the App. The move empties the
        // shared memo, so one returned callable serves one run.
        memo->gen = mailOf(a).cache.gen;
        autoOf(a).autoData.memo = std::move(*memo);
        // Logged; a refused save is put back and applied again by the next scan.
        if (auto ap = autoApply(a); !ap) return std::unexpected(ap.error());
        return {};
      };
    });
    addScanStep([](const ScanRead&) -> std::function<Status(App&)> {
      return [](App& a) -> Status {
        confirmSent(a);
        return {};
      };
    });
    addScanTask([](App& a) { mailPosOnce(a); });
  });
}

}  // namespace brinmar
