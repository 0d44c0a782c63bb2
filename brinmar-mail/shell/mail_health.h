#pragma once
// The mailbox health view, attachment stripping, the connection check and the
// folder buttons: the replies the routes build around the mail bridge.

#include <string>
#include <string_view>

#include "bridge/bridge.h"
#include "platform/json.h"
#include "platform/result.h"
#include "platform/time.h"

namespace brinmar {

// The satellite link as the profile describes it.
struct LinkCost {
  int linkKbps = 0;  // 0 or less: 400 kbit/s
  int limitKB = 0;   // KiB per mail
  double tariffPerMB = 0;
};

// The /api/health reply: the bridge's view (or what it gave and its error in
// `err`) with each Outbox mail's wire size, transfer time and cost.
Json healthReply(const Result<Health>& h, const LinkCost& link);

// <saved>/"YYYY-MM-DD <safeName(subject)>": where a mail's attachments are
// stripped to; `saved` is the output folder's "Saved attachments".
std::string stripDir(std::string_view saved, const Time& t, std::string_view subject);

// The folder of an /api/openfolder key; the output folder for an unknown one.
// `docsRoot` is empty when the documents module is not mounted.
std::string folderFor(std::string_view which, const std::string& attDir,
                      const std::string& docsRoot);

}  // namespace brinmar
