#pragma once
// Tests: a mail bridge and an Office converter that answer what the test sets and record
// what they were asked, and whether the module lock was free meanwhile.

#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "app/state.h"
#include "module/bridge.h"
#include "module/office.h"
#include "platform/files.h"

namespace brinmar::docs {

// Whether another thread could take the lock at this moment.
inline bool lockIsFree(std::mutex& mu) {
  return std::async(std::launch::async,
                    [&mu] {
                      if (!mu.try_lock()) return false;
                      mu.unlock();
                      return true;
                    })
      .get();
}

class FakeBridge : public Bridge {
 public:
  // Set by the test.
  std::mutex* lock = nullptr;  // the module lock, checked free on every call
  brinmar::Result<std::vector<MailItem>> recent = std::vector<MailItem>{};
  brinmar::Result<DraftResult> replyAns =
      DraftResult{.mode = "outlook", .inserted = true, .reply = true};
  brinmar::Result<DraftResult> draftAns = DraftResult{.mode = "outlook", .inserted = true};
  // Files SaveAttachments writes into dir: name and bytes; or its error.
  std::vector<std::pair<std::string, std::string>> files;
  std::optional<brinmar::BErr> saveErr;
  BridgeStatus stat;               // what status answers
  std::function<void()> onRecent;  // runs inside RecentForms, before it answers

  // Recorded.
  std::vector<Draft> drafts;
  std::vector<std::pair<std::string, std::vector<std::string>>> replies;  // id, attach
  std::vector<std::string> saveDirs;
  std::vector<int> recentDays;  // the days each RecentForms asked for
  std::vector<bool> statusRefresh;
  std::vector<bool> lockFree;

  brinmar::Result<DraftResult> CreateDraft(const Draft& d) override {
    probe();
    drafts.push_back(d);
    return draftAns;
  }
  std::string Name() override { return "mock"; }
  brinmar::Result<std::vector<MailItem>> RecentForms(int days, int) override {
    probe();
    recentDays.push_back(days);
    if (onRecent) onRecent();
    return recent;
  }
  brinmar::Result<DraftResult> ReplyAll(const std::string& id, const std::string&,
                                        const std::string&,
                                        const std::vector<std::string>& attach) override {
    probe();
    replies.emplace_back(id, attach);
    return replyAns;
  }
  brinmar::Result<std::vector<std::string>> SaveAttachments(const std::string&, const std::string&,
                                                            const std::vector<std::string>&,
                                                            const std::string& dir) override {
    probe();
    saveDirs.push_back(dir);
    if (saveErr) return std::unexpected(*saveErr);
    std::vector<std::string> out;
    for (const auto& [name, bytes] : files) {
      const std::string path = dir + "/" + name;
      if (brinmar::writeNew(path, bytes) == 0) out.push_back(path);
    }
    return out;
  }
  BridgeStatus status(bool refresh) override {
    statusRefresh.push_back(refresh);
    return stat;
  }

 private:
  void probe() {
    if (lock) lockFree.push_back(lockIsFree(*lock));
  }
};

}  // namespace brinmar::docs
