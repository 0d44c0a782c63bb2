/*
 * Works out by fixed patterns what a mail asks for and by when, which questions and documents it
 * names, who signed it and whether a reply is expected. SummarizeMail cleans the body, cuts it at
 * the sign-off, then gives the same text to the date extractor, the sentence splitter and the
 * document table. One set of keys keeps a finding from being listed twice across deadlines and
 * requests. chunkText breaks a long text into ever smaller pieces and packs them again up to a
 * limit.
 */
#include "mailwork/mailsum.h"

#include <algorithm>
#include <set>

#include "core/clock.h"
#include "core/state.h"
#include "mailwork/deadline.h"
#include "mailwork/mailwork.h"
#include "platform/text.h"
#include "reports/portcalls.h"

namespace brinmar {

namespace {

struct DocRow {
  const char* name;
  const char* pattern;
  Regex re;
};

// Built on the first call, so the table is ready whichever static initializer asks first. The rows
// must not move afterwards, because registerRule is given the address of each re.
const std::vector<DocRow>& sumDocs() {
  static const std::vector<DocRow> rows = [] {
    const std::pair<const char*, const char*> src[] = {
        {"Crew list", R"((?i)\bcrew\s*list|судов(ая|ую) рол|список экипажа)"},
        {"Passenger list", R"((?i)\bpassenger\s*list|список пассажиров)"},
        {"Last 10 ports of call", R"((?i)\blast\s*(10|ten)\s*ports?|последни[ех] 10 порт)"},
        {"ISPS / security information", R"((?i)\bisps\b|ship\s*security|охран)"},
        {"Maritime Declaration of Health",
         R"((?i)\b(maritime\s+declaration\s+of\s+health|mdh)\b|санитарн|health\s+declaration)"},
        {"Ballast water report", R"((?i)ballast\s*water|балласт)"},
        {"Waste notification", R"((?i)\bwaste\b|garbage|sludge|отход|мусор)"},
        {"Ship's stores declaration",
         R"((?i)ship'?s?\s*stores|bonded\s*stores|судов(ые|ых) припас)"},
        {"Crew effects declaration", R"((?i)crew'?s?\s*effects|личн(ые|ых) вещ)"},
        {"General declaration (FAL 1)",
         R"((?i)general\s*declaration|fal\s*(form\s*)?1\b|генеральн(ая|ую) деклараци)"},
        {"Ship's particulars / Q88",
         R"((?i)ship'?s?\s*particulars|vessel\s*particulars|q88|элементы судна)"},
        {"Certificates", R"((?i)\b(certificates?|certs?)\b|сертификат|свидетельств)"},
        {"Vaccination certificates", R"((?i)\bvaccinat|прививк|yellow\s*fever)"},
        {"Passports", R"((?i)\bpassports?\b|паспорт)"},
        {"Seaman's books",
         R"((?i)seaman'?s?\s*books?|seafarer'?s?\s*(id|identity)|cdc\b|мореходн)"},
        {"Draft survey", R"((?i)draft\s*survey|драфт-?сюрве)"},
        {"Cargo / stowage plan", R"((?i)stowage\s*plan|cargo\s*plan|грузов(ой|ого) план)"},
        {"Bill of lading", R"((?i)\bb/?l\b|bills?\s+of\s+lading|коносамент)"},
        {"Cargo manifest", R"((?i)cargo\s*manifest|манифест)"},
        {"Notice of readiness", R"((?i)\bnor\b|notice\s+of\s+readiness|нотис)"},
        {"Statement of facts", R"((?i)statement\s+of\s+facts|\bsof\b)"},
        {"Bunker / ROB figures",
         R"((?i)\b(rob|bunker\s*(report|figures)|fuel\s*on\s*board)\b|остатки топлива)"},
        {"Arrival draft", R"((?i)\barrival\s*draft|\bdrafts?\s+(fore|aft|f/a)|осадк)"},
        {"ETA", R"((?i)\beta\b|estimated\s+time\s+of\s+arrival|время прибытия)"},
        {"PSC / deficiencies", R"((?i)\bpsc\b|port\s+state|deficienc|замечани)"},
        {"Noon report", R"((?i)\bnoon\s*report|полуденн)"},
        {"Signed / stamped copies", R"((?i)\bsignatures?\b|signed|stamp|подпис|печат)"},
    };
    std::vector<DocRow> out;
    for (const auto& [name, re] : src) out.push_back({name, re, Regex(re, kRE2)});
    return out;
  }();
  return rows;
}
// Compiled at start with the other patterns.
const bool kDocsReady = [] {
  for (const DocRow& r : sumDocs()) registerRule({r.name, r.pattern, kRE2, &r.re});
  return true;
}();

// The blanks belong to the match, so m.pos() is the punctuation mark and m.end() the start of the
// next sentence. A mark at the very end of the text doesn't match.
const RuleRegex reSentEnd("reSentEnd", R"([.!?;](\s+))", kRE2);
// Takes "1.", "12)", "a)" or a dash when a blank follows; "-5" and "123." are no bullets.
const RuleRegex reBullet("reBullet", R"(^\s*(\d{1,2}[.)]|[a-z][.)]|[-•*–])\s+)", kRE2);
const RuleRegex reListIntro(
    "reListIntro",
    R"((?i)(requir|following|please|kindly|need|request|documents?|provide|send|submit|arrange|прошу|просим|необходим|следующ|требу|документ).*:\s*$)",
    kRE2);
const RuleRegex rePassiveRq(
    "rePassiveRq",
    R"((?i)\b(to be|must be|shall be|should be|needs? to be|has to be|have to be)\s+(sent|submitted|provided|forwarded|completed|returned|signed|stamped|prepared|arranged|confirmed|delivered|uploaded|filled|presented|made available|emailed|e-mailed|advised|reported)\b|(должн[аоы]?\s+быть|необходимо|нужно)\s+(направлен|отправлен|представлен|подписан|заполнен|выслан))",
    kRE2);
// Tested on the text before the mark, hence no final dot in the abbreviations. A single letter or
// a digit also blocks the cut, so "at 5. Then" stays one sentence.
const RuleRegex reAbbrevEnd(
    "reAbbrevEnd",
    R"((?i)(\b(no|nos|approx|abt|ca|mr|mrs|ms|capt|dr|st|vs|etc|e\.g|i\.e|ref|tel|fax|incl|max|min|pls|attn|dept|co|ltd|inc|m\.v|mv|m/v)|\b[a-z]|\d)$)",
    kRE2);
const RuleRegex reCopyOf(
    "reCopyOf",
    R"((?i)\b(?:copy|copies|scan|scans|scanned copy|photo|photos|pdf)\s+of\s+(?:the\s+|your\s+|all\s+)?([^.,;:\n()]{3,60}))",
    kRE2);
// The phrase must fill its line: "Thanks," closes a mail, "Thanks for the list" doesn't.
const RuleRegex reSignOff(
    "reSignOff",
    R"((?im)^\s*(best\s+regards|kind\s+regards|warm\s+regards|regards|rgds|brgds|b\.?\s*rgds|best|thanks\s*(&|and)\s*regards|thank\s+you|thanks|yours\s+(sincerely|faithfully|truly)|sincerely|cheers|с уважением|с наилучшими пожеланиями|спасибо)[,.!]?\s*$)",
    kRE2);

// Drops the CR of a CRLF pair, so that the "\n\n" paragraph cut also works on such text; a lone CR
// stays.
std::string normLines(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i)
    if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) out += s[i];
  return out;
}

