#pragma once
// Statement of facts: the stored record of a port call's events (sof.json), its catalogue of
// event codes, its repair, creation and time window, the suggested events from reports, the
// position log and mail, the table rows and time summary, and the PDF and Word documents.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nav/gps.h"
#include "platform/json.h"
#include "platform/result.h"
#include "platform/time.h"
#include "reports/portcall.h"
#include "reports/report.h"

namespace brinmar {

struct App;
struct Profile;
struct RouteCtx;

// One event of a statement of facts, or a suggested one.
struct SOFEvent {
  std::string id;  // unique within its statement
  std::string code;
  std::string label;  // the user's wording, printed instead of the catalogue's; may be empty
  Time when;          // the zero time while the event has no time
  std::string src = "manual";  // "manual", "report", "gps" or "mail"
  std::string ref;             // the report or mail a suggestion came from
  std::string note;
  std::string key;  // a suggestion's key; never stored
  std::string why;  // a suggestion's reason code
  std::vector<std::string> alt;  // further codes a suggestion may stand for
};
void to_json(Json& j, const SOFEvent& e);
// Lenient: missing members keep their defaults, an unreadable time is the zero time.
void from_json(const Json& j, SOFEvent& e);

// The statement of facts of one port call.
struct SOF {
  std::string id;
  std::string portCall;  // empty when made without a call
  std::string port;
  std::string berth;
  std::string op = "discharge";  // "load", "discharge", "both" or "other"
  std::string cargo, qty, unit, voy, agent, charterer;
  int tz = 0;  // minutes east of UTC
  std::vector<SOFEvent> events;
  std::string remarks;
  std::vector<std::string> dismissed;  // suggestion keys
  Time created, updated;

  // Repairs a statement before it is stored: the operation compared ignoring case (empty
  // "discharge", an unknown one "other"); an unknown code kept as "other" labelled with that
  // code; ids and sources filled, keys cleared, labels and notes trimmed; events sorted by
  // time (stable). Events without a time are taken out and returned, so that a caller can
  // refuse them.
  std::vector<SOFEvent> normalize();
};
void to_json(Json& j, const SOF& s);
void from_json(const Json& j, SOF& s);

// The stored statements (sof.json) in their order; a record that does not read as a statement
// is skipped.
std::vector<SOF> readSOFs(const std::vector<Json>& stored);
// The statements of the voyage state as they are held.
std::vector<SOF> readSOFs(const std::vector<SOF>& held);

// One row of the event catalogue.
struct sofCode {
  std::string_view code, en, grp;  // grp: "arr", "cargo", "dep" or "other"
};
// The 37 event codes in the order of the page's chooser.
const std::vector<sofCode>& sofCatalog();
// The catalogue row of `code`; nullptr when it is not a catalogue code.
const sofCode* sofCodeOf(std::string_view code);

// The functions below expect the caller to hold a.mu unless said otherwise. Pointers point
// into the stored list and live until it next changes.
SOF* sofByID(App& a, std::string_view id);
SOF* sofForPort(App& a, std::string_view portCall);
// A new statement (not stored) of the call, or of none.
SOF newSOF(App& a, const PortCall* call);
// The first berth phrase of port-call notes ("Coal Terminal Berth 306"); empty when none.
std::string berthFromNotes(std::string_view notes);
// The berth for a new statement of the call `callId`: the documents module's "voyage.berth"
// when its "voyage.port" is the call's port, else from the call's notes. Reads the module
// first and only then takes s.a.mu: the caller must not hold it.
std::string sofBerth(RouteCtx& s, std::string_view callId);
// The same decision on values already read.
std::string sofBerthOf(const PortCall* call, std::string_view modPort, std::string_view modBerth);
// Whether the report's "port" field is the port (trimmed, ignoring case; never for an empty one).
bool sofPortMatch(std::string_view port, const Report& r);
// The window in which suggestions for the statement are looked for: from 36 h before the
// earliest known arrival to 12 h after the latest departure, never past now.
std::pair<Time, Time> sofWindow(App& a, const SOF& s);

// One event fact read from a mail.
struct sofHit {
  std::string code;
  Time when;
  std::string why;  // "mail:time" or "mail:recv"
};
// The facts of a mail text (subject and own body) received at `recv`, read in the port's zone.
std::vector<sofHit> sofMailFacts(std::string_view text, const Time& recv, int zoneMin);

// What sofSuggest reads of the application state, copied under a.mu.
struct sofInputs {
  SOF s;
  std::pair<Time, Time> win;
  int profileTZ = 0;
  std::vector<Report> reports;  // those of the statement's port, in stored order
  bool hasCall = false;
  int callTZ = 0;
  struct mail {
    std::string id, subject, body;
    Time recv;
  };
  std::vector<mail> mails;  // the call's, received in the window
};
// The caller holds a.mu.
sofInputs sofGather(App& a, const SOF& s);
// The suggestions of the gathered inputs, sorted by time; takes only the position service's
// lock (for its log).
std::vector<SOFEvent> sofSuggestFrom(const sofInputs& in, gpsSvc* gps);
// The suggested events of a statement. Takes a.mu only to copy what it reads: the caller must
// not hold it.
std::vector<SOFEvent> sofSuggest(App& a, const SOF& s);

// Per event: local date ("05 MAR 2025"), local time ("1430"), UTC time ("1230 (05 MAR)"),
// wording and note.
std::vector<std::vector<std::string>> sofRows(const SOF& s);
// The time summary rows (label, duration text) that apply.
std::vector<std::pair<std::string, std::string>> sofSummary(const SOF& s);

// The demo statement of the demo call "pc-rbay" departed at `dep`; saves sof.json and fails as
// that save. The caller holds a.mu.
[[nodiscard]] Status seedSOF(App& a, const Time& now, const Time& dep);

// The statement as a signed A4 paper.
std::string SOFPDF(const Profile& p, const SOF& s);
// The statement as a Word document; fails with "zip_fail" when the package cannot be written.
[[nodiscard]] Result<std::string> SOFDOCX(const Profile& p, const SOF& s);
// The header facts (left and right column) of both documents; an empty value is "—".
std::pair<std::vector<std::pair<std::string, std::string>>,
          std::vector<std::pair<std::string, std::string>>>
sofHeadKV(const Profile& p, const SOF& s);

}  // namespace brinmar
