/*
 * Keeps support requests in support.json, delivers them and collects the replies. supportStart
 * marks a request as sending and supportAttempt uploads a copy of it; it ends as sent, as queued
 * with a later try, or as failed. supportLoop alternates between the due queue and the poll for
 * replies, while supportDraft turns a request into a mail draft instead. supMu guards the store,
 * the progress table and the poll time. It is not held during network calls, so a request is
 * looked up again by localId afterwards and may be gone.
 */
#include "update/support.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <thread>

#include "bridge/eml_write.h"
#include "bridge/mail_state.h"
#include "core/clock.h"
#include "core/net.h"
#include "core/sample_mode.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/store.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/mime.h"
#include "platform/names.h"
#include "platform/net_post.h"
#include "platform/probes.h"
#include "platform/secret.h"
#include "platform/text.h"
#include "update/support_mask.h"
#include "update/update.h"

namespace fs = std::filesystem;

namespace brinmar {

// supDB, supSave, supFind, supProgOf and supPub rely on their caller holding this and do not lock
// it themselves; the mutex is not recursive, so locking it inside them would hang.
std::mutex supMu;

namespace {

#ifndef BRINMAR_SUPPORT_URL
#define BRINMAR_SUPPORT_URL ""
#endif
#ifndef BRINMAR_SUPPORT_MAIL
#define BRINMAR_SUPPORT_MAIL ""
#endif

// The maker's endpoint and mail address, settings of a build; empty: not set up.
constexpr std::string_view kSupportEndpoint = BRINMAR_SUPPORT_URL;
constexpr std::string_view kSupportMail = BRINMAR_SUPPORT_MAIL;

constexpr size_t kAnswerMax = size_t(1) << 20;
constexpr auto kUploadTimeout = std::chrono::minutes(10);
constexpr auto kPollTimeout = std::chrono::seconds(90);
// The least time between two polls, forced ones included. kPollEach is the gap for a single
// request, and a forced poll ignores it.
constexpr auto kPollGap = std::chrono::seconds(15);
constexpr auto kPollEach = std::chrono::minutes(30);
// 120 days after sending, a closed request is no longer asked about.
constexpr auto kClosedFor = std::chrono::hours(24 * 120);
// No byte moving this long ends an upload (a satellite link may be slow, never still).
std::atomic<int> stallSecs{60};

// Guarded by supMu.
SupportDB db;
bool loaded = false;
// Holds an entry while an upload runs: supportStart adds it, supportAttempt erases it. The shared
// pointer lets an upload go on writing its progress after the entry is gone.
std::map<std::string, std::shared_ptr<SupProg>, std::less<>> progs;
// When the last poll passed the gap check; zero means none yet.
Time polled;

// Attempts running on threads of their own, for the tests' wait.
std::mutex runMu;
std::condition_variable runCv;
// Counts the detached threads only; an attempt made with wait runs in the caller and is not
// counted.
int running = 0;

// The loop's wake signal: one slot.
std::mutex wakeMu;
std::condition_variable_any wakeCv;
// Several wakes before the loop looks count as one.
bool wakePending = false;
// Asks the next poll to skip the gap per request. Kept apart from wakePending, because a wait
// consumes that one while this must last until a poll takes it.
std::atomic<bool> pollNow{false};

// Retry and poll times are set and compared with this clock; sentAt and the closed limit both use
// now() instead, so the two clocks are not mixed in one subtraction.
Time wallNow() { return Time::fromSys(std::chrono::system_clock::now()); }

// A missing field, another type or an unreadable date gives the zero time, which the callers treat
// as not set.
Time timeAt(const Json& j, const char* k) {
  const Json* v = jfind(j, k);
  if (!v || !v->is_string()) return {};
  auto t = parseRFC3339(v->get_ref<const std::string&>());
  return t ? *t : Time{};
}

std::string textAt(const Json& j, const char* k) {
  const Json* v = jfind(j, k);
  return v && v->is_string() ? v->get<std::string>() : std::string();
}

template <typename T>
T numAt(const Json& j, const char* k) {
  const Json* v = jfind(j, k);
  return v && v->is_number() ? v->get<T>() : T{};
}

// Covers queued, sending and failed requests, the ones supSave must keep.
bool unsent(const SupportItem& it) { return it.state != "sent" && it.state != "draft"; }

void removeDir(std::string_view localId) {
  std::error_code ec;
  fs::remove_all(supDir(localId), ec);  // a leftover folder is harmless
}

// A path segment with everything but the unreserved characters percent-encoded.
std::string pathEscape(std::string_view s) {
  // Taken as unsigned, since isalnum is undefined for the negative values that bytes above 127 may
  // have as plain char.
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += char(c);
    } else {
      appendPercent(out, c);
    }
  }
  return out;
}

