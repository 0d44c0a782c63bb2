/*
 * Turns the bridge's mailbox view into the health reply and builds the paths for stripped
 * attachments and the folder buttons. healthReply estimates a wire size for each Outbox mail,
 * derives time, cost and the limit check from it, and sums the same sizes for the totals.
 */
#include "shell/mail_health.h"

#include <algorithm>
#include <filesystem>

#include "bridge/eml_write.h"
#include "core/store.h"

namespace brinmar {
namespace {

constexpr int kDefaultKbps = 400;

// Protocol overhead on the wire, and the link's own slack.
double secondsFor(int64_t wireBytes, int kbps) {
  // kbps counts thousands of bits and must not be 0, which healthReply ensures. 1,050,000 bytes at
  // 2000 kbit/s take 4.2 s, or 4.83 s with the factor 1.15.
  return double(wireBytes) * 8 / (double(kbps) * 1000) * 1.15;
}
double costFor(int64_t wireBytes, double tariffPerMB) {
  return double(wireBytes) / 1048576 * tariffPerMB;
}

}  // namespace

Json healthReply(const Result<Health>& h, const LinkCost& link) {
  const int kbps = link.linkKbps > 0 ? link.linkKbps : kDefaultKbps;
  // On an error the view is empty, so the reply keeps the same keys and only gains `err`.
  const Health view = h ? *h : Health{};
  Json outbox = Json::array();
  int64_t total = 0;
  for (const BigItem& b : view.outbox) {
    const auto wire = static_cast<int64_t>(double(b.size) * 1.05);
    Json e = b;
    e["seconds"] = secondsFor(wire, kbps);
    e["cost"] = costFor(wire, link.tariffPerMB);
    // Strictly greater: a mail that just fills the limit passes, while a limit of 0 marks even a
    // one-byte mail.
    e["over"] = wire > int64_t(link.limitKB) * 1024;
    outbox.push_back(std::move(e));
    total += wire;
  }
  std::vector<BigItem> largest = view.largest;
  std::stable_sort(largest.begin(), largest.end(),
                   [](const BigItem& x, const BigItem& y) { return x.size > y.size; });
  Json j = Json::object();
  j["outbox"] = std::move(outbox);
  j["outboxBytes"] = total;
  j["outboxSeconds"] = secondsFor(total, kbps);
  j["outboxCost"] = costFor(total, link.tariffPerMB);
  j["largest"] = largest;
  j["stores"] = view.stores;
  if (!h) j["err"] = h.error();
  return j;
}

std::string stripDir(std::string_view saved, const Time& t, std::string_view subject) {
  // The date in front keeps the last part relative; an absolute right-hand path would replace
  // `saved`.
  return (std::filesystem::path(saved) / (formatDate(t) + " " + safeName(subject))).string();
}

std::string folderFor(std::string_view which, const std::string& attDir,
                      const std::string& docsRoot) {
  // `which` is only compared, never joined into a path.
  if (which == "att") return attDir;
  if (which == "data") return dataDir();
  if (which == "docs") return docsRoot.empty() ? outDir() : docsRoot;
  if (which == "saved") return outSub("Saved attachments");
  if (which == "drafts") return outSub("Drafts");
  if (which == "backups") return subDir("backups");
  return outDir();
}

}  // namespace brinmar
