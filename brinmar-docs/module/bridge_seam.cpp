// Seam: the Outlook bridge replaces this file.

#include "module/bridge.h"

namespace brinmar::docs {
namespace {

// Classic Outlook is there but not reached yet: reported as not installed, every mail
// operation refused "no_outlook".
class NoBridge : public Bridge {
 public:
  brinmar::Result<DraftResult> CreateDraft(const Draft&) override { return none(); }
  std::string Name() override { return "outlook"; }
  brinmar::Result<std::vector<MailItem>> RecentForms(int, int) override { return none(); }
  brinmar::Result<DraftResult> ReplyAll(const std::string&, const std::string&, const std::string&,
                                        const std::vector<std::string>&) override {
    return none();
  }
  brinmar::Result<std::vector<std::string>> SaveAttachments(const std::string&, const std::string&,
                                                            const std::vector<std::string>&,
                                                            const std::string&) override {
    return none();
  }
  BridgeStatus status(bool) override { return {}; }

 private:
  static std::unexpected<brinmar::BErr> none() { return brinmar::fail("no_outlook"); }
};

}  // namespace

std::unique_ptr<Bridge> outlookBridge() { return std::make_unique<NoBridge>(); }

}  // namespace brinmar::docs
