#pragma once
// The ship's identity keys, which the host's ship card shows, and the particulars comparison
// of two values of one key.

#include <array>
#include <optional>
#include <string_view>

#include "ship/shipfile.h"

namespace brinmar::docs {

inline constexpr std::array<std::string_view, 7> identityKeys = {
    "vessel.name", "vessel.prefix", "vessel.imo", "vessel.callsign",
    "vessel.flag", "manager.name",  "master.name"};
bool isIdentityKey(std::string_view key);

// The first number of a text: groups of three digits apart by ",", blanks, U+00A0 or U+202F,
// a decimal point, or a decimal comma with one or two decimals; none when it holds no number.
std::optional<double> parseNumTok(std::string_view text);
// The same number with the text behind it.
struct NumTok {
  double v = 0;
  std::string_view rest;
};
std::optional<NumTok> readNumTok(std::string_view text);

// Whether two texts are one value of the key: numbers within half a per cent, dates on the
// same day, else equal letters and digits ignoring case ("9 V 2 ABC", "9V2-abc").
bool partSame(std::string_view key, std::string_view a, std::string_view b);

// Deletes the module's own identity values ("manual" or "doc") that the new snapshot makes
// stale: the same value as the snapshot's, or older than it. Only with the host's card
// callback installed; true when something was deleted (the caller saves the ship file).
bool dropStaleIdentity(ShipFile& ship, const MailSnap& snap, bool callback);

}  // namespace brinmar::docs
