#pragma once
// The file bridge: no mailbox at all; drafts become .eml files in the Drafts
// folder, opened with the user's mail program. Everything that needs a mailbox
// is refused with "file_mode".

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/bridge.h"
#include "platform/result.h"

namespace brinmar {

class fileBridge : public Bridge {
 public:
  // `reason`: "setting", "newOutlook", "noOutlook", or empty for a bridge that
  // another bridge keeps for itself.
  explicit fileBridge(std::string reason = {}, bool newOutlook = false);

  // Writes <Drafts>/"YYYY-MM-DD HHMM <safeName(subject)>.eml" (local time of the
  // program clock), created exclusively: a taken name gets the next number, so
  // no draft is ever overwritten. Fails with the build's error, or "write_fail".
  // A file that could not be opened still counts, with the note "noopen".
  [[nodiscard]] Result<DraftResult> CreateDraft(const Draft& d) override;
  DiagStep Diag(std::string_view step) override;
  std::vector<std::string> DiagSteps() override;
  [[nodiscard]] Result<brinmar::Health> Health(int n) override;
  std::string Name() override;
  [[nodiscard]] brinmar::Status Open(std::string_view id, std::string_view store) override;
  [[nodiscard]] Result<std::vector<MailItem>> Recent(std::string_view folder, int days, int max,
                                                     bool bodies) override;
  [[nodiscard]] Result<DraftResult> ReplyAll(std::string_view id, std::string_view store,
                                             std::string_view text) override;
  [[nodiscard]] Result<MailItem> Selected() override;
  MailStatus Status(bool start) override;
  [[nodiscard]] Result<std::vector<std::string>> StripAttachments(std::string_view id,
                                                                  std::string_view store,
                                                                  std::string_view dir) override;

  const std::string reason;
  const bool newOutlook;

  // Tests: where drafts go (default: the output folder's "Drafts", created) and
  // how a written draft is opened (default: openPath).
  std::function<std::string()> draftsDir;
  std::function<brinmar::Status(std::string_view path)> openFile;
};

}  // namespace brinmar
