#pragma once
// Mail read by rules: date and time phrases and the deadline and request extractor of the
// mail tasks (the text helpers they share with the rest: core/words.h).

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/words.h"
#include "platform/json.h"
#include "platform/time.h"

namespace brinmar {

// The parts of one date and time phrase.
struct DtParts {
  int Y = 0, M = 0, D = 0;
  bool hasDate = false;
  int h = 0, m = 0;
  bool hasTime = false;
  int rel = 0;
  bool hasRel = false;
  int wd = 0;  // 0 = Sunday
  bool hasWD = false;
  std::string eod;   // end-of-period words as written, empty when none
  std::string zone;  // "utc", "lt" or empty

  // The due instant in UTC and whether it is a whole day (23:59); phrases without a
  // zone are read in `zoneMin` minutes east of UTC (UTC when none).
  std::pair<Time, bool> resolve(const Time& ref, std::optional<int> zoneMin) const;
};

struct DtRead {
  DtParts parts;
  size_t end = 0;  // just after the last part read
  bool found = false;
};
// Reads a phrase of `low` (a lowerKeep copy) at byte `pos` against the reference time.
DtRead parseDT(std::string_view low, size_t pos, const Time& ref);

// One phrase of the extractor.
struct Hit {
  std::string kind;  // "due", "within", "event", "asap", "urgent", "request"
  std::string phrase;
  size_t start = 0, end = 0;  // bytes, valid in the text and its lowered copy
  std::optional<Time> due;
  bool dateOnly = false;
  std::string event;  // "arrival", "berthing", "departure", "nor", "cargo"
  double offsetH = 0;
  bool lt = false, utc = false;
  int score = 0;
  bool inSubject = false;
  // What `due` is read from, so that one reading serves every zone and ETA (settleHit): a
  // "due" phrase resolves `parts`; an event hit of the arrival (or berthing, when `atETA`)
  // is the ETA less offsetH. Not serialised.
  enum class From : uint8_t { fixed, phrase, eta };
  From from = From::fixed;
  DtParts parts;
};
void to_json(Json& j, const Hit& h);

// Sets the due time of a hit read without a zone or an ETA (extractText) as ExtractText
// would have set it in `zoneMin` against `eta`.
void settleHit(Hit& h, const Time& ref, std::optional<int> zoneMin, const std::optional<Time>& eta);

// Every deadline, period, event time, urgency and request of `text`, without overlaps.
std::vector<Hit> ExtractText(std::string_view text, const Time& ref, std::optional<int> zoneMin,
                             const std::optional<Time>& eta);
// The same hits before the zone and the ETA are applied: due times that depend on them are
// left for settleHit.
std::vector<Hit> extractText(std::string_view text, const Time& ref);
// The sentence around [start, end), trimmed.
std::string_view sentenceAt(std::string_view text, size_t start, size_t end);
// The sentence boundaries of one text, found once for many look-ups (a long body without
// punctuation would otherwise be scanned whole for every phrase).
class Sentences {
 public:
  explicit Sentences(std::string_view text);
  // sentenceAt of the text.
  std::string_view at(size_t start, size_t end) const;
  // The untrimmed bounds of that sentence (an empty span when start > end).
  std::pair<size_t, size_t> span(size_t start, size_t end) const;

 private:
  std::string_view text_;
  std::vector<size_t> bounds_;
};
bool isRequest(std::string_view sentence);
bool isImperative(std::string_view sentence);
// "arrival", "berthing", "departure", "nor" or "cargo".
std::string normEvent(std::string_view word);
std::vector<Hit> dedupe(const std::vector<Hit>& hits);

// Patterns the mail summary shares with the extractor and the tasks.
extern const RuleRegex reNoAction, rePleaseNote, reRequest, reWeWill, reExpected, reSubjPfx,
    reFwdSubj;

bool isPriority(std::string_view addr, const std::optional<std::vector<std::string>>& list);

}  // namespace brinmar
