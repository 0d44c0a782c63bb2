#pragma once
// The ship's data kept by the documents module (file "shipfile.json"): its own values, its
// custom keys and the snapshot of the mail application's data. Members that later parts of
// the ship data model (crew, ports, certificates, stores) are kept as read, so a save never
// drops them.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fill/keys.h"
#include "forms/model.h"
#include "platform/json.h"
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

// The snapshot of the mail application's data: its time and values; the rest as read.
struct MailSnap {
  brinmar::Time at;
  std::map<std::string, Val> vals;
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

struct ShipFile {
  std::map<std::string, Val> vals;
  std::vector<KeyDef> custom;
  std::map<std::string, std::vector<std::string>> customSyn;
  std::optional<MailSnap> mail;
  brinmar::Time updated;
  brinmar::Json rest = brinmar::Json::object();

  // Creates missing maps and drops blank values.
  void normalize();
  // The stored value without derivation: the module's own non-empty value, else the
  // snapshot's.
  std::optional<Val> rawOK(std::string_view key) const;
  // rawOK, else the derived value.
  ShipGot Get(std::string_view key) const;
  // The value of a key for one place, with its provenance: a "rob." key other than
  // "rob.draft" on a place whose section and label speak of arrival and not of departure
  // takes the stored "arr." value first; otherwise Get.
  ShipGot GetFor(std::string_view key, const FieldSpec& place) const;
  // Stores the trimmed value (an empty one removes the key's own value) with the module
  // clock's time and stamps `updated`.
  void Set(std::string_view key, std::string_view value, std::string_view src);
  // Makes the custom key "custom.<slug>" (made unique with "_2", "_3", …) for the label,
  // with the label as its names and only synonym, and re-indexes the keys.
  std::string AddCustom(std::string_view label, std::string_view src);
  Completeness completeness() const;
};
void to_json(brinmar::Json& j, const ShipFile& s);
void from_json(const brinmar::Json& j, ShipFile& s);

// Lower case, a-z and digits kept, other runs as one "_", "_" trimmed; "field_" and six
// characters of a new id when nothing is left.
std::string slug(std::string_view text);

}  // namespace brinmar::docs
