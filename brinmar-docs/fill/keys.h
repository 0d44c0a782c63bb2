#pragma once
// The field dictionary: key records, the base keys, table kinds and groups, the generated
// certificate and waste keys, and the key index through which every key is looked up.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"

namespace brinmar::docs {

using brinmar::Json;

// One dictionary key. Types: "text", "num", "bool", "date" (yyyy-mm-dd),
// "datetime" ("yyyy-mm-dd hh:mm"), "level", "dir". `syn` is never serialised.
struct KeyDef {
  std::string key;
  std::string group;
  std::string ru;
  std::string en;
  std::string type;
  int freq = 0;  // 0 to 10: how often port forms ask for the key
  bool derived = false;
  std::vector<std::string> syn;  // lower-case label phrases
  std::string ctx;               // context word the synonyms need
  bool custom = false;
  std::string hint;
};
void to_json(Json& j, const KeyDef& d);
void from_json(const Json& j, KeyDef& d);

// One table kind: its column keys and the thresholds by which a table is of this kind.
struct TableDef {
  std::string kind;
  std::string ru;
  std::string en;
  std::vector<KeyDef> cols;
  int min = 0;                    // header cells that must map with score >= 0.8
  std::vector<std::string> need;  // when not empty: one mapped column must be among these
};

struct StateGroup {
  std::string id;
  std::string ru;
  std::string en;
};

struct CertCode {
  std::string code;
  std::string ru;
  std::string en;
  std::vector<std::string> match;  // phrases that recognise a stored certificate as this code
  std::vector<std::string> syn;    // names of the certificate
};

// A detail of a certificate or a measure of a waste category. For certificate details
// `syn` holds templates in which "{c}" stands for a certificate name.
struct SubField {
  std::string name;
  std::string ru;
  std::string en;
  std::string type;
  std::vector<std::string> syn;
};

struct WasteCat {
  std::string code;
  std::string ru;
  std::string en;
  std::vector<std::string> syn;
};

// The pieces of `text` between "|", trimmed, empty pieces dropped.
std::vector<std::string> splitSyn(std::string_view text);
// A record with these fields and syn = splitSyn(synonyms); everything else empty.
KeyDef k(std::string_view key, std::string_view group, std::string_view ru, std::string_view en,
         int freq, std::string_view type, std::string_view synonyms);

// Fixed tables, built on first use and read-only afterwards.
const std::vector<KeyDef>& baseKeys();         // 157 rows in their significant order
const std::vector<TableDef>& tableDefs();      // crew, ports, certs, stores
const std::vector<StateGroup>& stateGroups();  // 12 groups in display order
const std::vector<CertCode>& certCodes();
const std::vector<SubField>& certFields();
const std::vector<WasteCat>& wasteCats();
const std::vector<SubField>& wasteMeasures();
// The base rows, then the certificate keys, cert.reg.full and the waste keys.
const std::vector<KeyDef>& allKeys();

// Keys that occur more than once in `defs`, each once, in order of their second occurrence.
std::vector<std::string> duplicateKeys(const std::vector<KeyDef>& defs);

// Rebuilds the key index: allKeys, then the column keys whose name is not taken, then the
// custom keys, each replacing a same-named entry. A key repeated among the built-in rows
// keeps its first record (and is logged). Safe to call from any thread.
void reindexKeys(const std::vector<KeyDef>& custom);
// The indexed record of a key, or null. The record is shared and read-only.
std::shared_ptr<const KeyDef> keyDef(std::string_view key);
// Freq of a key; 0 for a key that is not indexed.
int keyFreq(std::string_view key);

}  // namespace brinmar::docs
