#include "bridge/seams.h"

namespace brinmar {
namespace {

BErr noClass() { return BErr{.code = "com_noclass", .detail = "Outlook is not installed"}; }

// What the Outlook bridge answers on a PC without Outlook.
class absentOutlook : public Bridge {
 public:
  Result<DraftResult> CreateDraft(const Draft&) override { return std::unexpected(noClass()); }
  DiagStep Diag(std::string_view step) override {
    return DiagStep{.id = std::string(step), .status = "skip", .code = "d.unknown"};
  }
  std::vector<std::string> DiagSteps() override { return {}; }
  Result<brinmar::Health> Health(int) override { return std::unexpected(noClass()); }
  std::string Name() override { return "outlook"; }
  brinmar::Status Open(std::string_view, std::string_view) override {
    return std::unexpected(noClass());
  }
  Result<std::vector<MailItem>> Recent(std::string_view, int, int, bool) override {
    return std::unexpected(noClass());
  }
  Result<DraftResult> ReplyAll(std::string_view, std::string_view, std::string_view) override {
    return std::unexpected(noClass());
  }
  Result<MailItem> Selected() override { return std::unexpected(noClass()); }
  MailStatus Status(bool) override { return MailStatus{.mode = "outlook", .err = noClass()}; }
  Result<std::vector<std::string>> StripAttachments(std::string_view, std::string_view,
                                                    std::string_view) override {
    return std::unexpected(noClass());
  }
};

}  // namespace

bool mockMode() { return false; }

std::string mockKind() { return "outlook"; }

std::string mockGuard() { return {}; }

std::shared_ptr<Bridge> outlookBridge() {
  static const std::shared_ptr<Bridge> kOne = std::make_shared<absentOutlook>();
  return kOne;
}

}  // namespace brinmar
