#pragma once
// The sample bridge of demo and sample runs: answers every bridge operation from
// the sample mailbox, imitates a connected Outlook or the file mode, records
// drafts, replies, openings and strippings instead of doing them, and simulates
// a refused security prompt and a failing connection on request.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/bridge.h"
#include "bridge/file_bridge.h"
#include "platform/json.h"
#include "platform/time.h"

namespace brinmar {

// One recorded action.
struct mockRecord {
  std::string kind;  // "draft", "reply", "open" or "strip"
  Time at;
  Draft draft;                                 // "draft" and "reply"
  std::optional<std::vector<AttInfo>> attach;  // "draft": the files that exist; else null
  std::string itemId;                          // omitted when empty
  std::string text;                            // "reply": the text; "strip": paths joined by ";"
};
void to_json(Json& j, const mockRecord& r);

class mockBridge : public Bridge {
 public:
  // `mode` "file" imitates the file mode, anything else a connected Outlook.
  explicit mockBridge(std::string mode = "outlook", std::string guard = {});

  [[nodiscard]] Result<DraftResult> CreateDraft(const Draft& d) override;
  // Waits diagWait (real time, outside the lock), then answers the step.
  DiagStep Diag(std::string_view step) override;
  std::vector<std::string> DiagSteps() override;
  // Never fails.
  [[nodiscard]] Result<brinmar::Health> Health(int n) override;
  std::string Name() override;
  [[nodiscard]] brinmar::Status Open(std::string_view id, std::string_view store) override;
  [[nodiscard]] Result<std::vector<MailItem>> Recent(std::string_view folder, int days, int max,
                                                     bool bodies) override;
  [[nodiscard]] Result<DraftResult> ReplyAll(std::string_view id, std::string_view store,
                                             std::string_view text) override;
  [[nodiscard]] Result<MailItem> Selected() override;
  MailStatus Status(bool start) override;
  // Writes small stand-in files for a large sample mail's attachments into
  // `dir`, each created exclusively under a free name.
  [[nodiscard]] Result<std::vector<std::string>> StripAttachments(std::string_view id,
                                                                  std::string_view store,
                                                                  std::string_view dir) override;

  // A copy of the records in order.
  std::vector<mockRecord> Records();
  // Forgets the records and stripped marks; mode, guard and fail stay.
  void Reset();

  // The test route's switches: guard and fail are set as given (empty clears);
  // mode only when not empty.
  void setState(std::optional<std::string> mode, std::optional<std::string> guard,
                std::optional<std::string> fail);
  std::string mode();
  std::string guard();
  std::string failCode();

  // Tests: the sample-mail folder (default mockMailDir), the wait of Diag, and
  // the file bridge used for drafts in file mode.
  std::function<std::string()> mailDir;
  std::chrono::milliseconds diagWait{120};
  fileBridge file;

 private:
  // The mail by identifier among the inbox and then the sent mails, built anew.
  std::optional<MailItem> findItem(std::string_view id, const std::string& dir);
  std::string account(const std::string& dir);
  void record(mockRecord r);

  std::mutex mu_;
  std::string mode_;
  std::string guard_;
  std::string fail_;
  std::vector<mockRecord> records_;
  std::set<std::string, std::less<>> stripped_;
};

// The one sample bridge of the process, made on first use with the mock-mode
// and mock-guard options.
std::shared_ptr<mockBridge> mockInstance();

}  // namespace brinmar