std::string quoteName(std::string_view name) {
  std::string out;
  for (char c : name) {
    // A line break or a double quote would end the quoted name early in the part's header, so
    // a"b.txt becomes a'b.txt and line breaks are left out.
    if (c == '\r' || c == '\n') continue;
    out += c == '"' ? '\'' : c;
  }
  return out;
}

struct SupResult {
  std::string id, key;
  Json detail;
};

// One upload; sup_net, sup_server, sup_rate, sup_big, sup_rejected or the body's error.
Result<SupResult> supportPost(const SupportItem& it, SupProg& prog) {
  auto body = supportBody(it);
  if (!body) return std::unexpected(body.error());
  // Set before sending, so a reader of the progress knows the total from the first byte on.
  prog.total = int64_t(body->body.size());
  prog.last = wallNow().unixMilli() * 1000000;
  // Kept aside because the body is moved into the request below.
  const int64_t size = int64_t(body->body.size());
  NetReq req{.url = supportTarget(),
             .headers = {{"Content-Type", body->contentType},
                         {"User-Agent", "Brinmar/" + std::string(appVersion)},
                         {"Accept", "application/json"}},
             .body = std::move(body->body),
             .onSent =
                 [&prog](size_t fed) {
                   prog.done = int64_t(fed);
                   prog.last = wallNow().unixMilli() * 1000000;
                 },
             .maxBody = kAnswerMax,
             .idleTimeout = std::chrono::seconds(stallSecs.load())};
  // Two limits apply: the whole upload has ten minutes, and the idle timeout ends it sooner when
  // no bytes move.
  auto r = netClient(kUploadTimeout).send(std::move(req));
  if (!r) return fail("sup_net", r.error().text());
  prog.done = size;
  prog.last = wallNow().unixMilli() * 1000000;
  SupResult out;
  // Read before the status is judged, because a refusal may carry its reason here. An answer that
  // is not a JSON object leaves the fields empty.
  if (auto j = jsonParse(r->body); j && j->is_object()) {
    out.id = textAt(*j, "id");
    out.key = textAt(*j, "key");
    if (const Json* d = jfind(*j, "detail")) out.detail = *d;
  }
  const long st = r->status;
  if (st == 200 || st == 201) {
    // Without an id the request could not be asked about later, so a 200 lacking one counts as a
    // server error and is tried again.
    if (trimSpace(out.id).empty()) return fail("sup_server", "no id");
    out.id = std::string(trimSpace(out.id));
    return out;
  }
  // The code chosen here decides what follows in supportAttempt: sup_rate and sup_server are
  // queued again, sup_big and sup_rejected are final until someone starts the request anew.
  if (st == 429) return fail("sup_rate");
  if (st == 408 || st >= 500) return fail("sup_server", std::to_string(st));
  if (st == 413) return fail("sup_big");
  // The reason may be plain text, absent or structured; a structured one is written out as JSON.
  const std::string detail = out.detail.is_string() ? out.detail.get<std::string>()
                             : out.detail.is_null() ? std::string()
                                                    : out.detail.dump();
  return fail("sup_rejected", fmt::format("{} {}", st, trimSpace(detail)));
}

Result<SupResult> demoPost(const SupportItem& it, SupProg& prog) {
  auto body = supportBody(it);  // a failure does not stop a demo delivery
  const int64_t size = body ? int64_t(body->body.size()) : 0;
  prog.done = size;
  prog.total = size;
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  // The id takes the last four digits of the Unix time, so 1700001234 gives DEMO-1234. The key
  // "demo" is what later marks the request as a demo and keeps it out of the polls.
  return SupResult{.id = fmt::format("DEMO-{:04d}", wallNow().unix() % 10000), .key = "demo"};
}

