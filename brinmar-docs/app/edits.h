#pragma once
// The officer's changes to one document (keys, typed values, acceptances, custom keys) and
// the filled file written from it.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/state.h"
#include "fill/keys.h"
#include "platform/json.h"

namespace brinmar::docs {

// The outcome of saving one document; empty members and a false asX are left out.
struct SaveResult {
  std::string id;
  std::string path;
  std::string name;
  std::string err;  // "bad_file", "write_fail" or "nothing"
  std::string detail;
  bool asX = false;  // a legacy form written as .docx/.xlsx
};
void to_json(brinmar::Json& j, const SaveResult& r);

// What one edit of a field asks for; an absent member changes nothing.
struct FieldEdit {
  std::optional<std::string> key;
  std::optional<std::string> value;
  std::optional<bool> remember;
  bool accept = false;
  bool ship = true;  // a typed value also goes to the ship file
};

// The caller holds a.mu for each of these.

// Applies the edit to the field with this id (remember, key, value, acceptance), writes its
// audit lines and recounts; the changed field, or null when the document has none of that id.
Field* setField(App& a, Doc& d, std::string_view fieldID, const FieldEdit& e);
// Whether two values mean the same for the key (def may be null): equal text ignoring case,
// the same date for date keys, the same number otherwise.
bool sameValue(const KeyDef* def, std::string_view x, std::string_view y);
// Turns the field's label into a new custom key of the ship with the field's value; null when
// the document has no field of that id. Fails with saveShip's error, the ship as it was.
[[nodiscard]] Result<Field*> makeCustom(App& a, Doc& d, std::string_view fieldID);
// A digest of what the filled file is made of (fields, tables, date style), to tell whether a
// document changed since its last save.
std::string fillSig(const Doc& d);
std::string fillSig(const std::vector<Field>& fields, const std::vector<Table>& tables,
                    std::string_view dateFmt);
// Writes the filled form into the output folder, records it and learns from it. Never fails:
// the error is in the result, and a failed save keeps the earlier saved and savedAt.
SaveResult saveFilled(App& a, Doc& d);

// saveFilled in steps, so the filled form is written (a flat PDF's overlay drawn) and a
// legacy form converted back through Office without a.mu: beginSave (a.mu held) takes the
// document's layout and a copy of its fill; runSave (no lock) works out the fill's
// signature, writes the filled form and converts it back into the form's own format; endSave
// (a.mu held) writes the file into the output folder, records it on the document if it is
// still there (else the result is "nothing") and learns from it, copying the learning store
// and the record; writeLate (no lock) saves those copies. A document edited meanwhile records
// the file with the fill it was made from, so it reads as changed since its save. The filled
// file is written and flushed by runSave under a name of its own in the output folder and
// only renamed into place by endSave; writeLate flushes the folder.
struct SaveJob {
  SaveResult r;        // the outcome once `ended`
  bool ended = false;  // the outcome is settled
  std::shared_ptr<const Layout> lay;
  std::vector<Field> fieldList;  // the fill as beginSave copied it, until runSave
  std::vector<Table> tableList;
  std::map<std::string, Field> fields;  // by id, from runSave on
  std::map<std::string, Table> tables;
  std::string sig, dateFmt, ext, legacy, files;
  Office* office = nullptr;  // set for a save back into a legacy format
  std::string bytes;
  bool asX = false;
  std::string outDir;          // the output folder as beginSave found it
  std::string staged;          // the filled file written into outDir by runSave, until endSave
  std::string flushDir;        // the folder endSave renamed the file in, for writeLate to flush
  std::vector<LateSave> late;  // endSave's store saves, for writeLate
};
SaveJob beginSave(App& a, const Doc& d);
void runSave(SaveJob& j);
SaveResult endSave(App& a, SaveJob& j);
void writeLate(SaveJob& j);
// Saves the documents of `ids` (unknown ones skipped) through the steps, taking a.mu itself;
// the results in order.
std::vector<SaveResult> saveFilledUnlocked(App& a, const std::vector<std::string>& ids);

}  // namespace brinmar::docs
