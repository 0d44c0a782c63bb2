/*
 * Holds the link presets, the JSON form of a task, the lookup of a mail by id, and the recording
 * of an answer. An answer goes from markAnswered, which finds the mail and derives the task key,
 * to markTaskAnswered, which updates the stored state and saves it. An empty string from either
 * means there was no mail or no key to work with.
 */
#include "mailwork/mailwork.h"

#include "bridge/eml_write.h"
#include "bridge/mail_state.h"
#include "core/clock.h"
#include "core/state.h"
#include "mailwork/deadline.h"
#include "mailwork/mailwork_state.h"
#include "platform/regex.h"
#include "platform/text.h"

namespace brinmar {

const std::vector<LinkPreset>& linkPresets() {
  static const std::vector<LinkPreset> presets = {{"vsat", 2000},      {"fbb", 400},
                                                  {"vsat1", 1000},     {"vsat4", 4000},
                                                  {"starlink", 20000}, {"custom", 0}};
  return presets;
}

// Optional keys are left out when empty, zero or false; 28 is the count with all of them present.
// from_json reads the same names, so add or rename a key in both.
void to_json(Json& j, const Task& t) {
  j = jobject(28);
  j["key"] = t.key;
  j["itemId"] = t.itemId;
  if (!t.store.empty()) j["store"] = t.store;
  j["source"] = t.source;
  j["subject"] = t.subject;
  j["senderName"] = t.senderName;
  j["senderAddr"] = t.senderAddr;
  j["received"] = t.received;
  j["unread"] = t.unread;
  j["important"] = t.important;
  j["priority"] = t.priority;
  j["kind"] = t.kind;
  j["phrase"] = t.phrase;
  j["snippet"] = t.snippet;
  // hl goes out as exactly two numbers: an empty one becomes [0,0], a single 5 becomes [5,0], and
  // further values are dropped.
  j["hl"] = Json::array({t.hl.size() > 0 ? t.hl[0] : 0, t.hl.size() > 1 ? t.hl[1] : 0});
  j["inSubject"] = t.inSubject;
  if (t.due) j["due"] = *t.due;
  if (t.dateOnly) j["dateOnly"] = true;
  if (!t.event.empty()) j["event"] = t.event;
  if (t.offsetH != 0) j["offsetH"] = t.offsetH;
  if (t.portLT) j["portLT"] = true;
  if (!t.others.empty()) j["others"] = t.others;
  if (t.noBody) j["noBody"] = true;
  j["state"] = t.state;
  if (t.until) j["until"] = *t.until;
  if (!t.portCall.empty()) j["portCall"] = t.portCall;
  if (!t.answered.empty()) j["answered"] = t.answered;
  if (!t.greet.empty()) j["greet"] = t.greet;
}

void from_json(const Json& j, Task& t) {
  jread(j, "key", t.key);
  jread(j, "itemId", t.itemId);
  jread(j, "store", t.store);
  jread(j, "source", t.source);
  jread(j, "subject", t.subject);
  jread(j, "senderName", t.senderName);
  jread(j, "senderAddr", t.senderAddr);
  jread(j, "received", t.received);
  jread(j, "unread", t.unread);
  jread(j, "important", t.important);
  jread(j, "priority", t.priority);
  jread(j, "kind", t.kind);
  jread(j, "phrase", t.phrase);
  jread(j, "snippet", t.snippet);
  jread(j, "hl", t.hl);
  jread(j, "inSubject", t.inSubject);
  jread(j, "due", t.due);
  jread(j, "dateOnly", t.dateOnly);
  jread(j, "event", t.event);
  jread(j, "offsetH", t.offsetH);
  jread(j, "portLT", t.portLT);
  jread(j, "others", t.others);
  jread(j, "noBody", t.noBody);
  jread(j, "state", t.state);
  jread(j, "until", t.until);
  jread(j, "portCall", t.portCall);
  jread(j, "answered", t.answered);
  jread(j, "greet", t.greet);
}

// Looks through inbox, sent and files in that order, and the first match wins. The pointer leads
// into those lists, so don't keep it past a change to them; null means no match.
const MailItem* findMail(const App& a, std::string_view id) {
  for (const auto* list : {&mailOf(a).cache.inbox, &mailOf(a).cache.sent, &mailOf(a).files})
    for (const MailItem& m : *list)
      if (m.id == id) return &m;
  return nullptr;
}

std::string markAnswered(App& a, std::string_view id, std::string_view via) {
  const MailItem* m = findMail(a, id);
  if (!m) return {};
  // Built from the mail's own ids, so answering the same mail again reaches the same entry in
  // tasks.
  const std::string key = "t:" + shortHash(m->id + "|" + m->messageId);
  return markTaskAnswered(a, key, via, "RE: " + reSubjPfx.replaceAll(m->subject, ""),
                          {m->senderAddr});
}

// Replaces the whole entry, so fields not named here go back to their defaults, and creates one if
// the key is new. An entry done with a via gives way to the newer answer; one done without a via
// is left alone. The key comes back in both cases, so the caller can't tell them apart.
std::string markTaskAnswered(App& a, std::string_view key, std::string_view via,
                             std::string_view subject, std::vector<std::string> recipients) {
  if (key.empty()) return {};
  auto it = mailworkOf(a).tasks.find(std::string(key));
  if (it != mailworkOf(a).tasks.end() && it->second.state == "done" && it->second.via.empty())
    return std::string(key);  // done by hand: the user's word stands
  mailworkOf(a).tasks[std::string(key)] = TaskState{.state = "done",
                                                    .at = now(),
                                                    .via = std::string(via),
                                                    .subj = std::string(subject),
                                                    .to = std::move(recipients)};
  (void)a.save("tasks.json");  // logged by save; the draft it records exists already
  return std::string(key);
}

}  // namespace brinmar