std::chrono::minutes backoff(int tries, std::string_view code) {
  if (code == "sup_rate") return std::chrono::hours(1);
  static constexpr int kMinutes[] = {1, 5, 15, 60, 180};
  // The count starts at 1: the first failure waits 1 minute, the third 15, and the fifth and later
  // ones 180. A rate limit waits an hour whatever the count.
  return std::chrono::minutes(kMinutes[std::clamp(tries - 1, 0, 4)]);
}

// Works on a copy and takes supMu itself once the upload is over, so the caller must not hold it.
void supportAttempt(SupportItem it, std::shared_ptr<SupProg> prog) {
  // Demo delivery is sample mode's alone: a real ship without an endpoint sends nowhere.
  const std::string target = supportTarget();
  // Stays so when there is neither a target nor sample mode; this code is not among those tried
  // again, so the request ends as failed.
  Result<SupResult> r = std::unexpected(BErr{.code = "sup_unset"});
  if (!target.empty()) {
    r = supportPost(it, *prog);
  } else if (mockMode()) {
    r = demoPost(it, *prog);
  }
  std::lock_guard lock(supMu);
  // Comes before the lookup, so that the entry goes even when the request was removed.
  progs.erase(it.localId);
  SupportItem* cur = supFind(it.localId);
  if (!cur) return;  // removed meanwhile
  if (!r) {
    cur->tries++;
    BErr e = r.error();
    // An error without a code is treated as a network failure and is therefore tried again.
    if (e.code.empty()) e = BErr{.code = "sup_net", .detail = e.text()};
    if (e.code == "sup_net" || e.code == "sup_server" || e.code == "sup_rate") {
      cur->state = "queued";
      cur->nextTry = wallNow().add(backoff(cur->tries, e.code));
    } else {
      cur->state = "failed";
    }
    cur->err = e.text();
    // The log gets the masked text, while the request keeps the error as it came.
    logf("support: {} not sent (try {}): {}", cur->localId, cur->tries, supportMask(e.text()));
  } else {
    cur->sentAt = now();
    cur->state = "sent";
    cur->status = "open";
    cur->id = r->id;
    // Stored only in protected form; supportPoll turns it back just before use.
    cur->key = r->key.empty() ? std::string() : protectSecret(r->key);
    cur->err.clear();
    cur->demo = r->key == "demo";
    cur->checked = wallNow();
    // The attached files are needed for further tries, so the folder goes only after delivery.
    removeDir(cur->localId);
    logf("support: sent {} as {} ({} bytes)", cur->localId, cur->id, cur->bytes);
  }
  supSave();
}

struct Labels {
  std::string_view problem, idea, question, type, screen, reply, program, shot, details;
};
const Labels& labels(std::string_view lang) {
  static const Labels en{"Problem", "Idea",     "Question",   "Type",
                         "Screen",  "Reply to", "Program",    "Screenshot",
                         "Technical details"};
  static const Labels ru{"Не работает", "Идея",      "Вопрос",        "Тип",
                         "Экран",       "Ответ на адрес", "Программа", "Снимок экрана",
                         "Технические сведения"};
  return lang == "ru" ? ru : en;
}

}  // namespace

// The form for support.json, with the protected key in it. Replies to the client go through
// supPub, which takes the key out.
void to_json(Json& j, const SupportItem& it) {
  j = Json::object();
  j["localId"] = it.localId;
  j["clientId"] = it.clientId;
  j["type"] = it.type;
  j["text"] = it.text;
  putText(j, "email", it.email);
  putText(j, "page", it.page);
  j["lang"] = it.lang;
  j["via"] = it.via;
  j["state"] = it.state;
  j["created"] = it.created;
  if (!it.sentAt.isZero()) j["sentAt"] = it.sentAt;
  j["tries"] = it.tries;
  j["nextTry"] = it.nextTry;
  putText(j, "err", it.err);
  putText(j, "id", it.id);
  putText(j, "key", it.key);
  putText(j, "status", it.status);
  Json replies = Json::array();
  for (const SupportReply& r : it.replies) replies.push_back({{"at", r.at}, {"text", r.text}});
  j["replies"] = std::move(replies);
  j["seen"] = it.seen;
  j["checked"] = it.checked;
  putText(j, "shot", it.shot);
  Json files = Json::array();
  for (const SupportFile& f : it.files)
    files.push_back({{"name", f.name}, {"file", f.file}, {"size", f.size}});
  j["files"] = std::move(files);
  j["diag"] = it.diag;
  j["bytes"] = it.bytes;
  if (it.demo) j["demo"] = true;
}

