#pragma once
// The automatic set-up: the record of who set each found profile setting (autoset.json), the
// candidates found in mail, crew, reports, call sign, position and PC, their application to the
// profile, the first port call from the ship's own ETA notice, the ship's-time suggestion and
// the set-up checklist.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/bridge.h"
#include "core/profile.h"
#include "mailwork/att.h"
#include "platform/json.h"
#include "platform/time.h"

namespace brinmar {

struct App;

// The set-up keys, each the JSON name of its profile field, in the order they are applied.
inline constexpr std::array<std::string_view, 13> autoKeys = {
    "vessel",    "prefix", "imo",    "callSign",        "flag",    "company",   "master",
    "signature", "tz",     "groups", "prioritySenders", "account", "shipSystem"};

// Who set one setting and what was found for it.
struct AutoRec {
  std::string value;         // the setting's text form (autoGet)
  std::string source;        // "mail", "crew", "reports", "callsign", "position", "pc", "derived",
                             // "shipfile"; empty for a value the user typed
  int n = 0;                 // findings behind the value; left out when 0
  Time at;                   // recorded or last changed
  bool manual = false;       // the user owns the setting; left out when false
  std::optional<Time> news;  // changed by the program after set-up; left out when absent
};
void to_json(Json& j, const AutoRec& r);
void from_json(const Json& j, AutoRec& r);

// What one mail scan gives the candidates, worked out once per scan (not stored).
struct AutoMailMemo {
  int64_t gen = -1;  // the mail cache's gen it was worked out for
  Detected det;
  std::optional<int> tz;         // tzFromSent
  std::string role;              // roleFromSent
  std::string shipSystem;        // shipSystemFromMail over inbox then sent
  std::vector<std::string> own;  // addresses of the sent mail's To and Cc, lower case, sorted
};

// The mail step's findings over one scan's mail. Pure: the scan works it out before it takes
// a.mu and hands it over with the new gen.
AutoMailMemo autoMailMemo(const std::vector<MailItem>& inbox, const std::vector<MailItem>& sent,
                          const std::vector<Account>& accounts);

// autoset.json. `loaded` and `memo` are not stored.
struct AutoData {
  std::map<std::string, AutoRec> fields;  // set-up key → its record
  bool portSeeded = false;  // the port call from own mail was made; left out when false
  std::string role;         // guessed from own signatures; left out when empty
  bool loaded = false;      // autoset.json read (or the record replaced and saved)
  AutoMailMemo memo;
  int groupsLeftOut = 0;  // found group addresses last left out (logged once per change)
};
void to_json(Json& j, const AutoData& d);
void from_json(const Json& j, AutoData& d);

// A candidate value of one set-up key; never stored.
struct AutoCand {
  std::string val;  // text form
  std::string src;  // source word as AutoRec::source
  int n = 0;
  std::vector<Group> groups;      // for `groups` only
  std::vector<std::string> list;  // for `prioritySenders` only
};

// The set-up record, read from autoset.json on first use (a missing or damaged file gives an
// empty one). The caller holds a.mu.
AutoData& autod(App& a);

// Writes autoOf(a).autoData to autoset.json; a failure is logged "save autoset.json: %v" and
// returned ("write_fail"). The caller holds a.mu.
[[nodiscard]] Status autoSave(App& a);

// The text form of a profile setting: tz as decimal minutes, groups as groupsSig, signature
// trimmed, priority senders trimmed, lower-cased, sorted and joined by ","; else the field.
std::string autoGet(const Profile& p, std::string_view key);
// Sets the field from the candidate: tz only when its text is a whole number; groups and
// priority senders from the candidate's lists (empty, never null); else the text.
void autoPut(Profile& p, std::string_view key, const AutoCand& c);
// Words split at runs of white space, joined by single blanks.
std::string normSp(std::string_view s);
// normSp of both equal ignoring case.
bool sameVal(std::string_view a, std::string_view b);
// One line per group with an address: kind|name|port|addresses (name and port left empty for
// company and technical groups); sorted, joined by line feeds.
std::string groupsSig(const std::vector<Group>& groups);
// "agent|port|name", "company|", "technical|", else "kind|name" (normalised, lower case).
std::string groupKey(const Group& g);
// The old groups in order, each found group's addresses added to the first old group of its
// identity (new addresses only, while it holds fewer than 8), other found groups appended.
std::vector<Group> mergeGroups(const std::vector<Group>& old, const std::vector<Group>& found);
// The groups with only the addresses in `own` (lower case, sorted), groups left empty dropped;
// `leftOut` counts the addresses taken out.
std::vector<Group> ownAddrsOnly(const std::vector<Group>& groups,
                                const std::vector<std::string>& own, int& leftOut);

// The candidates by set-up key, a later source replacing an earlier one: mail (after a
// successful scan with sent mail), crew, reports, PC, call sign, derived. Stores the detection
// in mailworkOf(a).detected and fills the record's `role` when empty. The caller holds a.mu.
std::map<std::string, AutoCand> autoCandidates(App& a);

// Applies the candidates to the profile members the user has not set by hand and makes the
// first port call from own mail; whether the profile or the port calls changed. Saves what
// changed and logs "auto: %s set from %s". A failed save ("write_fail") puts the profile, the
// record and the port calls back as they were (a file saved before it is written back). Runs
// after each successful scan, profile save and set-up route with a.mu held; takes no lock.
[[nodiscard]] Result<bool> autoApply(App& a);

// Tells the set-up automation which profile members the user changed by hand, by
// comparing `old` with the state's profile, and saves autoset.json; a failed save
// ("write_fail") leaves the record as it was. The caller holds a.mu.
[[nodiscard]] Status autoUserSave(App& a, const Profile& old);

// Records that the set-up key took `value` from `source` ("shipfile") now, replacing an
// earlier record of the key, and saves the set-up state; a failed save ("write_fail") leaves
// the record as it was. The caller holds a.mu.
[[nodiscard]] Status autoMark(App& a, std::string_view key, std::string_view value,
                              std::string_view source);

// Once, when there is no port call and the mail was scanned: the call of the port named by the
// newest own "ETA <port>" mail of the last 20 days, with the ETA of its body; saves
// portcalls.json. Whether it made one; "write_fail" when the save failed (the call and the
// record's mark stay in memory for autoApply to put back). The caller holds a.mu.
[[nodiscard]] Result<bool> autoPortCall(App& a);
// The ETA stated in the body ("ETA 05 Mar 2025 14:00 LT"), in UTC when it says UTC, else in the
// zone `offsetMin`; none when it does not read, names an impossible day, or lies more than 60
// days from the mail's receipt.
std::optional<Time> etaFromOwnMail(const MailItem& m, int offsetMin);

// A suggested change of the ship's time zone.
struct TZSuggest {
  int tz = 0;   // the suggested offset, minutes east of UTC
  int cur = 0;  // the profile's offset
  std::string why;
  std::optional<double> lon;  // left out when not set
};
void to_json(Json& j, const TZSuggest& s);

// After set-up, the offset of the latest noon, arrival or departure report of the last 36 hours
// that states one, when it differs from the profile's. The caller holds a.mu.
std::optional<TZSuggest> tzSuggest(App& a);

// Texts of the set-up shown to the user, Russian and English.
struct AutoText {
  std::string_view ru, en;
};
// The label of a set-up key; empty texts for another key.
AutoText autoLabel(std::string_view key);
// The wording of a source word; empty texts for another word.
AutoText autoSrcLabel(std::string_view source);
// The settings tab and the field id of a set-up key; empty for another key.
struct AutoPlace {
  std::string_view tab, field;
};
AutoPlace autoField(std::string_view key);

// One line of the set-up checklist.
struct AutoItem {
  std::string key, tab, field;
  std::string state;   // "auto", "default", "manual" or "need"
  std::string source;  // left out when empty
  int n = 0;           // left out when 0
  std::string found;   // a manual item's different finding; left out when empty
};
void to_json(Json& j, const AutoItem& i);

// The set-up checklist: the 13 set-up keys, then 19 further settings.
struct AutoHealth {
  std::vector<AutoItem> items;
  int total = 0, autoN = 0, found = 0, manual = 0, need = 0;  // JSON: total, auto, found, …
  std::optional<AutoItem> first;                              // the first "need"; null when none
  std::string role;
  bool scanned = false;
};
void to_json(Json& j, const AutoHealth& h);

// The checklist from the records, the profile, the receiver and the AI settings; changes
// nothing. The caller holds a.mu.
AutoHealth autoHealth(App& a);

// The automatic set-up's part of the application state; every member guarded by App::mu.
struct AutoState {
  AutoData autoData;     // `auto` of the data model; loaded by its owner
  std::string lastFeed;  // the bytes of docsfeed.json last written or found on disk
};
AutoState& autoOf(App& a);
const AutoState& autoOf(const App& a);

}  // namespace brinmar
