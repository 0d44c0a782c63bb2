#pragma once
// The ship's data kept by the documents module (file "shipfile.json"): its own values, its
// custom keys, crew, ports, certificates and stores, and the snapshot of the mail
// application's data; the precedence of their values, derived values and the tables forms
// read. Members it does not model are kept as read, so a save never drops them.

#include <initializer_list>
#include <istream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fill/keys.h"
#include "forms/model.h"
#include "platform/json.h"
#include "platform/result.h"
#include "platform/time.h"

namespace brinmar::docs {

// One ship value: its text, where it came from ("manual", "doc", "mail", …), its time and
// an optional provenance shown to the user (left out when empty).
struct Val {
  std::string v;
  std::string src;
  brinmar::Time at;
  std::string from;
};
void to_json(brinmar::Json& j, const Val& v);
void from_json(const brinmar::Json& j, Val& v);

// One crew row. The last four are the module's own and are left out when empty.
struct CrewMember {
  std::string id, family, given, rank, nationality, dob, pob, docType, docNo, docState, docExp,
      seamanBook, sbExp, coc, cocExp;
  std::string sex, embarkDate, embarkPort, effects;
};
void to_json(brinmar::Json& j, const CrewMember& c);
void from_json(const brinmar::Json& j, CrewMember& c);

// One port call of the last ports list; `arr` and `dep` as yyyy-mm-dd, compared as text.
struct PortRow {
  std::string port, country, locode, arr, dep, level, facility, measures;
};
void to_json(brinmar::Json& j, const PortRow& p);
void from_json(const brinmar::Json& j, PortRow& p);

struct Cert {
  std::string id, name, number, issuer, issued, expires;
};
void to_json(brinmar::Json& j, const Cert& c);
void from_json(const brinmar::Json& j, Cert& c);

struct StoreRow {
  std::string item, qty, location;
};
BRINMAR_JSON(StoreRow, item, qty, location)

// The snapshot of the mail application's data: its time, values, crew, certificates and
// port rows; the rest as read.
struct MailSnap {
  brinmar::Time at;
  std::map<std::string, Val> vals;
  std::vector<CrewMember> crew;
  std::vector<Cert> certs;
  std::vector<PortRow> ports;
  int linkKbps = 0;      // the host's link speed; left out when 0
  double tariff = 0;     // cost per MB on the host's link; left out when 0
  std::string currency;  // left out when empty
  brinmar::Json rest = brinmar::Json::object();
};
void to_json(brinmar::Json& j, const MailSnap& s);
void from_json(const brinmar::Json& j, MailSnap& s);

struct Completeness {
  int pct = 0;
  int filled = 0;
  int total = 0;
  int fromMail = 0;
  int mailPct = 0;
};
BRINMAR_JSON(Completeness, pct, filled, total, fromMail, mailPct)

// A value as Get gives it; empty `v` when there is none. `from`: its provenance (GetFor).
struct ShipGot {
  std::string v;
  std::string src;
  brinmar::Time at;
  std::string from = {};
};

// A list as forms see it: its rows, their source ("manual", "mail") and time.
template <typename Row>
struct ShipList {
  std::vector<Row> rows;
  std::string src;
  brinmar::Time at;
};

// The ship's rows of one table kind (column key → text) and their source.
struct ShipRows {
  std::vector<std::map<std::string, std::string>> rows;
  std::string src;
};

// One key as the ship page lists it.
struct KeyView {
  std::string key, group, ru, en, type, v, src;
  brinmar::Time at;
  bool derived = false;
  bool custom = false;
  int freq = 0;
  std::string mailV, from;
};
void to_json(brinmar::Json& j, const KeyView& k);

struct ShipFile {
  std::map<std::string, Val> vals;
  std::vector<KeyDef> custom;
  std::map<std::string, std::vector<std::string>> customSyn;
  std::vector<CrewMember> crew;
  std::string crewSrc;  // "manual": the own rows are the list; empty: the snapshot's crew
  brinmar::Time crewAt;
  std::vector<PortRow> ports;
  brinmar::Time portsAt;
  std::vector<Cert> certs;
  std::string certsSrc;
  brinmar::Time certsAt;
  std::vector<StoreRow> stores;
  brinmar::Time storesAt;
  std::optional<MailSnap> mail;
  brinmar::Time updated;
  brinmar::Json rest = brinmar::Json::object();