void from_json(const Json& j, SupportItem& it) {
  // Starts from defaults, and the readers below return empty values for a missing field or a wrong
  // type, so one damaged field does not cost the whole request.
  it = SupportItem{};
  it.localId = textAt(j, "localId");
  it.clientId = textAt(j, "clientId");
  it.type = textAt(j, "type");
  it.text = textAt(j, "text");
  it.email = textAt(j, "email");
  it.page = textAt(j, "page");
  it.lang = textAt(j, "lang");
  it.via = textAt(j, "via");
  it.state = textAt(j, "state");
  it.created = timeAt(j, "created");
  it.sentAt = timeAt(j, "sentAt");
  it.tries = numAt<int>(j, "tries");
  it.nextTry = timeAt(j, "nextTry");
  it.err = textAt(j, "err");
  it.id = textAt(j, "id");
  it.key = textAt(j, "key");
  it.status = textAt(j, "status");
  if (const Json* rs = jfind(j, "replies"); rs && rs->is_array())
    for (const Json& r : *rs) it.replies.push_back({timeAt(r, "at"), textAt(r, "text")});
  it.seen = numAt<int>(j, "seen");
  it.checked = timeAt(j, "checked");
  it.shot = textAt(j, "shot");
  if (const Json* fs = jfind(j, "files"); fs && fs->is_array())
    for (const Json& f : *fs)
      it.files.push_back({textAt(f, "name"), textAt(f, "file"), numAt<int64_t>(f, "size")});
  const Json* d = jfind(j, "diag");
  it.diag = d && d->is_boolean() && d->get<bool>();
  it.bytes = numAt<int64_t>(j, "bytes");
  const Json* demo = jfind(j, "demo");
  it.demo = demo && demo->is_boolean() && demo->get<bool>();
}

void to_json(Json& j, const SupportDB& d) {
  j = Json{{"items", d.items}};
  putText(j, "lastEmail", d.lastEmail);
}

void from_json(const Json& j, SupportDB& d) {
  d = SupportDB{};
  if (const Json* items = jfind(j, "items"); items && items->is_array())
    d.items = items->get<std::vector<SupportItem>>();
  d.lastEmail = textAt(j, "lastEmail");
}

SupportDB& supDB() {
  if (loaded) return db;
  // Set before the read, so the file is read once per process whatever the outcome.
  loaded = true;
  loadJSON("support.json", db);
  bool changed = false;
  for (SupportItem& it : db.items) {
    // No thread of this process can be uploading it yet: the state was left by a run that ended in
    // the middle, and without this change supportStart would refuse the request for good.
    if (it.state == "sending") it.state = "queued";
    // A key stored in clear by an older release is protected now.
    if (!it.key.empty() && !it.key.starts_with("dpapi:")) {
      it.key = protectSecret(it.key);
      changed = true;
    }
  }
  if (changed) supSave();
  return db;
}

// Sorts and erases in place, so a pointer from supFind must not be used after this call. supMu
// must be held.
void supSave() {
  std::stable_sort(db.items.begin(), db.items.end(),
                   [](const SupportItem& a, const SupportItem& b) { return a.created > b.created; });
  // Past the kept number only delivered requests go, oldest first: an unsent one is never
  // dropped (the send route refuses a new one instead).
  for (size_t i = db.items.size(); db.items.size() > kSupKeep && i-- > 0;) {
    if (unsent(db.items[i])) continue;
    removeDir(db.items[i].localId);
    db.items.erase(db.items.begin() + std::ptrdiff_t(i));
  }
  // A failed write is only logged; the list in memory stays as changed and the next save writes it
  // whole.
  if (auto st = saveJSON("support.json", db); !st) logf("support: save: {}", st.error().text());
}

std::string supDir(std::string_view localId) { return subDir("support") + "/" + safeName(localId); }

