// Question jobs of the local engine: the best passages as numbered excerpts, the streamed answer
// of the chat server, and the numbers of the answer that the excerpts do not hold.

#include <fmt/format.h>

#include <thread>

#include "lai/lai.h"
#include "platform/log.h"
#include "platform/net_post.h"
#include "platform/regex.h"
#include "platform/secure.h"
#include "platform/text.h"

namespace brinmar {
namespace {

using namespace std::chrono_literals;

// The bound is on one unfinished line of the streamed reply, not on the whole answer, because the
// buffer is emptied at each line feed.
constexpr size_t kMaxLine = 1u << 20;

// A separator counts only between digits, so "10:30" and "2021-03-05" are one match each, while
// the full stop ending "is 12.5." stays outside.
const Regex& numRe() {
  static const Regex re(R"(\d+(?:[.,:/\-]\d+)*)");
  return re;
}

std::string baseName(std::string_view rel) {
  const size_t slash = rel.rfind('/');
  return std::string(slash == std::string_view::npos ? rel : rel.substr(slash + 1));
}

// The parts of a number between its separators.
std::vector<std::string_view> numParts(std::string_view n) {
  std::vector<std::string_view> out;
  size_t from = 0;
  // The index runs one past the last character so that the final part is pushed too: "10:30" gives
  // "10" and "30". The parts are views into `n` and must not outlive its text.
  for (size_t i = 0; i <= n.size(); i++) {
    if (i < n.size() && std::string_view(".,:/-").find(n[i]) == std::string_view::npos) continue;
    out.push_back(n.substr(from, i - from));
    from = i + 1;
  }
  return out;
}

// "05" becomes "5" and "00" becomes an empty string. laiVerify passes both sides through here, so
// zero parts still match each other.
std::string noZeros(std::string_view s) {
  while (!s.empty() && s.front() == '0') s.remove_prefix(1);
  return std::string(s);
}

// Makes decimal commas and points compare equal: "12,5" and "12.5" both become "12.5".
std::string dotted(std::string_view s) {
  std::string out(s);
  std::replace(out.begin(), out.end(), ',', '.');
  return out;
}

// Returns exactly one code point, keeping the original where lower-casing yields several, so that
// laiTrim's lower-cased copy keeps the positions of the text.
char32_t lowerRune(char32_t c) {
  std::string one;
  appendRune(one, c);
  const std::u32string low = toRunes(toLower(one));
  return low.size() == 1 ? low[0] : c;
}

size_t occurrences(std::u32string_view text, std::u32string_view term) {
  size_t n = 0;
  // An empty term would be found at the same position forever, since the search advances by the
  // term's length.
  if (term.empty()) return 0;
  for (size_t at = text.find(term); at != std::u32string_view::npos;
       at = text.find(term, at + term.size()))
    n++;
  return n;
}

}  // namespace

// Scores each stretch between line feeds, full stops and semicolons by its term hits, then cuts a
// window that begins a little before the best one. With no hit, the window starts at the
// beginning.
std::string laiTrim(std::string_view text, const std::vector<std::string>& terms, size_t max) {
  const std::u32string r = toRunes(text);
  if (r.size() <= max) return std::string(text);
  std::u32string low(r.size(), 0);
  for (size_t i = 0; i < r.size(); i++) low[i] = lowerRune(r[i]);
  std::vector<std::u32string> ts;
  for (const std::string& t : terms) ts.push_back(toRunes(t));
  std::optional<size_t> best;
  size_t bestScore = 0;
  for (size_t from = 0; from <= low.size();) {
    size_t end = from;
    while (end < low.size() && low[end] != U'\n' && low[end] != U'.' && low[end] != U';') end++;
    const std::u32string_view seg = std::u32string_view(low).substr(from, end - from);
    size_t score = 0;
    for (const std::u32string& t : ts) score += occurrences(seg, t);
    // Strictly greater, so the earliest of equally good stretches wins and a score of zero never
    // sets `best`.
    if (score > bestScore) {
      bestScore = score;
      best = from;
    }
    if (end >= low.size()) break;
    from = end + 1;
  }
  size_t start = 0;
  if (best && *best > 0) {
    // Up to a quarter of the window is kept as lead-in. With max 480 and the best stretch at 1000,
    // the start is 880, then moves forward to just after the first full stop or line feed before
    // 1000, if there is one.
    const size_t back = max / 4;
    size_t from = *best > back ? *best - back : 0;
    start = from;
    for (size_t p = std::max<size_t>(from, 1); p < *best; p++)
      if (r[p - 1] == U'.' || r[p - 1] == U'\n') {
        start = p;
        break;
      }
    // Pulls the start back so that the window is full near the end of the text: 1200 code points
    // and max 480 allow 720 at the latest. The early return above keeps the subtraction from
    // wrapping.
    start = std::min(start, r.size() - max);
  }
  const size_t end = std::min(start + max, r.size());
  std::string out =
      std::string(trimSpace(fromRunes(std::u32string_view(r).substr(start, end - start))));
  if (start > 0) out = "…" + out;
  if (end < r.size()) out += "…";
  return out;
}

std::string laiClean(std::string_view answer) {
  // The match is non-greedy, so text between two reasoning blocks survives; a block without its
  // closing tag is left in place.
  static const Regex think(R"((?s)<think>.*?</think>)");
  return std::string(trimSpace(think.replaceAll(answer, "")));
}

std::vector<std::string> laiVerify(std::string_view answer, const std::vector<laiSrc>& sources) {
  static const Regex cite(R"(\[(\d+)(?:\s*,\s*\d+)*\])");
  // Citations such as [2] or [1, 3] are not figures from the documents. A blank replaces them so
  // that digits on either side do not join into a new number.
  const std::string a = cite.replaceAll(answer, " ");
  std::string all;
  // The path is included because a figure may stand only in a file name; the blanks keep
  // neighbouring texts from forming one number.
  for (const laiSrc& s : sources) all += s.text + " " + s.rel + " ";
  all = toLower(all);
  std::set<std::string, std::less<>> have;
  for (const Match& m : numRe().findAll(all)) {
    have.insert(dotted(m[0]));
    for (std::string_view p : numParts(m[0])) have.insert(noZeros(p));
  }
  std::vector<std::string> out;
  std::set<std::string, std::less<>> looked;
  for (const Match& m : numRe().findAll(a)) {
    const std::string_view n = m[0];
    // Numbers with a single digit are not checked: "5" is skipped, "1.5" is looked up.
    if (std::count_if(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; }) < 2)
      continue;
    if (!looked.insert(std::string(n)).second) continue;
    bool ok = have.contains(dotted(n));
    if (!ok) {
      const std::vector<std::string_view> parts = numParts(n);
      // Accepts a number written in another order or with other separators: "05.03.2021" passes
      // when the source has "2021-03-05", as 5, 3 and 2021 are all held. The parts may come from
      // different places. A number without separators gets no such second chance.
      ok = parts.size() >= 2 && std::all_of(parts.begin(), parts.end(), [&](std::string_view p) {
             return have.contains(noZeros(p));
           });
    }
    if (!ok) out.emplace_back(n);
  }
  return out;
}

