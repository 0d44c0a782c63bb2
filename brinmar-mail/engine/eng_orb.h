#pragma once
// The Oil Record Book working copy (orb.json): coded entries rendered into the book's lines,
// the IOPP tank balance carried through every entry, and the book printed as PDF and XLSX.
// Nothing computed is stored: every read replays the book from the opening quantities.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"
#include "platform/time.h"

namespace brinmar {

struct Profile;

// Tank id → m³.
using ORBBalance = std::map<std::string, double>;

// One IOPP tank: kind "sludge" (item 3.1) or "bilge" (item 3.3); capacity 0 when not given.
struct ORBTank {
  std::string id, name, kind = "sludge";
  double capacity = 0, open = 0;
};
void to_json(Json& j, const ORBTank& t);
void from_json(const Json& j, ORBTank& t);

// One line of the book: date and code only on an entry's first line, item empty for remarks
// and the signature.
struct ORBLine {
  std::string date, code, item, record;
};
BRINMAR_JSON(ORBLine, date, code, item, record)

// One coded entry; lines, after and warn are worked out on reading and never stored.
struct ORBEntry {
  std::string id, date, op;
  std::map<std::string, std::string> f;  // non-empty trimmed field values
  std::string officer, rank;
  Time created;
  std::vector<ORBLine> lines;
  ORBBalance after;
  std::vector<std::string> warn;
};
void to_json(Json& j, const ORBEntry& e);
void from_json(const Json& j, ORBEntry& e);

struct ORBBook {
  std::vector<ORBTank> tanks;
  std::string openDate, officer, rank;
  std::vector<ORBEntry> entries;

  // Every tank's opening quantity under its id.
  ORBBalance opening() const;
  // The tank of that exact id, or null.
  const ORBTank* tank(std::string_view id) const;
  // The tank's name; the id trimmed when no tank has it.
  std::string tankName(std::string_view id) const;
  // Every entry in book order carrying its lines, balance and warnings, and the final balance
  // (the opening map as stored when there are no entries).
  std::pair<std::vector<ORBEntry>, ORBBalance> log() const;
  // The balance after the entries dated up to `date` (as text, all of that date) except the
  // one of id `skip`, in book order.
  ORBBalance stateAt(std::string_view date, std::string_view skip) const;
};
void to_json(Json& j, const ORBBook& b);
void from_json(const Json& j, ORBBook& b);

// The 14 operation codes in picker order, and each one's English title.
const std::vector<std::string>& orbOps();
const std::map<std::string, std::string>& orbOpTitles();
// The section letter of an operation; empty for an unknown code.
std::string orbCode(std::string_view op);

// The rendering of one entry against the balance before it.
struct ORBRender {
  std::vector<ORBLine> lines;
  ORBBalance after;
  std::vector<std::string> warn;
};
ORBRender orbLines(const ORBBook& b, const ORBBalance& before, const ORBEntry& e);

// A copy in book order: date text, then created, then stored order.
std::vector<ORBEntry> orbSorted(const std::vector<ORBEntry>& entries);
// "2025-03-05" → "05-MAR-2025"; any other text unchanged.
std::string orbDate(std::string_view s);
// The duration between two times of day ("2 h 45 min", "3 h"), over midnight when the stop is
// earlier; empty when either cannot be read.
std::string hhmmDiff(std::string_view start, std::string_view stop);

// Lines of `text` at `size` pt in the regular font no wider than `width`; a longer word alone.
std::vector<std::string> wrapPDFText(std::string_view text, double size, double width);
// The A4 portrait working copy of the entries; from and to only name the period.
std::string ORBPDF(const Profile& p, const std::vector<ORBEntry>& entries, std::string_view from,
                   std::string_view to);
// The workbook: the lines, the tank balance after every entry, the IOPP tanks.
std::string ORBXLSX(const Profile& p, const ORBBook& b, const std::vector<ORBEntry>& entries);

}  // namespace brinmar
