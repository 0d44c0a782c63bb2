/*
 * Reads numbers out of free text, compares two values of one key by the key's type, and uses that
 * comparison to remove the module's own identity values once the host's snapshot has made them
 * stale. readNumTok does the parsing for parseNumTok, which partSame uses for numeric keys;
 * dropStaleIdentity then relies on partSame.
 */
#include "ship/identity.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "fill/keys.h"
#include "forms/datefmt.h"
#include "platform/regex.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

const Regex& numTokRe() {
  static const Regex re(
      R"([-+]?\d{1,3}(?:[,\x{00a0}\x{202f} ]\d{3})+(?:[.]\d+)?|[-+]?\d+(?:[.,]\d+)?)");
  return re;
}

const Regex& decCommaRe() {
  static const Regex re(R"(^\d+,\d{1,2}$)");
  return re;
}

const Regex& sameStripRe() {
  static const Regex re(R"([^\pL\pN]+)");
  return re;
}

}  // namespace

bool isIdentityKey(std::string_view key) {
  return std::ranges::find(identityKeys, key) != identityKeys.end();
}

std::optional<double> parseNumTok(std::string_view text) {
  const auto t = readNumTok(text);
  if (!t) return std::nullopt;
  return t->v;
}

std::optional<NumTok> readNumTok(std::string_view text) {
  const auto m = numTokRe().find(text);
  if (!m) return std::nullopt;
  const std::string_view raw = (*m)[0];
  std::string tok;
  if (decCommaRe().full(raw)) {
    tok = raw;
    tok[tok.find(',')] = '.';
  } else {
    for (size_t i = 0; i < raw.size();) {
      const size_t at = i;
      const char32_t c = nextRune(raw, i);
      // Separators are compared as code points, since U+00A0 and U+202F take several bytes in
      // UTF-8.
      if (c != ',' && c != ' ' && c != 0xA0 && c != 0x202F) tok.append(raw.substr(at, i - at));
    }
  }
  // std::from_chars does not accept a leading plus sign.
  if (tok.starts_with('+')) tok.erase(0, 1);
  double v = 0;
  const auto [end, ec] = std::from_chars(tok.data(), tok.data() + tok.size(), v);
  if (ec != std::errc{} || end != tok.data() + tok.size()) return std::nullopt;
  // The rest is a view into the caller's text and lives no longer than it.
  return NumTok{v, text.substr(m->end())};
}

bool partSame(std::string_view key, std::string_view a, std::string_view b) {
  const auto def = keyDef(key);
  const std::string_view type = def ? std::string_view(def->type) : std::string_view();
  if (type == "num") {
    const auto x = parseNumTok(a), y = parseNumTok(b);
    // The larger number sets the margin: 50,000 and 50,200 differ by 200 with 251 allowed. The
    // 0.001 floor serves values near zero.
    if (x && y)
      return std::fabs(*x - *y) <= std::max(0.005 * std::max(std::fabs(*x), std::fabs(*y)), 0.001);
  }
  if (type == "date") {
    const std::string x = parseAnyDate(a), y = parseAnyDate(b);
    if (!x.empty() && !y.empty()) return x == y;
  }
  // Also reached when a number or date cannot be read on either side.
  return sameStripRe().replaceAll(toLower(a), "") == sameStripRe().replaceAll(toLower(b), "");
}

bool dropStaleIdentity(ShipFile& ship, const MailSnap& snap, bool callback) {
  if (!callback) return false;
  bool dropped = false;
  for (const std::string_view key : identityKeys) {
    const auto own = ship.vals.find(std::string(key));
    const auto host = snap.vals.find(std::string(key));
    if (own == ship.vals.end() || host == snap.vals.end()) continue;
    if (own->second.src != "manual" && own->second.src != "doc") continue;
    // A newer value that differs is the one case in which an own manual or document value stays
    // beside the host's.
    if (partSame(key, own->second.v, host->second.v) || own->second.at < host->second.at) {
      ship.vals.erase(own);
      dropped = true;
    }
  }
  return dropped;
}

}  // namespace brinmar::docs
