#pragma once
// The documents module's settings (file "settings.json") and the AI key kept in them.

#include <string>
#include <string_view>

#include "platform/json.h"
#include "platform/time.h"

namespace brinmar::docs {

struct AISettings {
  bool enabled = false;
  std::string key;     // in memory only; always written empty
  std::string keyEnc;  // the stored key that could not be opened; left out when empty
  std::string model = "claude-sonnet-5-5";
  std::string baseUrl;
  bool images = false;
  double priceIn = 2;
  double priceOut = 10;
  int timeoutSec = 45;
  std::string tested;  // left out when empty

  // Turns a stored keyEnc into the in-memory key and clears keyEnc; a keyEnc that cannot be
  // opened stays as it is, so the next save writes it back until a new key replaces it.
  void openKey();
};
void to_json(brinmar::Json& j, const AISettings& a);
void from_json(const brinmar::Json& j, AISettings& a);

struct Settings {
  std::string dateStyle = "auto";
  std::string dateDefault = "dd-Mmm-yyyy";
  std::string timeStyle = "HH:MM";
  std::string mailDir;
  bool mailImport = true;
  std::string outDir;
  bool nameSuffix = true;
  bool learn = true;
  AISettings ai;
  int linkKbps = 2000;
  double tariffPerMB = 0;
  std::string currency = "USD";
  std::string legacyMode = "same";
  brinmar::Time updated;

  // Restores defaults of members that are missing or out of range.
  void normalize();
};
void to_json(brinmar::Json& j, const Settings& s);
void from_json(const brinmar::Json& j, Settings& s);

// The form of a key a page may see: "••••" and, for keys of 20 characters or more, their
// last 4 characters; "" for no key. Every masked key holds "•", which a page posts back to
// keep the stored key.
std::string maskKey(std::string_view key);

// The settings as they are written: the key only in protected form; without a key in memory,
// a stored keyEnc that could not be opened as it was. When protection fails no key is
// written (it stays in memory for this run).
Settings storedForm(const Settings& s);

}  // namespace brinmar::docs
