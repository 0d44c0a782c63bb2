#pragma once
// The local "ask the ship" engine: its files and install job, the two inference server
// processes, the text and passages of the ship's files, the document index, the hybrid search
// and the question jobs. One service object, `laiG`.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/json.h"
#include "platform/result.h"
#include "platform/time.h"

namespace brinmar {

// The extensions the index reads, lower case with the dot. Written only at start.
extern std::set<std::string, std::less<>> laiExts;
// Whether a file's extension (any case, with the dot) is one the index reads.
bool laiReads(std::string_view ext);

// The registered ship folders as (id, path), in the store's order; loads the store on the
// first call and holds its lock only while copying. Replaceable as a whole (tests).
extern std::function<std::vector<std::pair<std::string, std::string>>()> laiFolders;

// ---- files and install ----

// One file of the engine. `sha` (64 lower-case hex) and `urls` are never serialised.
struct laiPart {
  std::string id, file;
  int64_t size = 0;
  std::string sha;
  std::vector<std::string> urls;
};

// The install progress as the status shows it.
struct laiInst {
  bool busy = false;
  std::string part;
  int64_t done = 0, total = 0;
  std::string err, from;
};
void to_json(Json& j, const laiInst& s);

// The four parts: core, core-c, a, b. The built-in list, or the stand-in folder's
// "lai_parts.json" when every address of it is a loopback http address (tests).
std::vector<laiPart> laiParts();
// Tests: reads the parts list again on the next call.
void resetLaiPartsForTest();
// The engine folder: "engine" in the data folder.
std::string laiDir();
// Bytes free for the user on a folder's disk, 0 when unknown: diskFree. Replaceable (tests).
extern std::function<uint64_t(const std::string&)> laiDiskFree;
// Whether the processor has AVX2 and FMA (the "core" runtime). Replaceable (tests).
extern std::function<bool()> laiFast;
// The runtime this processor uses, then "a", then "b".
std::vector<laiPart> laiNeeded();
// Present: beside the program (laiBundled) or in the engine folder with exactly its size.
bool laiHave(const laiPart& p);
// Whether every needed part still missing has a download address and a digest to check it by;
// without, only an install from a folder can succeed.
bool laiCanDownload();
bool laiInstalled();
// A runtime placed beside the program of a packaged application; "" otherwise.
std::string laiBundled(const laiPart& p);
// BRINMAR_ENGINE_CORE, else the needed runtime beside the program, else in the engine folder.
std::string laiCorePath();
// The needed parts found in root or one subfolder deep, by size and digest: id → path.
std::map<std::string, std::string> laiFindParts(const std::string& root);
// The SHA-256 of a file, streamed: 64 lower-case hex characters; "lai_disk" when unreadable.
[[nodiscard]] Result<std::string> fileSHA(const std::string& path);

// ---- processes ----

// The server thread count for n logical processors.
int laiThreads(int n);
// The status line of an HTTP answer: its code and reason phrase ("404 Not Found").
std::string laiStatusLine(long status);
// A free TCP port on 127.0.0.1.
[[nodiscard]] Result<int> laiFreePort();
// The server's arguments for kind "b" (embeddings) or any other (chat), then the common ones
// and the run's API key.
std::vector<std::string> laiArgs(std::string_view kind, int port, std::string_view key);

// One running server. `last` and the record as a whole are guarded by lai::mu; `dead` is set
// by the process's waiter when it exits.
struct laiProc {
  int pid = 0;
  int port = 0;
  std::chrono::steady_clock::time_point last;
  std::shared_ptr<std::atomic<bool>> dead = std::make_shared<std::atomic<bool>>(false);
};

// ---- text and passages ----

// The plain text of one file by the extension of its name; "lai_type" for any other.
[[nodiscard]] Result<std::string> laiText(std::string_view name, std::string_view data);
// At most 3000 rows as lines: cells trimmed, empty ones dropped, joined by " | ".
std::string rowsText(const std::vector<std::vector<std::string>>& rows);
// The passages of a text and the page of each (0 without form feeds).
struct laiPassages {
  std::vector<std::string> texts;
  std::vector<int16_t> pages;
};
laiPassages laiChunks(std::string_view text, size_t size);
// The last sentence of a text (after its last ".", "!", "?" or line feed), trimmed.
std::string lastSentence(std::string_view text);

// ---- index ----

struct laiDoc {
  std::string folder, rel;
  int64_t size = 0;
  int64_t mtime = 0;  // Unix seconds
  std::string err;
  int32_t chunks = 0;
};
struct laiChunk {
  int32_t doc = 0;
  int16_t page = 0;
  std::string text;
  std::vector<int8_t> q;  // empty until embedded
  // The word search's text: the lower-cased text, a blank and the lower-cased label; made when
  // the passage enters the index (`laiSearchText`), never stored in the cache file.
  std::string low = {};
};
struct laiIndex {
  int32_t ver = 1;
  std::vector<laiDoc> docs;
  std::vector<laiChunk> chunks;
  // Removes the documents at the positions of `drop` and their passages, keeping the order.
  void compact(const std::set<size_t>& drop);
};
// The cache file's bytes, and back; nullopt for damaged bytes or another version.
std::string encodeIndex(const laiIndex& ix);
std::optional<laiIndex> decodeIndex(std::string_view data);
// The word search's text of a passage of `ix`.
std::string laiSearchText(const laiIndex& ix, const laiChunk& c);
// Each component × 508, rounded half away from zero, clamped to ±127.
std::vector<int8_t> quant(const std::vector<float>& v);
// The file name of the passage's document without its extension; "" for a bad position.
std::string laiDocLabel(const laiIndex& ix, const laiChunk& c);

inline constexpr int64_t kLaiMaxFile = 62'914'560;
inline constexpr size_t kLaiMaxChunks = 600;

// ---- search and answers ----

struct laiHit {
  int id = 0;  // position in the index's chunks
  double score = 0;
};
// The question's search terms: words of two or more letters or digits, lower-cased, stop
// words and repeats dropped, shortened as crude stems.
std::vector<std::string> laiTerms(std::string_view question);
// The BM25 score of every passage for the terms (k1 1.2, b 0.75, mean length 700 bytes),
// counting substrings of the lower-cased passage and its document's label.
std::vector<double> laiWordScores(const laiIndex& ix, const std::vector<std::string>& terms);
// BM25 and meaning scores fused over `ix`: at most k hits, two per document. `qv` is the
// question's vector, empty for words alone. The caller holds idxMu.
std::vector<laiHit> laiRank(const laiIndex& ix, std::string_view question,
                            const std::vector<float>& qv, size_t k);

struct laiSrc {
  int n = 0;
  std::string folder, rel;
  int page = 0;
  std::string text;
};
struct laiJob {
  std::string id, q, phase, answer;
  std::vector<laiSrc> sources;
  std::vector<std::string> check;
  std::string err;
  bool done = false;
  std::stop_source stop;  // the job's context
  std::chrono::steady_clock::time_point started, deadline;
};
// The job as the routes send it. The caller holds lai::mu.
Json jobJson(const laiJob& j);

// An excerpt of at most `max` code points around where the terms are densest.
std::string laiTrim(std::string_view text, const std::vector<std::string>& terms, size_t max);
// The answer without reasoning blocks, trimmed.
std::string laiClean(std::string_view answer);
// The numbers of the answer that the sources do not hold, as written, each once.
std::vector<std::string> laiVerify(std::string_view answer, const std::vector<laiSrc>& sources);
// The chat request body for the question, its excerpt text and the interface language.
std::string laiChatBody(std::string_view question, std::string_view excerpts,
                        std::string_view lang);

// ---- the service object ----

// A cancellable context: a stop token and an optional deadline.
struct laiCtx {
  std::stop_token stop;
  std::optional<std::chrono::steady_clock::time_point> deadline;
  bool done() const;
  // "lai_cancel", or the time-out's text once the deadline passed.
  BErr why() const;
};

class lai {
 public:
  lai();