// Parts of t cut after each separator of the level; separators stay with their part.
std::vector<std::string_view> cutLevel(std::string_view t, int level) {
  std::vector<std::string_view> out;
  size_t last = 0;
  auto cutAt = [&](size_t end) {
    if (end > last) out.push_back(t.substr(last, end - last));
    last = end;
  };
  // Levels 0, 1, 2 and 3 cut at paragraphs, lines, sentences and blanks. The parts joined give
  // back t, so no text is lost here.
  if (level == 2) {
    for (const Match& m : reSentEnd.findAll(t)) cutAt(m.end());
  } else {
    const std::string_view sep = level == 0 ? "\n\n" : level == 1 ? "\n" : " ";
    for (size_t at; (at = t.find(sep, last)) != std::string_view::npos;) cutAt(at + sep.size());
  }
  cutAt(t.size());
  return out;
}

// Goes one level finer just for the parts still over the limit; from level 4 on it takes fixed
// runs. limit must be above 0, or the runs would make no progress. The pieces are views into t,
// whose owner must outlive them.
void splitPieces(std::string_view t, size_t limit, int level, std::vector<std::string_view>& out) {
  if (runeCount(t) <= limit) {
    out.push_back(t);
    return;
  }
  if (level >= 4) {
    while (!t.empty()) {
      const std::string_view run = firstRunes(t, limit);
      // A last run of blanks is dropped: at limit 200, a word of 200 letters plus its blank gives
      // one run of 200 and no piece for the blank.
      if (run.size() == t.size() && trimSpace(run).empty()) break;
      out.push_back(run);
      t.remove_prefix(run.size());
    }
    return;
  }
  const auto parts = cutLevel(t, level);
  if (parts.size() < 2) return splitPieces(t, limit, level + 1, out);
  for (std::string_view p : parts) splitPieces(p, limit, level + 1, out);
}

