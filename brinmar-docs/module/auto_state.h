#pragma once
// The automatic mode's stored records: its state (auto.json), the seen marks, the cards of
// the mails it took and what one pass reports.

#include <map>
#include <string>
#include <vector>

#include "platform/json.h"
#include "platform/time.h"

namespace brinmar::docs {

// A mail already decided: when, and "forms", "taken", "notforms", "noforms" or "error".
struct autoSeen {
  brinmar::Time at;
  std::string result;
};
BRINMAR_JSON(autoSeen, at, result)

// One mail taken. store, fromName, to, cc, skipped, extra are left out when empty, draftAt
// when zero; docs is always written.
struct AutoCard {
  std::string mailId;
  std::string store;
  std::string subject;
  std::string from;
  std::string fromName;
  std::string to;
  std::string cc;
  bool agent = false;
  brinmar::Time received;
  brinmar::Time at;
  std::string batch;
  std::vector<std::string> docs;     // ids of the documents kept, in intake order
  std::vector<std::string> skipped;  // attachments or documents that did not become forms
  std::string status = "new";        // "new", "drafted" or "dismissed"
  brinmar::Time draftAt;
  std::vector<std::string> extra;  // file names of the extra files attached to the reply
};
void to_json(brinmar::Json& j, const AutoCard& c);
void from_json(const brinmar::Json& j, AutoCard& c);

// auto.json; lastErr is left out when empty.
struct autoState {
  bool on = true;
  std::string window = "3d";  // "3d" or "since"
  brinmar::Time onAt;
  std::vector<AutoCard> cards;  // oldest first, at most kAutoCards
  std::map<std::string, autoSeen> seen;
  brinmar::Time lastRun;
  std::string lastErr;
  bool dirty = false;  // in memory only: changes auto.json does not hold yet (saveAuto)
};
void to_json(brinmar::Json& j, const autoState& s);
void from_json(const brinmar::Json& j, autoState& s);

// What one pass reports; err is left out when empty, busy when false.
struct AutoResult {
  int checked = 0;  // mails inside the window looked at, decided ones included
  int newMail = 0;  // JSON "new": mails whose forms were taken in this pass
  int skipped = 0;  // mails decided "notforms", "noforms" or "error" in this pass
  std::string err;
  bool busy = false;
  bool unsaved = false;  // the pass's marks are not in auto.json: its save failed; not in JSON
};
void to_json(brinmar::Json& j, const AutoResult& r);
void from_json(const brinmar::Json& j, AutoResult& r);

inline constexpr size_t kAutoCards = 60;

}  // namespace brinmar::docs
