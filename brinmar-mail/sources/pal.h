#pragma once
// The PAL4 link: the ship's choice of maintenance system, the sign-in through PAL4's login form
// (authorization code with PKCE), the protected refresh token, gateway calls, the reads, the
// six-hourly read cycle and the copy of what was read into the program's registers.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/json.h"
#include "platform/result.h"
#include "platform/time.h"
#include "sources/cdp.h"

namespace brinmar {

struct App;
struct PosRec;

// pal.json. The refresh token only in protectSecret's form; the password never.
struct PALConfig {
  std::string system, base, user, mode, refresh;
  bool autoRead = false;  // JSON "auto", always written
  bool noCopy = false;
};
void to_json(Json& j, const PALConfig& c);
void from_json(const Json& j, PALConfig& c);

struct PMSSystem {
  std::string id, name, vendor;
  bool direct = false;
};
void to_json(Json& j, const PMSSystem& s);
// The fixed table of maintenance systems; only "pal4" has a direct link.
const std::vector<PMSSystem>& pmsSystems();

struct PALJob {
  int64_t id = 0;
  std::string no, equip, code, title, status, priority, freq, due, last, state;
};
struct PALDefect {
  std::string no, title, equip, code, section, status, priority, issued, due, rank, desc;
};
struct PALCounter {
  std::string equip, code;
  double hours = 0;
  std::string date;
};
struct PALCrew {
  int64_t empId = 0, tourId = 0;
  std::string family, given, rank, nat, dob, passport, passExp, seamanBook, sbExp, signOn, relief;
};
struct PALCert {
  std::string name, type, term, issued, expires;
};
struct PALFuel {
  std::string grade;
  double rob = 0, cons = 0;
};
struct PALVoyage {
  std::string leg, port, eta, etb, ets, logNo, logType;
  Time logUtc;  // zero when unknown
  std::optional<double> lat, lon, dist, speed, daysTo;
  std::vector<PALFuel> fuel;
};
// Hours of rest: person key ("FAMILY GIVEN") → date → 48 cells of "0"/"1".
using PALRest = std::map<std::string, std::map<std::string, std::string>>;
// pal_data.json: what the last accepted read gave.
struct PALData {
  Time at;
  std::string vessel;
  std::vector<PALJob> jobs;
  std::vector<PALDefect> defects;
  std::vector<PALCounter> counters;
  std::vector<PALCrew> crew;
  std::vector<PALCert> certs;
  PALRest rest;
  std::optional<PALVoyage> voyage;
  std::map<std::string, std::string> errs;  // part → error text of the last read
};
void to_json(Json& j, const PALJob& v);
void from_json(const Json& j, PALJob& v);
void to_json(Json& j, const PALDefect& v);
void from_json(const Json& j, PALDefect& v);
void to_json(Json& j, const PALCounter& v);
void from_json(const Json& j, PALCounter& v);
void to_json(Json& j, const PALCrew& v);
void from_json(const Json& j, PALCrew& v);
void to_json(Json& j, const PALCert& v);
void from_json(const Json& j, PALCert& v);
void to_json(Json& j, const PALFuel& v);
void from_json(const Json& j, PALFuel& v);
void to_json(Json& j, const PALVoyage& v);
void from_json(const Json& j, PALVoyage& v);
void to_json(Json& j, const PALData& v);
void from_json(const Json& j, PALData& v);

// The outcome of one merge into a register.
struct PALApplied {
  int added = 0, updated = 0, same = 0, removed = 0;
  std::vector<std::string> skipped;  // "<name>: <reason>"
};
void to_json(Json& j, const PALApplied& v);

// The token endpoint's reply.
struct palTok {
  std::string access_token, refresh_token;
  int64_t expires_in = 0;
  std::string error, error_description;
};

// One form of PAL4's login page.
struct palForm {
  std::string id, action;
  std::vector<std::pair<std::string, std::string>> fields;  // in page order, names unique
  std::vector<std::pair<std::string, std::string>> roles;   // option value, label
  const std::string* field(std::string_view name) const;
};

// Page reading of the login page.
std::map<std::string, std::string> palAttrs(std::string_view tag);
std::vector<palForm> palForms(std::string_view page);
std::string palPageError(std::string_view page);
// Runs of ASCII white space as one blank, trimmed.
std::string palSqueeze(std::string_view s);

// The PAL4 address as scheme, "://" and host with port. "pal_base" (no detail when blank, else
// the text as tried).
[[nodiscard]] Result<std::string> palBase(std::string_view text);
// n secure random bytes in URL-safe base64 without padding.
std::string randToken(size_t n);
// The string claims of a JSON Web Token's payload (unverified); empty when it does not read.
std::map<std::string, std::string> jwtClaims(std::string_view token);

// The sign-in client's redirect policy along one chain. The silent-login page (path in any
// letter case) is never asked: its redirect, whose Location carries the code or the sign-in
// error, is the answer (false). No step from https to http and no body carried to another
// origin than `bodyOrigin` ("pal_page" naming the address or host); past kMax redirects
// "pal_net" "too many redirects".
struct palRedirects {
  static constexpr int kMax = 12;
  std::string at;          // the address asked last
  std::string bodyOrigin;  // the origin a posted body may go to; "" for a GET chain
  int followed = 0;
  [[nodiscard]] Result<bool> operator()(const std::string& to, bool withBody);
};

// One PAL4 row, read leniently.
struct palRow {
  Json j;  // an object
  // The first usable value among the names as text (numbers in shortest plain form, white
  // space runs joined, trimmed); "" when none.
  std::string s(std::initializer_list<std::string_view> names) const;
  std::optional<double> n(std::string_view name) const;
  // s(names) as YYYY-MM-DD: "" for a date before 1901, normDate's reading otherwise.
  std::string d(std::initializer_list<std::string_view> names) const;
};
// The rows of an answer: an array of objects, or an object's `data` then `items` lists.
[[nodiscard]] Result<std::vector<palRow>> palRows(const Json& raw);
// (family, given) of a PAL4 name: "X, Y Z" or "X Y Z".
std::pair<std::string, std::string> palSplitName(std::string_view text);
// 48 cells of a 24-, 48- or 96-character schedule; none for another length.
std::optional<std::string> palCells(std::string_view schedule);
// Signed degrees: negative for the direction "S" or "W" (trimmed, any case).
double palPos(std::string_view dir, double deg, double min);
// The matching key of a name: commas, full stops and hyphens as blanks, lower case, one blank.
std::string palNameKey(std::string_view text);
// The position record a voyage's latest log gives: none without position or log time, or
// when the log is more than 7 days before `now`.
std::optional<PosRec> palPosRec(const std::optional<PALVoyage>& v, const Time& now);

// The four merges; a failed save of the register ("write_fail") puts it back as it was. The
// caller holds a.mu.
[[nodiscard]] Result<PALApplied> applyPALCrew(App& a, const std::vector<PALCrew>& list, bool drop);
[[nodiscard]] Result<PALApplied> applyPALCerts(App& a, const std::vector<PALCert>& list);
[[nodiscard]] Result<PALApplied> applyPALCounters(App& a, const std::vector<PALCounter>& list);
[[nodiscard]] Result<PALApplied> applyPALRest(App& a, const PALRest& rest);
// Every merge of `d` under a.mu (taken here), then the position outside it. The caller holds
// neither a.mu nor the service's mu.
std::map<std::string, PALApplied> palCopyAll(App& a, const PALData& d);

// What Status reports.
struct PALStatus {
  PALConfig cfg;
  bool linked = false, syncing = false;
  std::optional<Time> at;
  std::string vessel;
  std::map<std::string, int> counts;
  int overdue = 0, dueSoon = 0, certsSoon = 0, openDefects = 0;
  std::map<std::string, std::string> errs;
  std::string err;
  std::map<std::string, PALApplied> copied;
  std::optional<Time> copiedAt;
  std::optional<PALVoyage> voyage;
};
void to_json(Json& j, const PALStatus& s);

// The link service, one per process (palGet). Locks: syncMu (one read at a time, held across
// the read and its after-read hook) above App::mu; mu is a leaf, never held across a request
// or while App::mu is taken.
class palSvc {
 public:
  palSvc();  // loads pal.json and pal_data.json
  ~palSvc();