std::string laiChatBody(std::string_view question, std::string_view excerpts,
                        std::string_view lang) {
  std::string sys =
      "You are the assistant of a ship's officer, built into Brinmar. You answer from the ship's "
      "own documents: numbered excerpts are given below. Rules:\n"
      "1. Use only the excerpts. If they do not contain the answer, say plainly that the ship's "
      "documents found do not say it, and stop.\n"
      "2. After each statement put the number of the excerpt it comes from, like [2].\n"
      "3. Copy numbers, dates, limits, names and form numbers exactly as written in the "
      "excerpt.\n"
      "4. Be short and practical: the answer first, then the steps or details if needed. No "
      "introductions.\n"
      "5. Answer in the language of the question (if unclear, in ";
  // Any code other than "ru" falls back to English.
  sys += lang == "ru" ? "Russian" : "English";
  sys += "), even when the excerpts are in another language.\n";
  sys +=
      "Ship terms: Master = капитан; Chief Officer / C/O = старший помощник; Second Officer = "
      "второй помощник; Third Officer = третий помощник; Chief Engineer / C/E = старший механик; "
      "Second Engineer = второй механик; Bosun = боцман; Company / DPA = компания / лицо на "
      "берегу; PMS = система планового обслуживания; SMS = система управления безопасностью; "
      "ISM, ISPS, MARPOL, SOLAS, STCW keep their names.";
  const std::string user = "Excerpts from the ship's documents:\n\n" + std::string(excerpts) +
                           "Question: " + std::string(question);
  // `stream` must stay true, as lai::answer reads the reply only as "data: " lines. The system
  // text leads, so successive questions share a beginning that the prompt cache can reuse.
  return jsonText(Json{{"model", "a"},
                       {"stream", true},
                       {"temperature", 0.2},
                       {"max_tokens", 450},
                       {"cache_prompt", true},
                       {"messages", Json::array({Json{{"role", "system"}, {"content", sys}},
                                                 Json{{"role", "user"}, {"content", user}}})}});
}

