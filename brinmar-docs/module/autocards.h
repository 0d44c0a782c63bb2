#pragma once
// The automatic mode's cards as the pages and the host see them, their dismissal, and the
// reply to a card's mail with its filled forms.

#include <string>
#include <string_view>
#include <vector>

#include "app/fresh.h"
#include "app/state.h"
#include "module/auto.h"
#include "module/bridge.h"
#include "platform/json.h"
#include "platform/result.h"
#include "platform/time.h"

namespace brinmar::docs {

// One document of a card; ocr and kinds are left out when empty.
struct AutoDoc {
  std::string id;
  std::string name;
  std::string format;
  Counts counts;
  std::string ocr;  // a scan's recognition state ("wait", "fail", "done")
  bool saved = false;
  std::string kinds;
};
void to_json(brinmar::Json& j, const AutoDoc& d);

// One card as shown: the card's own members at the top level, then its forms' figures.
struct AutoCardView {
  AutoCard card;
  int forms = 0;    // documents that are forms
  int filled = 0;   // forms with a green or yellow place
  int check = 0;    // yellow places over the forms
  int noData = 0;   // red places over the forms
  int ocrWait = 0;  // scans waiting for recognition
  int saved = 0;
  std::string first;  // the form to open first; left out when empty
  std::vector<AutoDoc> docList;
  std::string port;               // the stored voyage.port; left out when empty
  std::vector<AutoDoc> notForms;  // left out when empty
};
void to_json(brinmar::Json& j, const AutoCardView& v);

// The automatic mode for the pages and the host; lastErr is left out when empty.
struct AutoInfo {
  bool on = false;
  std::string window;
  brinmar::Time onAt;
  brinmar::Time from;  // the start of the window now
  brinmar::Time lastRun;
  std::string lastErr;
  std::vector<AutoCardView> cards;  // newest mail first
};
void to_json(brinmar::Json& j, const AutoInfo& i);

// What a reply gives. Empty lists and false flags other than reply are left out.
struct ReplyResult {
  DraftResult result;
  std::vector<std::string> files;    // names of the attached files
  std::vector<std::string> missing;  // forms not saved, extra files not found
  bool reply = false;                // a reply-all rather than a new draft
  std::vector<std::string> to;       // a new draft's recipients; an unknown sender's reply's
  std::vector<FieldChange> refreshed;
  std::vector<FieldChange> stale;
  bool blocked = false;  // nothing was drafted: stale hand edits, or an unknown sender
  bool unknown = false;  // the sender is none of the ship's agents: the officer confirms first
};
void to_json(brinmar::Json& j, const ReplyResult& r);

// The caller holds a.mu for each of these three.
AutoCardView autoView(App& a, const AutoCard& c);
// The visible cards: not dismissed, not drafted more than 24 hours ago, with a form.
AutoInfo autoInfo(App& a);
// Marks the first card of the mail dismissed and saves; false when there is none.
bool autoDismiss(App& a, std::string_view mailID);

// How a reply is asked for.
struct ReplyOpts {
  std::vector<std::string> extra;  // further files to attach (paths)
  bool strict = false;             // stale hand edits refuse the reply
  bool confirm = false;            // the officer confirmed the recipients of an unknown sender
};

// Saves the card's forms as needed and makes a reply-all to its mail with them (a new draft to
// the sender when the reply-all is refused). Takes a.mu itself and calls the bridge without it.
// Fails with "item_gone" (no card), "nothing_saved", or the bridge's error.
[[nodiscard]] brinmar::Result<ReplyResult> autoReplyOpt(App& a, std::string_view mailID,
                                                        const ReplyOpts& o);

// Whether a mail id has the form of a message id ("<local@domain>"), fit for In-Reply-To.
bool messageIDForm(std::string_view id);

}  // namespace brinmar::docs
