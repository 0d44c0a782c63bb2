#pragma once
// Operations the routes and the automatic mode share: the list form of a document, the cover
// letter of filled forms, the output folders, the re-format of open documents, the AI summary
// and the key pickers' views of the dictionary.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings.h"
#include "app/state.h"
#include "fill/ai.h"
#include "fill/keys.h"
#include "module/hub.h"
#include "platform/json.h"

namespace brinmar::docs {

// The list form of a document, built the same wherever documents are listed.
struct DocSum {
  std::string id;
  std::string name;
  std::string format;
  std::string legacy;  // left out when empty
  std::string title;   // left out when empty
  Counts counts;
  bool fromMemory = false;
  brinmar::Time added;
  std::string batch;
  std::string saved;              // left out when empty
  brinmar::Time savedAt;          // left out when zero
  std::vector<std::string> warn;  // left out when empty
  int64_t ms = 0;
  std::optional<MailRef> mail;  // left out when absent
  int64_t size = 0;
  int tables = 0;
  int addRows = 0;
};
void to_json(brinmar::Json& j, const DocSum& s);
DocSum docSum(const Doc& d);

// One entry of the key pickers; v, src and s are left out when empty.
struct KeyItem {
  std::string key;
  std::string group;
  std::string ru;
  std::string en;
  std::string type;
  std::string v;
  std::string src;
  std::string s;
};
void to_json(brinmar::Json& j, const KeyItem& k);

// The caller holds a.mu for each of these that takes an App.

// The batch of files taken now: the module clock as yyyymmdd-hhmmss.
std::string clockBatch();

// The seven date styles a document may be set to, in the order the pages show them.
const std::vector<std::string>& dateStyles();

// "<prefix> <NAME>" from the stored values, trimmed; "" when neither is stored.
std::string vesselTitle(const App& a);
// "<title> — Completed port documents / <port>", the parts that are stored.
std::string draftSubject(const App& a);
// The cover letter listing the attached files.
std::string draftText(const App& a, const std::vector<std::string>& names);
// The settings' output folder, else "Filled" in the module root; not created.
std::string outBase(const App& a);
// The folder the next save writes to; not created.
std::string outFolderPreview(const App& a);
// Re-formats and stores every open document that was never saved.
void revalueAll(App& a);

// hub, provider, model, free, status; calls the host's hooks: call without a.mu.
brinmar::Json aiInfo(const AIView& v);

// Every key the officer can choose, custom keys first, with its current value.
std::vector<KeyItem> keyItems(const App& a);
// The columns of a table kind; none for an unknown kind.
std::vector<KeyItem> colItems(std::string_view kind);
// The search text of a key: its synonyms lower-cased, characters from 1280 up dropped, each
// followed by a blank, appended while the text is at most 700 bytes.
std::string synSearch(const std::vector<std::string>& syn);

}  // namespace brinmar::docs
