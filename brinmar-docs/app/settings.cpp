/*
 * Converts the settings to and from JSON, repairs loaded values and moves the AI key between its
 * protected and its usable form. After a load, openKey makes the stored key usable and normalize
 * fills the gaps; for a save, storedForm makes the copy that is written, with the key protected
 * again.
 */
#include "app/settings.h"

#include "platform/secret.h"
#include "platform/text.h"

namespace brinmar::docs {

using brinmar::jread;
using brinmar::Json;

// Writes key as it stands, so settings bound for the disk have to pass through storedForm, which
// empties it.
void to_json(Json& j, const AISettings& a) {
  j = Json::object();
  j["enabled"] = a.enabled;
  j["key"] = a.key;
  if (!a.keyEnc.empty()) j["keyEnc"] = a.keyEnc;
  j["model"] = a.model;
  j["baseUrl"] = a.baseUrl;
  j["images"] = a.images;
  j["priceIn"] = a.priceIn;
  j["priceOut"] = a.priceOut;
  j["timeoutSec"] = a.timeoutSec;
  if (!a.tested.empty()) j["tested"] = a.tested;
}

void from_json(const Json& j, AISettings& a) {
  jread(j, "enabled", a.enabled);
  jread(j, "key", a.key);
  jread(j, "keyEnc", a.keyEnc);
  jread(j, "model", a.model);
  jread(j, "baseUrl", a.baseUrl);
  jread(j, "images", a.images);
  jread(j, "priceIn", a.priceIn);
  jread(j, "priceOut", a.priceOut);
  jread(j, "timeoutSec", a.timeoutSec);
  jread(j, "tested", a.tested);
}

void to_json(Json& j, const Settings& s) {
  j = Json::object();
  j["dateStyle"] = s.dateStyle;
  j["dateDefault"] = s.dateDefault;
  j["timeStyle"] = s.timeStyle;
  j["mailDir"] = s.mailDir;
  j["mailImport"] = s.mailImport;
  j["outDir"] = s.outDir;
  j["nameSuffix"] = s.nameSuffix;
  j["learn"] = s.learn;
  j["ai"] = s.ai;
  j["linkKbps"] = s.linkKbps;
  j["tariffPerMB"] = s.tariffPerMB;
  j["currency"] = s.currency;
  j["legacyMode"] = s.legacyMode;
  j["updated"] = s.updated;
}

// Takes the values without range checks; normalize has to run afterwards to catch empty or
// out-of-range ones.
void from_json(const Json& j, Settings& s) {
  jread(j, "dateStyle", s.dateStyle);
  jread(j, "dateDefault", s.dateDefault);
  jread(j, "timeStyle", s.timeStyle);
  jread(j, "mailDir", s.mailDir);
  jread(j, "mailImport", s.mailImport);
  jread(j, "outDir", s.outDir);
  jread(j, "nameSuffix", s.nameSuffix);
  jread(j, "learn", s.learn);
  jread(j, "ai", s.ai);
  jread(j, "linkKbps", s.linkKbps);
  jread(j, "tariffPerMB", s.tariffPerMB);
  jread(j, "currency", s.currency);
  jread(j, "legacyMode", s.legacyMode);
  jread(j, "updated", s.updated);
}

void AISettings::openKey() {
  if (keyEnc.empty()) return;
  std::string plain = brinmar::unprotectSecret(keyEnc);
  if (plain.empty()) return;  // another user's or machine's key: kept for its owner
  key = std::move(plain);
  keyEnc.clear();
}

void Settings::normalize() {
  const Settings d;
  if (dateStyle.empty()) dateStyle = d.dateStyle;
  if (dateDefault.empty()) dateDefault = d.dateDefault;
  if (timeStyle.empty()) timeStyle = d.timeStyle;
  if (ai.model.empty()) ai.model = d.ai.model;
  if (currency.empty()) currency = d.currency;
  // The form !(x > 0) sends a NaN back to the default as well as zero and negative prices.
  if (!(ai.priceIn > 0)) ai.priceIn = d.ai.priceIn;
  if (!(ai.priceOut > 0)) ai.priceOut = d.ai.priceOut;
  // 1 and 300 are kept; 0 or 301 becomes 45.
  if (ai.timeoutSec < 1 || ai.timeoutSec > 300) ai.timeoutSec = 45;
  if (linkKbps <= 0) linkKbps = 2000;
  if (legacyMode != "x") legacyMode = "same";
}

// Length is counted in code points, not bytes: 19 give the bullets alone, while the 20 of
// "abcdefghijklmnopqrst" give the bullets and "qrst".
std::string maskKey(std::string_view key) {
  if (key.empty()) return "";
  static constexpr std::string_view kBullets = "\u2022\u2022\u2022\u2022";
  const std::u32string runes = brinmar::toRunes(key);
  if (runes.size() < 20) return std::string(kBullets);
  return std::string(kBullets) +
         brinmar::fromRunes(std::u32string_view(runes).substr(runes.size() - 4));
}

// Works on a copy, so the running module keeps its usable key. A key in memory replaces a keyEnc
// left from loading.
Settings storedForm(const Settings& s) {
  Settings c = s;
  if (!c.ai.key.empty()) c.ai.keyEnc = brinmar::protectSecret(c.ai.key);
  c.ai.key.clear();
  return c;
}

}  // namespace brinmar::docs
