/*
 * Ties tasks to the mail that really went out. A task marked done through a draft carries a
 * subject, recipients and a marking time, and confirmSent looks for a cached sent item that fits
 * them, comparing subjects through normSubj and addresses through addrOverlap. The pack functions
 * share one entry, "pack" in the port call's notices: markPackSent writes it and packSentAt reads
 * it back.
 */
#include "mailwork/confirm.h"

#include <optional>
#include <string>

#include "bridge/mail_state.h"
#include "core/clock.h"
#include "core/state.h"
#include "mailwork/deadline.h"
#include "mailwork/mailwork_state.h"
#include "platform/regex.h"
#include "platform/text.h"
#include "reports/portcalls.h"

namespace brinmar {

namespace {

const Regex reNonWord(R"([^\p{L}\p{N}]+)", kRE2);

}  // namespace

std::string normSubj(std::string_view subject) {
  // The prefix goes first, while its colon and brackets still stand: "RE[2]: Crew-list!" becomes
  // "Crew-list!", then "crew list ", and the trim drops the last blank.
  const std::string bare = reSubjPfx.replaceAll(subject, "");
  return std::string(trimSpace(reNonWord.replaceAll(toLower(bare), " ")));
}

bool addrOverlap(std::string_view line, const std::vector<std::string>& addrs) {
  const std::string l = toLower(line);
  for (const std::string& a : addrs) {
    const std::string x = toLower(trimSpace(a));
    if (!x.empty() && l.find(x) != std::string::npos) return true;
  }
  return false;
}

bool confirmSent(App& a) {
  bool changed = false;
  const auto slack = std::chrono::duration_cast<Micros>(std::chrono::minutes(10));
  for (const auto& [key, st] : mailworkOf(a).tasks) {
    if (st.state != "done" || st.via != "draft" || st.subj.empty()) continue;
    const std::string want = normSubj(st.subj);
    for (const MailItem& m : mailOf(a).cache.sent) {
      // With a marking at 10:00, an item received at 09:50 still counts and one at 09:49 does not.
      if (m.received < st.at.add(-slack)) continue;
      if (normSubj(m.subject) != want) continue;
      // Without recorded recipients, subject and time decide alone.
      if (!st.to.empty() && !addrOverlap(m.to + " " + m.cc, st.to)) continue;
      TaskState& changedSt = mailworkOf(a).tasks[key];  // the same entry: no iterator moves
      changedSt.via = "sent";
      changedSt.sentAt = m.received;
      changed = true;
      break;
    }
  }
  if (changed) (void)a.save("tasks.json");  // logged by save; memory keeps the change
  return changed;
}

std::vector<Task> prearrivalTasks(App&, const std::vector<Task>& tasks) {
  const Regex re(R"((?i)pre[- ]?arrival|crew list|last 10 ports|isps|ship'?s particulars)", kRE2);
  std::vector<Task> out;
  for (const Task& t : tasks)
    if (t.state == "open" && (re.search(t.subject) || re.search(t.phrase))) out.push_back(t);
  return out;
}

Status markPackSent(App& a) {
  PortCall* call = currentPort(a);
  if (!call) return {};
  // The old stamp is kept so that a failed save can put it back, or erase the entry where there
  // was none.
  std::optional<std::string> was;
  if (auto it = call->notices.find("pack"); it != call->notices.end()) was = it->second;
  call->notices["pack"] = formatRFC3339(now().toUTC());
  auto st = a.save("portcalls.json");
  if (!st) {
    if (was) {
      call->notices["pack"] = *was;
    } else {
      call->notices.erase("pack");
    }
  }
  return st;
}

std::optional<Time> packSentAt(const PortCall* call) {
  if (!call) return std::nullopt;
  auto it = call->notices.find("pack");
  if (it == call->notices.end()) return std::nullopt;
  return parseRFC3339(it->second);
}

}  // namespace brinmar
