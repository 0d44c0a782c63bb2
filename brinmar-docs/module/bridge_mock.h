#pragma once
// The sample bridge of sample mode: the demo inbox (or the mails of the folder named by
// BRINMAR_MOCK_MAIL), drafts and replies recorded, or in file mode drafts written as .eml.

#include <mutex>
#include <string>
#include <vector>

#include "app/mailfile.h"
#include "module/bridge.h"
#include "platform/time.h"

namespace brinmar::docs {

// One mail of the demo inbox: its attachments are demo form files by name.
struct mockMail {
  MailItem item;
  std::vector<std::string> files;
};

// The demo inbox for `now`: the automatic mode's mail, then the five fixed mails.
std::vector<mockMail> mockInbox(const Time& now);

// BRINMAR_MOCK_MAIL trimmed; empty when unset.
std::string mockMailDir();
// The .eml and .msg files (any case) of dir/inbox, then of dir, each read whole (files over
// kMockFileMax and ones that do not parse are passed over); ids "m:inbox:d" + shortHash of
// the bytes; a mail without a time takes the file's. Newest first, listing order kept.
std::vector<MailFile> mockDirMail(const std::string& dir);

class mockBridge : public Bridge {
 public:
  brinmar::Result<DraftResult> CreateDraft(const Draft& d) override;
  std::string Name() override { return "mock"; }
  brinmar::Result<std::vector<MailItem>> RecentForms(int days, int max) override;
  brinmar::Result<DraftResult> ReplyAll(const std::string& id, const std::string& store,
                                        const std::string& body,
                                        const std::vector<std::string>& attach) override;
  brinmar::Result<std::vector<std::string>> SaveAttachments(const std::string& id,
                                                            const std::string& store,
                                                            const std::vector<std::string>& names,
                                                            const std::string& dir) override;
  BridgeStatus status(bool refresh) override;
  std::vector<MockRecord> Records() override;

  // "outlook" (records drafts) or "file" (writes them as .eml files).
  void setMode(const std::string& mode);
  // Tests: the file bridge's opener in file mode.
  Opener open;

 private:
  std::mutex mu_;
  std::vector<MockRecord> records_;
  std::string mode_ = "outlook";
};

// The single sample bridge of the process, made on first use.
mockBridge& mockInstance();

}  // namespace brinmar::docs
