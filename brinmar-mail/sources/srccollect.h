#pragma once
// Collection jobs: replaying a portal's own data calls from inside the driven browser. The job
// record with its progress, the page fetch (a batch of GET requests sent by a page with its own
// sign-in), the header merge, the server's single job slot and recorder slot, and the starts of
// the two kinds of job (PAL4 crew documents and the generic collection over learned calls).

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "crew/crew.h"
#include "platform/json.h"
#include "platform/result.h"
#include "sources/sources.h"
#include "sources/srcpal.h"

namespace brinmar {

struct RouteCtx;
class srcDriver;
class learnStore;

// One seafarer of a PAL job: the employee number, the address of its documents call and the
// name as the page showed it (may be empty).
struct collectItem {
  std::string ID, URL, Name;
};

// A job's status reply; lastErr is left out when empty.
struct collectProgress {
  std::string kind;
  int total = 0, done = 0, errors = 0;
  bool running = false, finished = false, cancelled = false;
  std::string lastErr;
};
void to_json(Json& j, const collectProgress& p);

// At most this many failed steps are kept.
inline constexpr size_t kCollectMaxErrs = 200;

// One job. Every member below `mu` is read and written only under it; the task never holds it
// while it fetches.
struct collectJob {
  collectJob(std::string kind, std::vector<collectItem> items, int total);

  // The items whose ID is not done, in their order.
  std::vector<collectItem> pending() const;
  void markDone(const std::string& key);
  // Raises total to n; a smaller n changes nothing.
  void setTotal(int n);
  // Keeps the message while fewer than kCollectMaxErrs are kept (an existing key included).
  void setErr(const std::string& key, const std::string& msg);
  void cancel();
  bool isCancelled() const;
  collectProgress progress() const;
  // The task's way out: not running, finished, and the failure that ended it early (may be
  // empty).
  void finish(const std::string& err);
  // Whether the task ended within `limit`.
  bool waitFinished(std::chrono::milliseconds limit) const;

  const std::string kind;  // "palcrew" or "generic"
  mutable std::mutex mu;
  mutable std::condition_variable ended;  // notified by finish
  std::vector<collectItem> items;         // fixed at the start
  std::set<std::string> done;  // PAL: seafarer ids; generic: "list:<path>", "det:<path>:<id>"
  std::map<std::string, std::string> errs;
  std::map<std::string, std::vector<palDoc>> palDocs;  // PAL: documents by seafarer id
  int total = 0;
  bool cancelled = false;
  bool running = true;  // from the moment the job is put into the slot
  bool finished = false;
  std::string lastErr;
};

// The outcome of one request of a page fetch; error is left out when empty.
struct fetchResult {
  std::string url;
  int status = 0;  // 0: the request failed
  std::string body;
  std::string error;
};
void to_json(Json& j, const fetchResult& r);
void from_json(const Json& j, fetchResult& r);

// The pause after each request of a job's fetches.
inline constexpr int kCollectDelayMs = 334;
// Reply bodies are cut to this many characters inside the page.
inline constexpr int kFetchBodyMax = 1000000;

// The first of the page's result texts that decodes as a JSON array of fetch results (an empty
// one included); "src_error" "fetch: no result" when none does.
[[nodiscard]] Result<std::vector<fetchResult>> pickFetchResults(
    const std::vector<std::string>& texts);
// The addresses fetched in order by the tab's top document with its credentials and the
// headers, `delayMs` after each (350 when 0); time-out n × delay + 25 s. The driver's error
// unchanged, else as pickFetchResults.
[[nodiscard]] Result<std::vector<fetchResult>> fetchBatch(
    srcDriver& d, const std::string& tab, const std::vector<std::string>& urls,
    const std::map<std::string, std::string>& headers, int delayMs);

// The headers sent with every request of a job: of the page's values, then the learned ones
// (which win), only non-empty "servicepath", "v_id" and "v_objectid", under lower-case names.
std::map<std::string, std::string> mergeHeaders(const std::map<std::string, std::string>& page,
                                                const std::map<std::string, std::string>& learned);

// The assembled result of a PAL job: crew members with their document fields, and the crew
// documents table.
struct palResult {
  std::vector<CrewMember> crew;
  srcTable docs;
};

// The last three segments of a path, cleaned, after "/": /api/crew/docs/list gives
// /crew/docs/list.
std::string shortPath(std::string_view path);

// The recorder slot (s.src.rec, under s.src.pmu).
// The running recorder's store (it keeps the recorder alive); none when learning is off.
std::shared_ptr<learnStore> recorderStore(RouteCtx& s);
// Starts the recorder on the driver unless one runs, one start at a time (s.src.recMu, without
// pmu while it attaches): "src_nobrowser" for a driver without DevTools, else the driver's error.
[[nodiscard]] Status ensureRecorder(RouteCtx& s, srcDriver& d);
// Empties the slot and closes the recorder that was in it, after pmu is released.
void stopRecorder(RouteCtx& s);

// Puts the job into the slot and clears palRes, unless a running job is there
// ("src_collect_busy"). Takes s.src.pmu.
[[nodiscard]] Status putCollectJob(RouteCtx& s, std::shared_ptr<collectJob> job);
// The job in the slot; none before the first start. Takes s.src.pmu.
std::shared_ptr<collectJob> currentJob(RouteCtx& s);

// Starts a PAL crew-documents job and writes the reply. The caller holds no lock.
void startPALCollect(RouteCtx& s, httplib::Response& res);
// The PAL result of the job in the slot (assembled once, kept in palRes); none when there is
// no job or it is not a PAL one. Takes s.src.pmu.
std::shared_ptr<const palResult> collectResult(RouteCtx& s);

}  // namespace brinmar
