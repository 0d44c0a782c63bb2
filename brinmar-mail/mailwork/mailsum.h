#pragma once
// The rule-based summary of one mail (requests, deadlines, questions, documents, whether a
// reply is expected, the signer) and the text splitter and list merger the assistant shares.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/bridge.h"
#include "platform/json.h"
#include "platform/time.h"

namespace brinmar {

// One request or deadline of a summary.
struct SumItem {
  std::string text;
  std::string phrase;
  std::string kind;  // the extractor's kind; "request" for requests
  std::optional<Time> due;
  bool dateOnly = false;
  std::string event;
};
void to_json(Json& j, const SumItem& s);

struct MailSummary {
  std::string id, subject, from, fromAddr;
  std::string signer;  // left out when empty
  Time received;
  std::vector<SumItem> requests, deadlines;          // never null
  std::vector<std::string> questions, docs, attach;  // never null
  bool reply = false;
  std::string replyNote;  // left out when empty
  std::string text;       // the cleaned body
  std::string original;   // the raw body, trimmed
  int chars = 0, sentences = 0;
  bool noBody = false;  // left out when false
  std::string lang;     // left out when empty
  int chunks = 0;
  int chunkLimit = 9000;
};
void to_json(Json& j, const MailSummary& s);

inline constexpr size_t kSummaryChunk = 9000;

// The summary of `m`; date phrases are resolved against `ref`, read in `zoneMin` when they
// name no zone, and tied to arrival with `eta`.
MailSummary SummarizeMail(const MailItem& m, const Time& ref, int zoneMin,
                          const std::optional<Time>& eta);

struct ExCtx {
  Time ref;
  int zoneMin = 0;
  std::optional<Time> eta;
};
struct App;
// The reference time, zone and ETA a summary of `m` reads with. The caller holds a.mu.
ExCtx exCtxFor(App& a, const MailItem& m);

// The text in parts of at most `limit` code points (at least 200), cut at paragraphs,
// lines, sentences, blanks, and last at fixed runs.
std::vector<std::string> chunkText(std::string_view text, size_t limit);

struct SentCtx {
  std::string text;
  bool listReq = false;  // an item of a list a list-introducing line announced
};
std::vector<SentCtx> splitSentencesCtx(std::string_view body);
// Up to three lines under the last closing phrase, skipping addresses and phone lines.
std::string signerOf(std::string_view body);
// The items of all lists in order, trimmed, without empties and repeats (ignoring case).
std::vector<std::string> mergeStrs(const std::vector<std::vector<std::string>>& lists);

}  // namespace brinmar
