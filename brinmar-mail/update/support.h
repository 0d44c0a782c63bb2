#pragma once
// Support requests to the maker: the store in support.json with one folder per request, the
// upload with its back-off queue, the mail draft, the reply check and the loop that runs them.
//
// Locks: supMu guards the store, the progress records and the time of the last reply check.
// It is never held with App::mu (take one after the other) and comes before the store lock;
// no upload, demo pause, reply check or mail draft holds it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/bridge.h"
#include "platform/json.h"
#include "platform/result.h"
#include "platform/time.h"

namespace brinmar {

struct App;

struct SupportReply {
  Time at;  // zero when the endpoint's text is no RFC 3339 time
  std::string text;
};

struct SupportFile {
  std::string name;  // as shown and sent
  std::string file;  // inside the request's folder; the same as name
  int64_t size = 0;
};

struct SupportItem {
  std::string localId;  // 16 hex digits: identity and folder name
  std::string clientId;
  std::string type;  // "problem", "idea", "question"
  std::string text;
  std::string email, page;
  std::string lang = "en";
  std::string via = "direct";  // or "mail"
  std::string state = "queued";  // "sending", "sent", "failed", "draft"
  Time created;
  Time sentAt;
  int tries = 0;
  Time nextTry;  // wall clock
  std::string err;
  std::string id;
  // The access key in its protected form (protectSecret); never shown to the browser.
  std::string key;
  std::string status;
  std::vector<SupportReply> replies;
  int seen = 0;
  Time checked;  // wall clock
  std::string shot;
  std::vector<SupportFile> files;
  bool diag = false;
  int64_t bytes = 0;
  bool demo = false;
};
void to_json(Json& j, const SupportItem& it);
void from_json(const Json& j, SupportItem& it);

struct SupportDB {
  std::vector<SupportItem> items;  // created, newest first
  std::string lastEmail;
};
void to_json(Json& j, const SupportDB& db);
void from_json(const Json& j, SupportDB& db);

// The progress of one upload; written without the lock, read under it.
struct SupProg {
  std::atomic<int64_t> done{0}, total{0}, last{0};  // bytes, bytes, wall-clock Unix ns
};

// The most requests kept.
inline constexpr size_t kSupKeep = 100;
// Byte limit of a request's text, screenshot and files.
inline constexpr int64_t kSupMaxBytes = int64_t(10) << 20;

extern std::mutex supMu;

// The store, loaded on first use (a request found "sending" becomes "queued"). Caller holds
// supMu.
SupportDB& supDB();
// Sorts newest first (stable), drops "sent" and "draft" requests past the 100 newest with their
// folders, writes support.json (0600). Caller holds supMu; a failed write is logged.
void supSave();
// The request's folder in <data>/support.
std::string supDir(std::string_view localId);
// The store's request of that id; nullptr when none. Caller holds supMu.
SupportItem* supFind(std::string_view localId);
// The progress of a request being sent; nullptr when none. Caller holds supMu.
std::shared_ptr<SupProg> supProgOf(std::string_view localId);

// The request as routes show it: without `key`, with `unread` and, while sending, `done` and
// `total`. Caller holds supMu.
Json supPub(const SupportItem& it);

// The upload address: outside sample mode the maker's endpoint (a build setting, empty when
// not set up); in it the environment's BRINMAR_SUPPORT_URL (trimmed, "/api/support" appended
// unless there), empty for demo delivery.
std::string supportTarget();
// "demo" without an address, else its host (and port); "" when it does not parse.
std::string supportTargetHost();
// The maker's support mail address (a build setting; in sample mode the environment's
// BRINMAR_SUPPORT_MAIL first); empty when not set up.
std::string supportAddr();
// Whether a direct request can go anywhere: an endpoint, or sample mode's demo delivery.
bool supportDirectReady();
// The accepted attachment extensions with their content types (22, sorted).
const std::vector<std::pair<std::string_view, std::string_view>>& supExts();
// The content type of an attachment by its extension.
std::string supportCT(std::string_view name);

// The multipart upload body of a request and its content type; "attach_missing" (the name)
// when a file of the folder cannot be read.
struct SupBody {
  std::string body, contentType;
};
[[nodiscard]] Result<SupBody> supportBody(const SupportItem& it);

// Starts delivering a direct request that is "queued" or "failed" (else nothing changes): it
// becomes "sending" and the attempt runs in the caller when `wait`, else on a thread of its
// own. "item_gone" when there is no such request. Takes supMu; the caller holds no lock.
[[nodiscard]] Status supportStart(std::string_view localId, bool wait);
// One pass over the due queued requests, one after another, ending at the first network
// failure.
void supportProcessQueue();

// Makes the mail draft of a request (its files from its folder) through the bridge. Takes
// App::mu for the account; the caller holds neither lock.
[[nodiscard]] Result<DraftResult> supportDraft(App& a, const SupportItem& it);

// One reply check of the sent requests (each at most every 30 minutes unless `force`; the
// whole check at most every 15 s). Holds supMu only to choose and to apply. Returns zero, or,
// when refused for the 15 s gap, the time the gap has left.
std::chrono::milliseconds supportPoll(bool force);
// Asks the loop for a forced reply check now.
void supportWake();
// supportLoop (update/update.h) runs the queue pass and the reply check.

// Tests: forgets the store, the progress and the loop's state; waits for no attempt.
void supResetForTest();
// Tests: the seconds without a moving byte that end an upload; 0 restores 60.
void setSupStallForTest(int seconds);
// Tests: blocks until no attempt started by supportStart runs.
void supWaitIdleForTest();

}  // namespace brinmar