// `page`, `check` and `err` are left out when they have nothing to say, so a reader must treat
// them as optional.
Json jobJson(const laiJob& j) {
  Json src = Json::array();
  for (const laiSrc& s : j.sources) {
    Json o{{"n", s.n}, {"folder", s.folder}, {"rel", s.rel}};
    if (s.page > 0) o["page"] = s.page;
    o["text"] = s.text;
    src.push_back(std::move(o));
  }
  Json out{{"id", j.id}, {"q", j.q}, {"phase", j.phase}, {"answer", j.answer}, {"sources", src}};
  if (!j.check.empty()) out["check"] = j.check;
  if (!j.err.empty()) out["err"] = j.err;
  out["done"] = j.done;
  return out;
}

lai::lai() : now([] { return std::chrono::steady_clock::now(); }) {}

lai& laiG = *new lai();

// Age is measured with the replaceable clock. The 10 minutes are shorter than the 12-minute
// deadline set in ask, so a job can still be running when this turns false.
bool lai::askBusy() {
  auto it = jobs.find(jobLast);
  return it != jobs.end() && !it->second->done && now() - it->second->started < 600s;
}

void lai::cancelAsk() {
  std::lock_guard lock(mu);
  auto it = jobs.find(jobLast);
  if (it != jobs.end() && !it->second->done) it->second->stop.request_stop();
}

// The change runs with `mu` held, so it must be short and must not call set or cancelAsk, which
// lock it again.
void lai::set(laiJob& job, const std::function<void(laiJob&)>& change) {
  std::lock_guard lock(mu);
  change(job);
}

Result<std::shared_ptr<laiJob>> lai::ask(std::string_view question, std::string_view lang) {
  std::string_view q = trimSpace(question);
  if (q.empty()) return fail("lai_q");
  q = firstRunes(q, 1000);
  if (!laiInstalled()) return fail("lai_none");
  auto job = std::make_shared<laiJob>();
  job->id = hexEncode(randomBytes(6));
  job->q = std::string(q);
  job->phase = "search";
  // The deadline uses the real steady clock, while `started` uses `now`; replacing `now` changes a
  // job's age but not its deadline.
  job->deadline = std::chrono::steady_clock::now() + 12min;
  {
    std::lock_guard lock(mu);
    job->started = now();
    // A new question replaces the one in progress: the older job is only asked to stop and marks
    // itself finished later.
    if (auto it = jobs.find(jobLast); it != jobs.end() && !it->second->done)
      it->second->stop.request_stop();
    // Old jobs are dropped here, on the next question, once finished and started over 30 minutes
    // ago; unfinished ones stay.
    for (auto it = jobs.begin(); it != jobs.end();)
      it = it->second->done && job->started - it->second->started > 30min ? jobs.erase(it)
                                                                          : std::next(it);
    jobs[job->id] = job;
    jobLast = job->id;
  }
  // The task owns a share of the job and a copy of the language, so neither erasing the job from
  // the map nor the caller's return leaves it with dangling data.
  std::thread([this, job, l = std::string(lang)] { answer(job, l); }).detach();
  return job;
}