std::string lowered(std::string_view s) { return toLower(s); }

}  // namespace

void to_json(Json& j, const SumItem& s) {
  j = Json::object();
  j["text"] = s.text;
  if (!s.phrase.empty()) j["phrase"] = s.phrase;
  if (!s.kind.empty()) j["kind"] = s.kind;
  if (s.due) j["due"] = *s.due;
  if (s.dateOnly) j["dateOnly"] = true;
  if (!s.event.empty()) j["event"] = s.event;
}

void to_json(Json& j, const MailSummary& s) {
  j = Json::object();
  j["id"] = s.id;
  j["subject"] = s.subject;
  j["from"] = s.from;
  j["fromAddr"] = s.fromAddr;
  if (!s.signer.empty()) j["signer"] = s.signer;
  j["received"] = s.received;
  j["requests"] = Json::array();
  for (const SumItem& i : s.requests) j["requests"].push_back(i);
  j["deadlines"] = Json::array();
  for (const SumItem& i : s.deadlines) j["deadlines"].push_back(i);
  j["questions"] = Json(s.questions.empty() ? Json::array() : Json(s.questions));
  j["docs"] = Json(s.docs.empty() ? Json::array() : Json(s.docs));
  j["attach"] = Json(s.attach.empty() ? Json::array() : Json(s.attach));
  j["reply"] = s.reply;
  if (!s.replyNote.empty()) j["replyNote"] = s.replyNote;
  j["text"] = s.text;
  j["original"] = s.original;
  j["chars"] = s.chars;
  j["sentences"] = s.sentences;
  if (s.noBody) j["noBody"] = true;
  if (!s.lang.empty()) j["lang"] = s.lang;
  j["chunks"] = s.chunks;
  j["chunkLimit"] = s.chunkLimit;
}

// Packs the pieces greedily: a chunk grows until the next piece would pass the limit. No piece
// exceeds the limit, so no chunk does. 450 letters without a blank, at limit 200, give chunks of
// 200, 200 and 50.
std::vector<std::string> chunkText(std::string_view text, size_t limit) {
  // Owns the text that t and the pieces point into, so it must live until the chunks are copied
  // out.
  const std::string norm = normLines(text);
  const std::string_view t = trimSpace(norm);
  limit = std::max<size_t>(limit, 200);
  if (runeCount(t) <= limit) return {std::string(t)};
  std::vector<std::string_view> pieces;
  splitPieces(t, limit, 0, pieces);
  std::vector<std::string> out;
  std::string cur;
  size_t curN = 0;
  auto close = [&] {
    const std::string_view c = trimSpace(cur);
    if (!c.empty()) out.emplace_back(c);
    cur.clear();
    curN = 0;
  };
  for (std::string_view p : pieces) {
    const size_t n = runeCount(p);
    if (curN > 0 && curN + n > limit) close();
    cur.append(p);
    curN += n;
  }
  close();
  return out;
}

// Works line by line, so a sentence doesn't run over a line end. A bulleted line is kept whole and
// takes the current list state; a plain line is cut into sentences and sets the state anew. Blank
// lines leave the state alone, so a list may follow its introduction after a gap.
std::vector<SentCtx> splitSentencesCtx(std::string_view body) {
  std::vector<SentCtx> out;
  bool listState = false;
  size_t last = 0;
  for (;;) {
    const size_t nl = body.find('\n', last);
    const std::string_view line =
        trimSpace(body.substr(last, nl == std::string_view::npos ? nl : nl - last));
    last = nl == std::string_view::npos ? body.size() : nl + 1;
    if (!line.empty()) {
      if (reBullet.search(line)) {
        out.push_back({std::string(line), listState});
      } else {
        size_t start = 0;
        for (const Match& m : reSentEnd.findAll(line)) {
          // start stays put, so the text before an abbreviation joins what follows: "Approx. 5
          // tons." is one sentence.
          if (reAbbrevEnd.search(line.substr(start, m.pos() - start))) continue;
          const std::string_view s = trimSpace(line.substr(start, m.pos() + 1 - start));
          if (!s.empty()) out.push_back({std::string(s), false});
          start = m.end();
        }
        if (const std::string_view s = trimSpace(line.substr(start)); !s.empty())
          out.push_back({std::string(s), false});
        listState = reListIntro.search(line);
      }
    }
    if (nl == std::string_view::npos) break;
  }
  return out;
}

