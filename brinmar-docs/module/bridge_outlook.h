#pragma once
// The documents module's Outlook bridge: classic desktop Outlook over its object model, every
// call a job on the bridge's own COM runner.

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "module/bridge.h"
#include "module/comrunner.h"
#include "platform/time.h"

namespace brinmar::docs {

// The limit of each operation's job.
namespace outlookLimits {
using std::chrono::seconds;
inline constexpr seconds kStatus{20}, kRecent{240}, kSave{180}, kDraft{120}, kReply{120}, kClose{3};
}  // namespace outlookLimits

// What the bridge needs of the PC; tests replace them.
struct OutlookHooks {
  std::function<void(std::chrono::milliseconds)> sleep;  // start-up and creation waits
  std::function<brinmar::Time()> now;                    // the PC's clock
  std::function<bool()> installed;                       // classic Outlook is registered
  std::function<bool()> running;                         // a process "outlook.exe" runs
  std::function<std::string()> exePath;                  // its program; empty when unknown
  std::function<std::expected<void, std::string>(const std::string&)> start;  // no waiting
  ComRunner::Options runner;                                                  // its limits
};
// Real sleeps and clock, the registry and the process list; where no Outlook is found there,
// the stand-in of platform/outlook_sim.h.
OutlookHooks defaultOutlookHooks();

class comBridge : public Bridge {
 public:
  explicit comBridge(OutlookHooks hooks = defaultOutlookHooks());
  comBridge(const comBridge&) = delete;
  comBridge& operator=(const comBridge&) = delete;

  [[nodiscard]] brinmar::Result<DraftResult> CreateDraft(const Draft& d) override;
  std::string Name() override { return "outlook"; }
  // Inbox by Inbox (at most 12 stores, a shared Inbox once), newest first within each, the
  // scan of an Inbox ending at its first mail older than `days`; at most `max` mails.
  [[nodiscard]] brinmar::Result<std::vector<MailItem>> RecentForms(int days, int max) override;
  // Text placed in the HTML body, else in front of the plain body, else through the editor;
  // `inserted` false when none worked (the reply is still open with the files).
  [[nodiscard]] brinmar::Result<DraftResult> ReplyAll(
      const std::string& id, const std::string& store, const std::string& body,
      const std::vector<std::string>& attach) override;
  // Attachments by value that are forms, named exactly when `names` is given; each under a
  // free, safe name in `dir` (made when missing).
  [[nodiscard]] brinmar::Result<std::vector<std::string>> SaveAttachments(
      const std::string& id, const std::string& store, const std::vector<std::string>& names,
      const std::string& dir) override;
  // The last status unless `refresh` (or none yet): then looks again, connecting only to a
  // running Outlook.
  BridgeStatus status(bool refresh) override;
  // Releases the Outlook objects within 3 s; the runner stays.
  void close() override;

  // The Outlook objects and what the jobs need, shared with jobs that outlive their wait.
  struct Session;

 private:
  [[nodiscard]] brinmar::Status run(std::chrono::milliseconds limit,
                                    std::function<ComStatus(Session&)> job);

  std::shared_ptr<Session> s_;
  std::mutex mu_;  // guards last_
  std::optional<BridgeStatus> last_;
  std::unique_ptr<ComRunner> runner_;
};

// The Outlook bridge of the process, made with its runner on first use.
std::shared_ptr<comBridge> getCOMBridge();

}  // namespace brinmar::docs