  [[nodiscard]] Status SetSystem(std::string_view id);
  // "pms_nodirect" (detail the chosen id) unless the system has a direct link.
  [[nodiscard]] Status direct();
  [[nodiscard]] Result<std::vector<std::pair<std::string, std::string>>> Roles(
      std::string_view base);
  // Signs in with PAL4's login form. "pms_nodirect", "pal_base", "pal_need", "pal_net",
  // "pal_page", "pal_login", "pal_relogin".
  [[nodiscard]] Status Login(std::string_view base, std::string_view user, std::string_view pass,
                             std::string_view mode);
  // The address and a valid access token, refreshed when under 120 s are left or `force`.
  [[nodiscard]] Result<std::pair<std::string, std::string>> bearer(bool force);
  // One gateway request: the answer's raw JSON (a bare array, the envelope's `result`, or the
  // whole object). "pal_net", "pal_api", "pal_relogin". Called inside a read (syncMu).
  [[nodiscard]] Result<Json> call(std::string_view method, std::string_view path,
                                  const std::optional<Json>& body);
  void Logout();
  void SetAuto(bool on);
  void SetCopy(bool on);
  void setErr(const BErr& e);
  std::string accessTok();
  std::optional<PALData> Data();
  PALStatus status();

  // The reads; each gives its list or the first error.
  [[nodiscard]] Result<std::vector<PALJob>> readJobs(const Time& today);
  [[nodiscard]] Result<std::vector<PALDefect>> readDefects();
  [[nodiscard]] Result<std::vector<PALCounter>> readCounters();
  [[nodiscard]] Result<std::vector<PALCrew>> readCrew(const Time& today);
  [[nodiscard]] Result<std::vector<PALCert>> readCerts();
  [[nodiscard]] Result<PALRest> readRest(const std::vector<PALCrew>& crew, const Time& today);
  [[nodiscard]] Result<std::optional<PALVoyage>> readVoyage(const Time& today);
  std::string vesselObj();