// The pointer leads into the vector and holds only until the list is next changed or supMu is
// released.
SupportItem* supFind(std::string_view localId) {
  for (SupportItem& it : supDB().items)
    if (it.localId == localId) return &it;
  return nullptr;
}

std::shared_ptr<SupProg> supProgOf(std::string_view localId) {
  auto it = progs.find(localId);
  return it == progs.end() ? nullptr : it->second;
}

Json supPub(const SupportItem& it) {
  Json j = it;
  j.erase("key");
  // With 3 replies and 1 seen this gives 2; a seen count above the number of replies gives 0, not
  // a negative number.
  j["unread"] = std::max<int64_t>(0, int64_t(it.replies.size()) - it.seen);
  if (it.state == "sending") {
    // The entry may be missing although the state says sending, and then the reply simply has no
    // progress numbers.
    if (auto p = supProgOf(it.localId)) {
      j["done"] = p->done.load();
      j["total"] = p->total.load();
    }
  }
  return j;
}

std::string supportTarget() {
  // The two sources do not mix: outside sample mode the environment is ignored, and in sample mode
  // the built-in endpoint is, so trials cannot reach it by default.
  if (!mockMode()) return std::string(trimSpace(kSupportEndpoint));
  const char* env = std::getenv("BRINMAR_SUPPORT_URL");
  std::string url(trimSpace(env ? env : ""));
  while (url.ends_with('/')) url.pop_back();
  if (url.empty()) return {};
  // Accepts a bare base address or the full one, with trailing slashes already removed, so the
  // path is not added twice.
  if (!url.ends_with("/api/support")) url += "/api/support";
  return url;
}

std::string supportTargetHost() {
  const std::string url = supportTarget();
  if (url.empty()) return "demo";
  const size_t scheme = url.find("://");
  if (scheme == std::string::npos) return {};
  const std::string_view rest = std::string_view(url).substr(scheme + 3);
  // Cuts at the first slash, question mark or hash; the return then drops a user part, so
  // user@host:8443 followed by a path gives host:8443. The port stays.
  const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
  return std::string(host.substr(host.find('@') == std::string_view::npos ? 0 : host.find('@') + 1));
}

std::string supportAddr() {
  // Sample mode may be given an address for trials, as it is given an endpoint.
  const char* env = mockMode() ? std::getenv("BRINMAR_SUPPORT_MAIL") : nullptr;
  // A variable that is set but empty counts as not set, and the build's address is used.
  return std::string(trimSpace(env && *env ? env : kSupportMail));
}

// Sample mode is ready even without a target, because supportAttempt then delivers to the demo.
bool supportDirectReady() { return mockMode() || !supportTarget().empty(); }