  // Creates missing maps and drops blank values.
  void normalize();
  // The stored value without derivation: the module's own non-empty value, else the
  // snapshot's; for a live key a later snapshot value, or any of an authoritative key, wins.
  std::optional<Val> rawOK(std::string_view key) const;
  // rawOK's text, or "".
  std::string rawV(std::string_view key) const;
  // rawOK, else the derived value.
  ShipGot Get(std::string_view key) const;
  // The computed value of a key that has no stored one; empty when none.
  ShipGot derive(std::string_view key) const;
  // The value of a key for one place, with its provenance: a "rob." key other than
  // "rob.draft" on a place whose section and label speak of arrival and not of departure
  // (arrivalField) takes the stored "arr." value first; otherwise Get with fromOf.
  ShipGot GetFor(std::string_view key, const FieldSpec& place) const;
  // The provenance shown for a key: the stored value's, else that of the key it stands for
  // ("rob.fo", the ETA's parts, waste figures); "" when none (ship/derive_auto.cpp).
  std::string fromOf(std::string_view key) const;
  // Whether a waste category does not apply to this ship's type (or cargo).
  bool wasteNA(std::string_view category) const;
  // The fixed figure of a waste measure a bulk carrier never holds before delivery, or none.
  std::optional<std::string> wasteZeroBefore(std::string_view category,
                                             std::string_view measure) const;
  // Stores the trimmed value (an empty one removes the key's own value) with the module
  // clock's time and stamps `updated`.
  void Set(std::string_view key, std::string_view value, std::string_view src);
  // Makes the custom key "custom.<slug>" (made unique with "_2", "_3", …) for the label,
  // with the label as its names and only synonym, and re-indexes the keys.
  std::string AddCustom(std::string_view label, std::string_view src);
  bool hasCustom(std::string_view key) const;
  // The custom keys as dictionary definitions, their synonyms from customSyn (else the
  // English name): what reindexKeys takes.
  std::vector<KeyDef> customDefs() const;
  Completeness completeness() const;
  // Every dictionary key but "cert." keys and "vessel.email_generic", then the custom keys,
  // ordered by the page groups.
  std::vector<KeyView> Views() const;

  ShipList<CrewMember> CrewList() const;
  ShipList<PortRow> PortList() const;
  ShipList<Cert> CertList() const;
  // The own port rows merged with the snapshot's later calls, latest first, at most ten;
  // none unless the snapshot adds a row.
  std::optional<ShipList<PortRow>> portsWithCalls() const;
  // The first crew row ranked "captain" or "master…".
  std::optional<CrewMember> master() const;
  // The first crew row whose lower-cased rank is one of the words.
  std::optional<CrewMember> byRank(std::initializer_list<std::string_view> words) const;
  std::optional<Cert> certByCode(std::string_view code) const;
  // The rows of a table kind ("crew", "ports", "certs", "stores") as forms read them.
  ShipRows TableRows(std::string_view kind) const;
};
void to_json(brinmar::Json& j, const ShipFile& s);
void from_json(const brinmar::Json& j, ShipFile& s);

// Lower case, a-z and digits kept, other runs as one "_", "_" trimmed; "field_" and six
// characters of a new id when nothing is left.
std::string slug(std::string_view text);

// Keys the mail application is the authority for: "arr." keys and the oily sludge and bilge
// ".rob" and ".capacity" figures.
bool authKey(std::string_view key);
// Keys whose figures change from port to port and that the mail application keeps current.
bool liveKey(std::string_view key);

// "Port, Country" unless the port name already holds the country; else the port.
std::string portCountry(const PortRow& p);
// Two decimals, then trailing zeros and point dropped ("12.5", "3", "0").
std::string trimFloat(double v);
// The country of a nationality ("Filipino" → "Philippines"); other text trimmed as it is.
std::string countryOfNationality(std::string_view text);

// The current call of the mail application's port calls (members `status`, optional `eta`):
// the first "arrived" one, else the earliest ETA of those not departed; a call without ETA
// never replaces the first. Null when every call departed.
template <class Call>
const Call* currentCall(const std::vector<Call>& calls) {
  const Call* cur = nullptr;
  for (const Call& c : calls) {
    if (c.status == "departed") continue;
    if (c.status == "arrived") return &c;
    if (!cur || (c.eta && cur->eta && *c.eta < *cur->eta)) cur = &c;
  }
  return cur;
}

// Puts "voyage.next_port" of the mail application's port calls (folder's "portcalls.json")
// into the snapshot unless it holds one.
void deriveMailExtras(std::string_view folder, MailSnap& snap);

// The ship bundle: the envelope of the ship file and learning exports.
struct ShipBundle {
  std::string app;
  std::string kind;
  int format = 0;
  brinmar::Time exported;
  std::optional<ShipFile> ship;
  std::optional<brinmar::Json> learn;
};
void to_json(brinmar::Json& j, const ShipBundle& b);
void from_json(const brinmar::Json& j, ShipBundle& b);

// Reads a bundle of at most 64 MiB: "import_bad" when it does not decode or is not ours,
// "import_empty" without ship and learning data.
[[nodiscard]] brinmar::Result<ShipBundle> readBundle(std::istream& in);
// The ship export: its file name and its indented JSON.
struct ShipExport {
  std::string name;
  std::string body;
};
ShipExport exportShip(const ShipFile& ship);

}  // namespace brinmar::docs