  // One read of every part; on refusal the previous data with "pal_api".
  struct SyncOut {
    std::optional<PALData> data;
    Status st;
  };
  SyncOut Sync();
  // Whether the loop reads now: PAL4 chosen, auto on, a refresh token, data missing or at
  // least 359 min old on the service's clock.
  bool readDue();
  // Starts the background loop (first check after 120 s, then every 30 min).
  void start();
  void stop();

  // Called by Sync after an accepted read, on the reading task, syncMu held.
  std::function<void(const PALData&)> onSync;
  // The system clock (token expiry, age of the data); tests set their own.
  std::function<Time()> clock;
  // Waits `d` or until stop; false on stop. Tests set their own, so the loop never sleeps.
  std::function<bool(std::chrono::milliseconds d)> wait;
  // Records an automatic copy for the status.
  void setCopied(std::map<std::string, PALApplied> c, const Time& at);
  bool noCopy();

 private:
  Time sysNow() const;
  void saveCfg();  // mu held
  [[nodiscard]] Status signIn(std::string_view base, std::string_view user, std::string_view pass,
                              std::string_view mode);
  [[nodiscard]] Result<palTok> token(const std::string& base, const std::string& form);
  void loop();

  std::mutex mu;
  std::mutex syncMu;
  PALConfig cfg;
  std::optional<PALData> data;
  std::string access;
  Time exp;
  std::string err;
  bool syncing = false;
  std::map<std::string, PALApplied> copied;
  Time copiedAt;

  std::mutex stopMu;
  std::condition_variable stopCv;
  bool stopped = false;
  std::thread loopThread;
};

// The process's one service, made on first use; the test's own while setPalForTest holds one.
palSvc& palGet();
// Tests: palGet answers `s` until it is set back to nullptr.
void setPalForTest(palSvc* s);

}  // namespace brinmar
