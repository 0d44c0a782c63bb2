#pragma once
// The phone position link: the pairing code and link, the pull from the position relay and
// the base addresses and request headers of every call to the maker's web services.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "nav/gps.h"
#include "platform/json.h"
#include "platform/net_post.h"
#include "platform/result.h"
#include "platform/time.h"

namespace brinmar {

// The maker's position relay and weather service, without a trailing "/".
std::string phoneBase();
std::string wxBase();
// In sample mode only: BRINMAR_GPS_URL and BRINMAR_WX_URL replace them when they pass
// remoteURLOK (HTTPS, or HTTP to a loopback host), trailing "/" removed.
void testBaseURLs();
// Whether the weather service's address is a test service's (BRINMAR_WX_URL taken, or set by a
// test).
bool wxBaseReplaced();
// Tests: sets the base addresses; "" restores the default.
void setBaseURLsForTest(const std::string& phone, const std::string& wx);
// The User-Agent and Accept headers of every call to the maker's services.
void brinmarHeaders(std::vector<std::pair<std::string, std::string>>& headers);

// A pairing code: 16 of the 32 symbols A-Z without I and O, then 2-9.
std::string newPhoneCode();
bool validPhoneCode(std::string_view s);

// phone.json; the code stored protected.
struct PhoneConfig {
  bool enabled = false;
  std::string code;
  int64_t since = 0;  // newest fix time pulled, Unix ms
  Time created;
};
void to_json(Json& j, const PhoneConfig& c);
// A code stored without the protection's prefix is read as the plain code.
void from_json(const Json& j, PhoneConfig& c);

// One fix as the relay returns it.
struct PhoneFix {
  int64_t t = 0;  // Unix ms
  double lat = 0, lon = 0;
  std::optional<double> acc, sog, cog;  // m, kn, °T
  std::string dev;
};
void from_json(const Json& j, PhoneFix& f);

struct PhoneStatus {
  bool enabled = false;
  std::string code, link;
  std::optional<PosRec> last;
  std::string dev;
  std::optional<double> acc;
  double ageSec = 0;
  bool stale = false;
  Time polled;
  std::string err;
  int added = 0;
};
void to_json(Json& j, const PhoneStatus& s);

// Records from relay fixes (sorted by time in place): bad coordinates and accuracy above
// 500 m dropped, 5 decimals, note "<dev> ±<acc> m"; speed and course derived from the
// previous record (`last` for the first) when missing and 3 min to 3 h lie between them.
std::vector<PosRec> phoneRecs(std::vector<PhoneFix>& fixes, const std::optional<PosRec>& last);
// GET <phoneBase>/api/gps/pull?c=<code>&since=<ms>: 404 and an empty body are no fixes; other
// statuses "phone_net" "HTTP %d"; a reply that is not JSON "phone_net" "bad reply: …" (at most
// 1 MiB read); network failures "phone_net" with their text, the code never in it.
[[nodiscard]] Result<std::vector<PhoneFix>> phonePull(const std::string& code, int64_t since);

class phoneSvc {
 public:
  phoneSvc() = default;
  ~phoneSvc();  // stops the poll task
  phoneSvc(const phoneSvc&) = delete;
  phoneSvc& operator=(const phoneSvc&) = delete;

  // Reads phone.json; a missing or invalid code is replaced by a new one and saved.
  void load();
  // Caller holds mu; a failure is logged "save phone.json: %v" and returned.
  [[nodiscard]] brinmar::Status save();
  // Stops the task; disabled, a new code, since 0; status cleared; saved.
  void reset();
  PhoneStatus Status(double staleH);
  // Sets the switch, with newCode a new code; saves and restarts. A failed save of phone.json
  // ("write_fail") keeps the settings as they were.
  [[nodiscard]] brinmar::Status SetConfig(bool enabled, bool newCode);
  // Stops the task, then starts it when enabled: a poll at once, then every 60 s.
  void Start();
  void Stop();
  // One pull into the log; the number added. "phone_code" for an invalid code.
  [[nodiscard]] Result<int> Poll();

  gpsSvc* gps = nullptr;

 private:
  std::mutex mu;
  PhoneConfig cfg;
  std::optional<PosRec> last;
  std::string lastDev;
  std::optional<double> lastAcc;
  Time polled;
  std::string err;
  int added = 0;
  std::shared_ptr<StopSig> stop;
  std::thread task;
  std::mutex pollMu;   // one poll at a time; taken before mu
  std::mutex startMu;  // one Start or Stop at a time, so one task; taken before mu
  // Ends the task and waits for it; the caller holds startMu.
  void halt();
};

}  // namespace brinmar