// The last sign-off counts, as a "Thank you" line may also stand in the middle of a mail. Skipped
// lines don't use up the three, so a name, an address, a phone number and two more lines give the
// name and those two.
std::string signerOf(std::string_view body) {
  const std::vector<Match> all = reSignOff.findAll(body);
  if (all.empty()) return {};
  std::vector<std::string> lines;
  std::string_view rest = body.substr(all.back().end());
  while (lines.size() < 3 && !rest.empty()) {
    const size_t nl = rest.find('\n');
    const std::string_view line = trimSpace(rest.substr(0, nl));
    rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
    const std::string low = lowered(line);
    if (line.empty() || line.find('@') != std::string_view::npos || line.starts_with("+") ||
        low.starts_with("tel") || low.starts_with("mob") || low.starts_with("www"))
      continue;
    lines.emplace_back(line);
  }
  return joined(lines, ", ");
}

// The first spelling is kept: " A ", "b" and then "a", "B", "c" give A, b, c.
std::vector<std::string> mergeStrs(const std::vector<std::vector<std::string>>& lists) {
  std::vector<std::string> out;
  std::set<std::string> seen;
  for (const auto& list : lists)
    for (const std::string& item : list) {
      const std::string_view t = trimSpace(item);
      if (t.empty() || !seen.insert(lowered(t)).second) continue;
      out.emplace_back(t);
    }
  return out;
}

// Starts from the zone of the profile and moves to that of the current port when the mail relates
// to the call and the two names differ. currentPort may give null, hence the check before call is
// read.
ExCtx exCtxFor(App& a, const MailItem& m) {
  ExCtx c{.ref = m.received, .zoneMin = tzLoc(a.profile.tz).offsetMin, .eta = currentETA(a)};
  const PortCall* call = currentPort(a);
  if (call && portRelated(a, m, call) && call->tz != a.profile.tz)
    c.zoneMin = tzLoc(call->tz).offsetMin;
  return c;
}