// Runs on the job's own thread and moves the phase through "search", "start", "think" and "done",
// or to "error". Each change goes through set, so a status reader sees consistent states.
void lai::answer(std::shared_ptr<laiJob> job, std::string lang) {
  const laiCtx ctx{job->stop.get_token(), job->deadline};
  auto failJob = [&](const BErr& e) {
    set(*job, [&](laiJob& j) {
      j.phase = "error";
      j.done = true;
      // A requested stop outranks the error at hand, since cancelling usually surfaces as some
      // other failure.
      j.err = ctx.stop.stop_requested() ? "lai_cancel" : e.text();
    });
  };
  const std::vector<std::string> terms = laiTerms(job->q);
  std::vector<laiSrc> srcs;
  std::string excerpts;
  // The callback runs under idxMu, so it copies what it needs and leaves the job alone: `mu` must
  // not be taken here. The slow server work follows after the lock is released.
  searchWith(ctx, job->q, 4, [&](const laiIndex& ix, const std::vector<laiHit>& hits) {
    for (const laiHit& h : hits) {
      const laiChunk& c = ix.chunks[size_t(h.id)];
      if (c.doc < 0 || size_t(c.doc) >= ix.docs.size()) continue;
      const laiDoc& d = ix.docs[size_t(c.doc)];
      // Numbered from the sources kept, not from the hits, so a skipped hit leaves no gap and the
      // citations match the list shown.
      const int n = int(srcs.size()) + 1;
      // The source keeps the whole passage while the prompt gets a trimmed one, so laiVerify later
      // checks against the full text.
      srcs.push_back({n, d.folder, d.rel, c.page, c.text});
      excerpts += fmt::format("[{}] {}", n, baseName(d.rel));
      if (c.page > 0) excerpts += fmt::format(", p. {}", c.page);
      excerpts += ":\n" + laiTrim(c.text, terms, 480) + "\n\n";
    }
  });
  set(*job, [&](laiJob& j) {
    j.sources = srcs;
    j.phase = "start";
  });
  if (srcs.empty()) {
    set(*job, [](laiJob& j) {
      // Finding nothing ends as "done" with a notice, not as "error", and no chat server is
      // started for it.
      j.phase = "done";
      j.done = true;
      j.err = "lai_nodocs";
    });
    return;
  }
  if (ctx.done()) return failJob(ctx.why());
  auto p = proc(ctx, "a");
  if (!p) return failJob(p.error());
  set(*job, [](laiJob& j) { j.phase = "think"; });

  NetReq req{.url = fmt::format("http://127.0.0.1:{}/v1/chat/completions", p->port)};
  req.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + key}};
  req.body = laiChatBody(job->q, excerpts, lang);
  std::string line, errBody;
  long status = 0;
  bool ended = false, tooLong = false;
  auto take = [&](std::string_view l) {
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    if (!l.starts_with("data: ")) return;
    l.remove_prefix(6);
    if (l == "[DONE]") {
      ended = true;
      return;
    }
    // Parsing without exceptions: a malformed line gives a value that is not an object and is
    // skipped.
    const Json j = Json::parse(l, nullptr, false);
    if (!j.is_object()) return;
    auto ch = j.find("choices");
    if (ch == j.end() || !ch->is_array() || ch->empty()) return;
    const Json& first = (*ch)[0];
    if (!first.is_object() || !first.contains("delta") || !first["delta"].is_object()) return;
    const Json& delta = first["delta"];
    auto c = delta.find("content");
    if (c == delta.end() || !c->is_string()) return;
    const std::string piece = c->get<std::string>();
    set(*job, [&](laiJob& jb) { jb.answer += piece; });
    // Renews the last-use time with each piece, so a long answer does not look idle to the reaper.
    touch("a");
  };
  req.onStream = [&](long st, const auto&, std::string_view piece) {
    status = st;
    if (st != 200) {
      // For any status but 200 the body is error text; its first 400 bytes are kept for the
      // message.
      if (errBody.size() < 400) errBody += piece.substr(0, 400 - errBody.size());
      return true;
    }
    if (ctx.done()) return false;
    for (char c : piece) {
      // Returning false ends the transfer after "[DONE]", so a failed result from httpSend can be
      // normal; below, it counts only when no status arrived.
      if (ended) return false;
      if (c == '\n') {
        take(line);
        line.clear();
        continue;
      }
      line += c;
      if (line.size() > kMaxLine) {
        tooLong = true;
        return false;
      }
    }
    return !ended;
  };
  req.onProgress = [&ctx] { return !ctx.done(); };
  auto r = httpSend(req);
  // The last line may come without a line feed and would otherwise be lost.
  if (!ended && !tooLong && !line.empty()) take(line);
  if (ctx.done()) {
    if (ended) {
      // The answer is complete; the job's end came after it.
    } else {
      return failJob(status == 200 ? ctx.why()
                                   : BErr{.code = "lai_run", .detail = ctx.why().text()});
    }
  }
  if (!r && status == 0)
    return failJob(BErr{.code = "lai_run",
                        .detail = r.error().detail.empty() ? r.error().code : r.error().detail});
  if (status != 200)
    return failJob(
        BErr{.code = "lai_run", .detail = fmt::format("{} {}", laiStatusLine(status), errBody)});
  set(*job, [&](laiJob& j) {
    // Cleaning comes first so that numbers inside reasoning blocks are not checked; until then,
    // readers see the raw stream.
    j.answer = laiClean(j.answer);
    j.check = laiVerify(j.answer, j.sources);
    j.phase = "done";
    j.done = true;
  });
}

void resetLaiForTest() {
  laiG.stopAll();
  {
    std::lock_guard lock(laiG.mu);
    // Running tasks hold their own share of the job, so clearing the map alone would not end them.
    for (auto& [id, j] : laiG.jobs) j->stop.request_stop();
    laiG.inst = {};
    laiG.base = 0;
    laiG.cancel.reset();
    laiG.ixRun = false;
    laiG.ixAt.reset();
    laiG.ixErr.clear();
    laiG.jobs.clear();
    laiG.jobLast.clear();
    laiG.now = [] { return std::chrono::steady_clock::now(); };
    laiG.startLimit = 240s;
    laiG.retryPause = 5s;
  }
  {
    // The three locks are taken one after another, never nested, as the locking rules of the class
    // demand.
    std::lock_guard lock(laiG.startM);
    laiG.started = false;
  }
  {
    std::lock_guard lock(laiG.idxMu);
    laiG.idx.reset();
  }
  resetLaiPartsForTest();
}

}  // namespace brinmar