// The extensions are lower case with their dot, so a lookup must lower its input first, as
// supportCT does.
const std::vector<std::pair<std::string_view, std::string_view>>& supExts() {
  static const std::vector<std::pair<std::string_view, std::string_view>> t = [] {
    std::vector<std::pair<std::string_view, std::string_view>> v = {
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".webp", "image/webp"},
        {".bmp", "image/bmp"},
        {".pdf", "application/pdf"},
        {".txt", "text/plain"},
        {".log", "text/plain"},
        {".csv", "text/csv"},
        {".json", "application/json"},
        {".xml", "application/xml"},
        {".eml", "message/rfc822"},
        {".msg", "application/vnd.ms-outlook"},
        {".doc", "application/msword"},
        {".docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {".xls", "application/vnd.ms-excel"},
        {".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {".odt", "application/vnd.oasis.opendocument.text"},
        {".ods", "application/vnd.oasis.opendocument.spreadsheet"},
        {".rtf", "application/rtf"},
        {".zip", "application/zip"}};
    std::sort(v.begin(), v.end());
    return v;
  }();
  return t;
}

std::string supportCT(std::string_view name) {
  const std::string ext = toLower(fileExt(name));
  for (const auto& [e, ct] : supExts())
    if (e == ext) return std::string(ct);
  // For names outside the table the general lookup is asked, and a name without an extension goes
  // straight to the neutral type.
  if (!ext.empty()) {
    std::string m = mimeByExt(ext);
    if (!m.empty()) return m;
  }
  return "application/octet-stream";
}

// Builds the whole form in memory. A missing screenshot or attachment stops it with attach_missing
// and the file's name, whereas missing diagnostics are just left out.
Result<SupBody> supportBody(const SupportItem& it) {
  // The boundary must not occur in the text or the files, which are copied in unescaped; a new
  // random token for each body keeps a clash out of reach.
  const std::string boundary = "brinmar-" + randomToken();
  std::string b;
  const auto field = [&](std::string_view name, std::string_view value) {
    b += fmt::format("--{}\r\nContent-Disposition: form-data; name=\"{}\"\r\n\r\n", boundary, name);
    b += value;
    b += "\r\n";
  };
  const auto file = [&](std::string_view part, std::string_view name,
                        const std::string& path) -> Status {
    auto data = readFile(path);
    if (!data) return fail("attach_missing", std::string(name));
    b += fmt::format(
        "--{}\r\nContent-Disposition: form-data; name=\"{}\"; filename=\"{}\"\r\n"
        "Content-Type: {}\r\n\r\n",
        boundary, part, quoteName(name), supportCT(name));
    b += *data;
    b += "\r\n";
    return {};
  };
  field("type", it.type);
  field("text", it.text);
  field("email", it.email);
  field("app_version", appVersion);
  field("page", it.page);
  field("lang", it.lang);
  field("source", "app");
  field("client_id", it.clientId);
  const std::string dir = supDir(it.localId);
  if (it.diag)
    if (auto d = readFile(dir + "/diag.json")) field("diag", *d);
  if (!it.shot.empty())
    if (auto st = file("screenshot", it.shot, dir + "/" + it.shot); !st)
      return std::unexpected(st.error());
  for (const SupportFile& f : it.files)
    if (auto st = file("files", f.name, dir + "/" + f.file); !st)
      return std::unexpected(st.error());
  // The two dashes after the boundary mark the end of the form; without them the receiver would
  // wait for another part.
  b += fmt::format("--{}--\r\n", boundary);
  return SupBody{std::move(b), "multipart/form-data; boundary=" + boundary};
}

Status supportStart(std::string_view localId, bool wait) {
  std::unique_lock lock(supMu);
  SupportItem* it = supFind(localId);
  if (!it) return fail("item_gone");
  // Anything already sending or sent, or meant for the mail program, is left alone and reported as
  // success, so a second call does not upload twice.
  if (it->via != "direct" || (it->state != "queued" && it->state != "failed")) return {};
  // Changed under the same lock as the test above, so of two simultaneous callers one sees sending
  // and returns.
  it->state = "sending";
  auto prog = std::make_shared<SupProg>();
  progs[it->localId] = prog;
  // Copied while locked, because the list may be sorted or trimmed once the lock is gone and the
  // pointer would then lead elsewhere.
  SupportItem copy = *it;
  // supportAttempt locks supMu again, so going on with it held would hang the waiting case.
  lock.unlock();
  if (wait) {
    supportAttempt(std::move(copy), std::move(prog));
    return {};
  }
  {
    std::lock_guard r(runMu);
    // Raised before the thread starts; otherwise supWaitIdleForTest could see 0 with an attempt
    // about to begin.
    running++;
  }
  std::thread([copy = std::move(copy), prog = std::move(prog)]() mutable {
    supportAttempt(std::move(copy), std::move(prog));
    std::lock_guard r(runMu);
    running--;
    runCv.notify_all();
  }).detach();
  return {};
}

void supportProcessQueue() {
  std::vector<std::string> due;
  {
    std::lock_guard lock(supMu);
    const Time t = wallNow();
    // Only the ids are collected here, since supportStart takes the lock itself and may reorder
    // the list.
    for (const SupportItem& it : supDB().items)
      if (it.via == "direct" && it.state == "queued" && it.nextTry < t) due.push_back(it.localId);
  }
  for (const std::string& id : due) {
    (void)supportStart(id, true);  // gone meanwhile: nothing to send
    std::lock_guard lock(supMu);
    const SupportItem* it = supFind(id);
    // A network failure would most likely meet the remaining requests too, so they keep their
    // place for the next round. Other errors concern one request and the queue goes on.
    if (it && it->state == "queued" && it->err.starts_with("sup_net")) return;
  }
}

Result<DraftResult> supportDraft(App& a, const SupportItem& it) {
  if (supportAddr().empty()) return fail("sup_unset");
  const Labels& L = labels(it.lang);
  const std::string_view typeLabel = it.type == "problem"    ? L.problem
                                     : it.type == "idea"     ? L.idea
                                     : it.type == "question" ? L.question
                                                             : std::string_view(it.type);
  std::string head;
  for (char32_t c : toRunes(it.text)) {
    if (isUnicodeSpace(c)) {
      // Runs of white space, line breaks included, shrink to one space and leading ones vanish, so
      // the subject stays on one line.
      if (!head.empty() && head.back() != ' ') head += ' ';
    } else {
      appendRune(head, c);
    }
  }
  while (head.ends_with(' ')) head.pop_back();
  // Counted in characters, not bytes, so a Cyrillic letter is not cut in half; a head of 61
  // becomes 60 and an ellipsis.
  if (runeCount(head) > 60) head = std::string(firstRunes(head, 60)) + "…";

  const std::string dir = supDir(it.localId);
  Draft d;
  d.to = {supportAddr()};
  d.subject = fmt::format("Brinmar {} — {}: {}", appVersion, typeLabel, head);
  std::string body = it.text + "\n\n—\n";
  body += fmt::format("{}: {}\n", L.type, typeLabel);
  if (!it.page.empty()) body += fmt::format("{}: {}\n", L.screen, it.page);
  if (!it.email.empty()) body += fmt::format("{}: {}\n", L.reply, it.email);
  body += fmt::format("{}: Brinmar Mail {} · {}\n", L.program, appVersion, osVersion());
  if (!it.shot.empty()) {
    body += fmt::format("{}: {}\n", L.shot, it.shot);
    d.attach.push_back(dir + "/" + it.shot);
  }
  for (const SupportFile& f : it.files) d.attach.push_back(dir + "/" + f.file);
  if (it.diag) {
    if (auto text = readFile(dir + "/diag.json")) {
      const std::string path = dir + "/Brinmar-details.txt";
      // The details are named in the text only if the copy was written; otherwise the draft is
      // made without them.
      if (writeSync(path, *text)) {
        d.attach.push_back(path);
        body += fmt::format("{}: Brinmar-details.txt\n", L.details);
      }
    }
  }
  d.body = std::move(body);
  {
    // The lock covers just the account; the bridge is called after its release.
    std::lock_guard lock(a.mu);
    d.account = a.profile.account;
  }
  return getBridge(a)->CreateDraft(d);
}

// Returns how long to wait when called too soon, and zero when the poll was made or there is no
// target. The force flag skips the gap per request but not kPollGap.
std::chrono::milliseconds supportPoll(bool force) {
  const std::string target = supportTarget();
  if (target.empty()) return {};
  struct Job {
    std::string localId, id, key;
  };
  std::vector<Job> jobs;
  {
    std::lock_guard lock(supMu);
    supDB();
    const Time wall = wallNow();
    if (!polled.isZero() && wall.sub(polled) < kPollGap) {
      using std::chrono::milliseconds;
      // A poll 4 seconds ago leaves 11 to wait. If the clock went back a minute, the difference is
      // negative and the sum of 75 seconds is cut to 15.
      const auto rest = std::chrono::duration_cast<milliseconds>(kPollGap - wall.sub(polled));
      return std::clamp(rest, milliseconds(1), milliseconds(kPollGap));  // the clock may step back
    }
    // Set before the network is used, so a poll that fails offline counts for the gap too.
    polled = wall;
    const Time clock = now();
    for (const SupportItem& it : db.items) {
      // Without an id or key there is nothing to ask with, a demo has no server behind it, and a
      // gone request is unknown to the server.
      if (it.id.empty() || it.key.empty() || it.demo || it.status == "gone") continue;
      if (it.status == "closed" && clock.sub(it.sentAt) > kClosedFor) continue;
      if (!force && wall.sub(it.checked) < kPollEach) continue;
      std::string key = unprotectSecret(it.key);
      // A key that cannot be turned back is skipped for this poll; the stored value stays.
      if (key.empty()) continue;
      jobs.push_back({it.localId, it.id, std::move(key)});
    }
  }
  for (const Job& job : jobs) {
    // The key rides in the address: never log the address or put it in an error.
    NetReq req{.method = "GET",
               .url = target + "/" + pathEscape(job.id) + "?k=" + queryEscape(job.key),
               .headers = {{"User-Agent", "Brinmar/" + std::string(appVersion)},
                           {"Accept", "application/json"}},
               .maxBody = kAnswerMax};
    auto r = netClient(kPollTimeout).send(std::move(req));
    if (!r) break;  // offline: the next check comes with the loop
    Json answer = Json::object();
    if (r->status == 200)
      if (auto j = jsonParse(r->body); j && j->is_object()) answer = std::move(*j);
    std::lock_guard lock(supMu);
    SupportItem* it = supFind(job.localId);
    if (!it) continue;
    // Final: a request marked as gone is left out of later polls, but its text and replies stay in
    // the list.
    if (r->status == 404) {
      it->status = "gone";
    } else if (r->status == 200) {
      it->checked = wallNow();
      if (std::string st = textAt(answer, "status"); !st.empty()) it->status = st;
      const Json* rs = jfind(answer, "replies");
      // Replies are replaced only by a longer list. With 2 stored and 3 in the answer, one is
      // counted as new and the list is rebuilt from the answer; a shorter or equal list changes
      // nothing, so replies already shown are not lost.
      if (rs && rs->is_array() && rs->size() > it->replies.size()) {
        const size_t added = rs->size() - it->replies.size();
        it->replies.clear();
        for (const Json& x : *rs) it->replies.push_back({timeAt(x, "at"), textAt(x, "text")});
        logf("support: {} new reply(ies) to {}", added, it->id);
      }
    } else {
      // Other statuses leave the check time as it was, so the request is due again at the next
      // poll.
      continue;
    }
    // Saved at once, so what this check took survives a stop even if a later call fails.
    supSave();
  }
  return {};
}

void supportWake() {
  // Set before the wake, so that the loop finds it when it comes out of the wait.
  pollNow = true;
  std::lock_guard lock(wakeMu);
  wakePending = true;
  wakeCv.notify_all();
}

void supportLoop(std::stop_token stop) {
  const auto waitFor = [&stop](std::chrono::milliseconds d) {
    std::unique_lock lock(wakeMu);
    wakeCv.wait_for(lock, stop, d, [] { return wakePending; });
    // Cleared after the wait however it ended. A wake that came while the loop was busy is still
    // set at that point and ends the next wait at once.
    wakePending = false;
  };
  {
    std::unique_lock lock(wakeMu);
    // The condition is never true, so only the 20 seconds or a stop end this first wait; a wake
    // meanwhile does not shorten it but stays recorded.
    wakeCv.wait_for(lock, stop, std::chrono::seconds(20), [] { return false; });
  }
  while (!stop.stop_requested()) {
    supportProcessQueue();
    // Read and cleared in one step, so a wake arriving during the poll is kept for the next round.
    const bool force = pollNow.exchange(false);
    const std::chrono::milliseconds rest = supportPoll(force);
    // A check asked for too soon after the last one is made once the gap has passed.
    if (force && rest.count() > 0) {
      // The poll was refused by the gap, so the wish is put back; without this it would be lost,
      // and the user would wait for the ordinary half-hourly check.
      pollNow = true;
      waitFor(rest);
    } else {
      // The ordinary pace, at which due retries are looked for; a wake ends it early.
      waitFor(std::chrono::seconds(60));
    }
  }
}

void supResetForTest() {
  // Waits before taking supMu, since an attempt still running needs that lock to finish and would
  // otherwise write into the fresh store.
  supWaitIdleForTest();
  std::lock_guard lock(supMu);
  db = SupportDB{};
  loaded = false;
  progs.clear();
  polled = Time{};
  pollNow = false;
  std::lock_guard w(wakeMu);
  wakePending = false;
}

// Zero or a negative number restores the usual 60 seconds.
void setSupStallForTest(int seconds) { stallSecs = seconds > 0 ? seconds : 60; }

void supWaitIdleForTest() {
  std::unique_lock lock(runMu);
  runCv.wait(lock, [] { return running == 0; });
}

}  // namespace brinmar
