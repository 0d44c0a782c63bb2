#pragma once
// What the core uses of mail work: the task record and its making, the sender's
// own text of a body, bulk-mail and greeting-name rules. Seams until the mail-work
// subsystem lands; each is replaced by the real one then.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/bridge.h"
#include "mailwork/att.h"
#include "mailwork/deadline.h"
#include "platform/json.h"
#include "platform/time.h"

namespace brinmar {

// One task: a mail that asks for something.
struct Task {
  std::string key;  // "t:" + shortHash(id + "|" + messageId)
  std::string itemId;
  std::string store;
  std::string source;
  std::string subject;
  std::string senderName;
  std::string senderAddr;
  Time received;
  bool unread = false;
  bool important = false;
  bool priority = false;
  std::string
      kind;  // "due", "asap", "urgent", "within", "request", "event", "priority", "important"
  std::string phrase;
  std::string snippet;
  std::vector<int> hl = {0, 0};  // start and end of the phrase in the snippet, in characters
  bool inSubject = false;
  std::optional<Time> due;
  bool dateOnly = false;
  std::string event;
  double offsetH = 0;
  bool portLT = false;  // the due time was read in port local time (set by the task list)
  bool ltUsed = false;  // a "due" read with a time of day and no UTC zone; not serialised
  std::vector<std::string> others;
  bool noBody = false;
  std::string state;  // "open", "snoozed" or "done"
  std::optional<Time> until;
  std::string portCall;
  std::string answered;
  std::string greet;
};
// Empty members (store, due, dateOnly, event, offsetH, portLT, others, noBody, until,
// portCall, answered, greet) are left out; hl is always two numbers.
void to_json(Json& j, const Task& t);
void from_json(const Json& j, Task& t);

// A satellite-link preset of the attachments workshop.
struct LinkPreset {
  std::string id;
  int kbps = 0;
};
BRINMAR_JSON(LinkPreset, id, kbps)
// vsat 2000, fbb 400, vsat1 1000, vsat4 4000, starlink 20000, custom 0.
const std::vector<LinkPreset>& linkPresets();

// The task a mail asks for, read in the zone `zoneMin`; none for bulk mail or a mail
// asking nothing. taskFrom(taskBaseOf(m), …).
std::optional<Task> TaskFor(const MailItem& m, int zoneMin, const std::optional<Time>& eta,
                            const std::optional<std::vector<std::string>>& prioritySenders);

// The subject's characters the task extractor reads.
inline constexpr size_t kSubjectRead = 1000;

// What TaskFor reads of a mail's own bytes (id, message id, subject, body, sender, time, bulk
// flag), worked out once; the zone, the ETA, the priority senders and the mail's read and
// importance flags are applied by taskFrom.
struct TaskBase {
  bool bulk = false;  // isBulk; nothing else is set then
  std::string key;
  std::string subj;  // the subject's first kSubjectRead characters without reply prefixes
  struct Item {
    Hit hit;          // as extractText leaves it
    std::string low;  // the phrase lowered
    Snip snip;        // a body hit that can be the task's: its snippet of the cleaned body
  };
  std::vector<Item> hits;  // the subject's (inSubject, score + 5), then the body's
  size_t nSubj = 0;
  std::string plain;  // without hits: the cleaned body's first 160 characters
  std::string greet;  // salutationName
};
TaskBase taskBaseOf(const MailItem& m);
// The task of `m` from its base `b` (taskBaseOf(m)) in the zone against the ETA.
std::optional<Task> taskFrom(const TaskBase& b, const MailItem& m, int zoneMin,
                             const std::optional<Time>& eta,
                             const std::optional<std::vector<std::string>>& prioritySenders);

// The sender's own text: quoted history, header blocks, signature and footers removed;
// trimmed. With `keepForwarded`, a history banner under a short own text (under 60
// bytes) is removed alone and the forwarded text kept.
std::string cleanBody(std::string_view body, bool keepForwarded);

// Bulk or automatic mail: the bridge's flag, a machine sender, an automatic subject or
// newsletter wording in the raw body.
bool isBulk(const MailItem& m);

// The name to greet in a reply: the first name signed under the sender's last sign-off
// (or "Captain"), else the display name's, else "Sir or Madam" for an authority, else
// "Sirs". Quoted history is never read.
std::string salutationName(std::string_view senderName, std::string_view senderAddr,
                           std::string_view body);

struct App;

// The mail `id` of the cached inbox, the cached sent mail or the imported files
// (first exact match); null when none has it. The caller holds a.mu.
const MailItem* findMail(const App& a, std::string_view id);

// Marks the task of the mail `id` (cached inbox, cached sent, imported files; first
// exact match) answered `via`; its key, or empty when no mail has that id. The
// caller holds a.mu.
std::string markAnswered(App& a, std::string_view id, std::string_view via);
// Stores the task `key` as done `via` with the reply's subject and recipients and
// saves tasks.json, unless it was done by hand (done with no `via`); returns the key,
// empty for an empty key. The caller holds a.mu.
std::string markTaskAnswered(App& a, std::string_view key, std::string_view via,
                             std::string_view subject, std::vector<std::string> recipients);

// The profile proposed from the sent mail and the accounts (the inbox is not read).
Detected DetectProfile(const std::vector<MailItem>& inbox, const std::vector<MailItem>& sent,
                       const std::vector<Account>& accounts);

}  // namespace brinmar