// The order of steps matters: the signer is read before the sign-off is cut away, and deadlines
// are collected before requests, so K drops a request whose phrase and text equal those of a
// deadline.
MailSummary SummarizeMail(const MailItem& m, const Time& ref, int zoneMin,
                          const std::optional<Time>& eta) {
  (void)kDocsReady;
  const bool fwd = reFwdSubj.search(m.subject);
  const std::string B = cleanBody(m.body, fwd);
  const std::string S = reSubjPfx.replaceAll(m.subject, "");
  MailSummary s{.id = m.id,
                .subject = m.subject,
                .from = m.senderName,
                .fromAddr = m.senderAddr,
                .received = m.received,
                .attach = m.attach,
                .text = B,
                .original = std::string(trimSpace(m.body)),
                .noBody = m.noBody};
  // chunkText gives one chunk for empty text, so without this check an empty mail would report
  // chunks as 1.
  if (!B.empty()) {
    s.chars = int(runeCount(B));
    // MailSummary::chunkLimit reports the same 9000 from its own default, so change the two
    // together.
    s.chunks = int(chunkText(B, kSummaryChunk).size());
  }
  s.signer = signerOf(B);
  std::string_view W = B;
  // A sign-off phrase in the first third is treated as text: in 900 bytes, one at 300 cuts nothing
  // and one at 301 does. Otherwise a "Thank you" near the top would drop the rest.
  if (const auto offs = reSignOff.findAll(B); !offs.empty() && offs.back().pos() > B.size() / 3)
    W = W.substr(0, offs.back().pos());
  const std::string lowW = lowerKeep(W);
  // Positions found in lowW cut W, so this relies on lowerKeep keeping byte offsets.
  if (auto m2 = reNoAction.find(lowW))
    s.replyNote = std::string(trimSpace(W.substr(m2->pos(), m2->end() - m2->pos())));

  std::set<std::string> K;
  auto keyOf = [](const SumItem& i) { return lowered(i.phrase) + "|" + lowered(i.text); };
  auto itemOf = [](const Hit& h, std::string text) {
    return SumItem{.text = std::move(text),
                   .phrase = h.phrase,
                   .kind = h.kind,
                   .due = h.due,
                   .dateOnly = h.dateOnly,
                   .event = h.event};
  };
  // Request hits are skipped here and below because the sentence loop finds requests by its own
  // rules.
  for (const Hit& h : ExtractText(S, ref, zoneMin, eta)) {
    if (h.kind == "request") continue;
    SumItem i = itemOf(h, S);
    if (K.insert(keyOf(i)).second) s.deadlines.push_back(std::move(i));
  }
  const Sentences ws(W);
  for (const Hit& h : ExtractText(W, ref, zoneMin, eta)) {
    if (h.kind == "request") continue;
    SumItem i = itemOf(h, std::string(ws.at(h.start, h.end)));
    if (K.insert(keyOf(i)).second) s.deadlines.push_back(std::move(i));
  }

  const std::vector<SentCtx> sents = splitSentencesCtx(W);
  s.sentences = int(sents.size());
  std::set<std::string> once;
  for (const SentCtx& sc : sents) {
    const std::string& t = sc.text;
    const std::string g = lowerKeep(t);
    std::string h(trimSpace(reBullet.replaceAll(t, "")));
    // The order decides. "Please note" rules a sentence out first; request patterns come before
    // the question mark, so "Could you please confirm the berth?" is a request. A bulleted item of
    // an announced list counts as one even if it is a bare noun such as "1. Crew list".
    enum { kNone, kRequest, kQuestion } cls = kNone;
    if (rePleaseNote.search(g))
      cls = kNone;
    else if (reRequest.search(g) || rePassiveRq.search(t))
      cls = kRequest;
    else if (isImperative(t) && !reWeWill.search(g))
      cls = kRequest;
    else if (sc.listReq && (isImperative(h) || reBullet.search(t)))
      cls = kRequest;
    else if (t.ends_with("?"))
      cls = kQuestion;
    else if (isRequest(t) && !reWeWill.search(g) && !reExpected.search(g))
      cls = kRequest;
    if (cls == kNone || !once.insert(lowered(t)).second) continue;
    if (cls == kQuestion) {
      s.questions.push_back(t);
      continue;
    }
    SumItem i{.text = sc.listReq ? "Please: " + reBullet.replaceAll(t, "") : t, .kind = "request"};
    // The first hit that isn't a request supplies the date fields; without one, due stays unset.
    for (const Hit& x : ExtractText(t, ref, zoneMin, eta))
      if (x.kind != "request") {
        i.phrase = x.phrase;
        i.due = x.due;
        i.dateOnly = x.dateOnly;
        i.event = x.event;
        break;
      }
    if (K.insert(keyOf(i)).second) s.requests.push_back(std::move(i));
  }

  // The subject comes first, so its documents lead the list. The newline keeps a "copy of" name
  // from running on into the body.
  const std::string scan = S + "\n" + std::string(W) + "\n";
  struct Mention {
    size_t pos;
    std::string name;
  };
  std::vector<Mention> ms;
  for (const DocRow& r : sumDocs())
    if (auto f = r.re.find(scan)) ms.push_back({f->pos(), r.name});
  for (const Match& c : reCopyOf.findAll(scan)) {
    const std::string_view x = trimSpace(c[1]);
    // A known document is already listed by its row: "copy of the crew list" gives Crew list,
    // while "scans of the engine log" gives Copy of engine log.
    if (std::none_of(sumDocs().begin(), sumDocs().end(),
                     [x](const DocRow& r) { return r.re.search(x); }))
      ms.push_back({c.pos(), "Copy of " + std::string(x)});
  }
  // Gives the order in which the mail names the documents; being stable, it keeps table order for
  // equal positions.
  std::stable_sort(ms.begin(), ms.end(),
                   [](const Mention& a, const Mention& b) { return a.pos < b.pos; });
  std::set<std::string> listed;
  for (const Mention& mn : ms) {
    const std::string_view n = trimSpace(mn.name);
    if (n.empty() || !listed.insert(lowered(n)).second) continue;
    s.docs.emplace_back(n);
  }

  // A no-reply note wins over requests and questions. With none of the three, the request pattern
  // still runs over the lowered text as a whole, which can match where the sentence rules listed
  // nothing.
  if (!s.replyNote.empty())
    s.reply = false;
  else if (!s.requests.empty() || !s.questions.empty())
    s.reply = true;
  else
    s.reply = reRequest.search(lowW);
  return s;
}

}  // namespace brinmar