  // mu guards inst, base, cancel, procs, the index flags and the jobs; never held with idxMu.
  std::mutex mu;
  laiInst inst;
  int64_t base = 0;
  std::optional<std::stop_source> cancel;
  std::map<std::string, laiProc> procs;
  std::mutex startM;                  // held across a whole start; taken under neither mu nor idxMu
  bool started = false;               // the one-time work before the first start (under startM)
  std::atomic<bool> reapHeld{false};  // tests that move the clock sweep by hand
  std::string key;                    // the servers' API key of this run
  std::chrono::milliseconds startLimit{240'000};
  // The clock of last-use stamps and the reaper (tests replace it).
  std::function<std::chrono::steady_clock::time_point()> now;

  // Index: idxMu guards idx; runMu one pass at a time; the flags under mu.
  std::mutex idxMu;
  std::shared_ptr<laiIndex> idx;
  std::mutex runMu;
  bool ixRun = false;
  std::optional<Time> ixAt;
  std::string ixErr;

  std::map<std::string, std::shared_ptr<laiJob>> jobs;
  std::string jobLast;

  // Install: "lai_busy" while a job runs, else starts it and returns at once; `from` empty
  // downloads, else copies from that folder.
  [[nodiscard]] Status install(const std::string& from);
  // The job's body; exposed for tests.
  [[nodiscard]] Status installRun(std::stop_token st, const std::string& from);
  void stopInstall();
  // Ends the servers and deletes the parts, the index and the notices; "lai_busy" during a
  // job.
  [[nodiscard]] Status remove();
  // Whether the install job's task has finished (tests wait for it).
  void waitInstall();

  // A ready server of the kind, started when there is none; "lai_none", "lai_start".
  [[nodiscard]] Result<laiProc> proc(const laiCtx& ctx, const std::string& kind);
  // One sweep of the idle reaper; the reaper thread runs it every 20 s.
  void reapOnce();
  void stopAll();
  // Sets the last-use time of a running server of the kind.
  void touch(const std::string& kind);

  // The index in memory, loaded from the cache file on first use. The caller holds idxMu.
  laiIndex& load();
  // Writes idx to the cache file through its temporary file. The caller holds idxMu.
  void saveIdx();
  // One pass over the folders; returns early when the context ends or idx is replaced.
  void indexOnce(const laiCtx& ctx);
  // Offers one kick to the index loop without waiting.
  void kick();
  // Starts the index loop once per program run.
  void startLoop();
  // The index loop: a pass when installed, then waits for a kick or 30 minutes. Never returns.
  void indexLoop();
  // Unit vectors of the texts from the embeddings server; "lai_run".
  [[nodiscard]] Result<std::vector<std::vector<float>>> embed(
      const laiCtx& ctx, const std::vector<std::string>& texts);
  // Ranks the question (its embedding taken without idxMu) and hands the index and the hits
  // to `use` under idxMu, so that the hits name passages of that index.
  void searchWith(const laiCtx& ctx, std::string_view question, size_t k,
                  const std::function<void(const laiIndex&, const std::vector<laiHit>&)>& use);
  // The best passages for the question: words alone when it cannot be embedded.
  std::vector<laiHit> laiSearch(const laiCtx& ctx, std::string_view question, size_t k);

  // Starts a question job: "lai_q", "lai_none". The job is shared with its task.
  [[nodiscard]] Result<std::shared_ptr<laiJob>> ask(std::string_view question,
                                                    std::string_view lang);
  // Whether the newest job is answering (not done, under 10 minutes old). The caller holds mu.
  bool askBusy();
  // Cancels the newest job when it is not done.
  void cancelAsk();

  // The status reply.
  Json status();

  // Tests: waits until the loop (when started) waits with no kick pending; the passes it ran.
  int waitIdle();
  // The pause between two download attempts (tests shorten it).
  std::chrono::milliseconds retryPause{5000};

 private:
  void set(laiJob& job, const std::function<void(laiJob&)>& change);
  void answer(std::shared_ptr<laiJob> job, std::string lang);
  [[nodiscard]] Status copyPart(std::stop_token st, const laiPart& p, const std::string& src);
  [[nodiscard]] Status fetchPart(std::stop_token st, const laiPart& p, const std::string& url);
  [[nodiscard]] Status finishPart(const laiPart& p, const std::string& part);
  void progress(int64_t n);
  void recordProcs();
  void endLeftovers();

  std::mutex kickMu;
  std::condition_variable kickCv;
  bool kicked = false;
  bool inPass = false;  // under kickMu: the loop is not waiting
  int passes = 0;       // under kickMu
  bool loopOn = false;  // under kickMu
  std::once_flag loopOnce;
  bool installRunning = false;  // under mu: the install task has not yet finished
  std::condition_variable installCv;
  std::condition_variable idleCv;
};

// Made once and never destroyed: its loop and reaper threads wait on it until the process ends.
extern lai& laiG;

// Tests: a fresh engine state (no servers kept; call stopAll first).
void resetLaiForTest();

}  // namespace brinmar
