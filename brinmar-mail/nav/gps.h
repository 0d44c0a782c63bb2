#pragma once
// The live position service: receiver settings (gps.json), the position log (poslog.json),
// the receive tasks over UDP, TCP and serial, fix acceptance and the status snapshot.

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "nav/nmea.h"
#include "platform/json.h"
#include "platform/result.h"
#include "platform/time.h"

namespace brinmar {

// The receiver settings, stored as gps.json.
struct GPSConfig {
  bool enabled = false;
  std::string mode = "udp";  // "udp", "tcp" or "serial"
  int udpPort = 10110;
  std::string bind;     // empty = every address
  std::string tcpAddr;  // host:port
  int logMin = 10;      // minutes between live fixes written to the log
  int freshMin = 5;     // minutes a fix stays fresh
  bool sim = false;
  std::string comPort;  // "COM3"
  int baud = 0;         // 4800 after normalize
  bool noAuto = false;  // the USB detection must not switch reception on
  bool isAuto = false;  // JSON "auto": made by the USB detection

  // Mode other than "tcp"/"serial" → "udp"; COM port trimmed and upper-cased; baud outside
  // 1200..921600 → 4800; UDP port outside 1..65535 → 10110; logMin and freshMin outside
  // 1..120 → 10 and 5; bind and TCP address trimmed.
  void normalize();
};
void to_json(Json& j, const GPSConfig& c);
void from_json(const Json& j, GPSConfig& c);

// One record of the position log. `src` empty or "gps" is the ship's own receiver.
struct PosRec {
  Time t;
  double lat = 0, lon = 0;
  double sog = -1, cog = -1;  // kn, °T; -1 = unknown
  std::string src, note, via, orig;
};
void to_json(Json& j, const PosRec& r);  // keys t, la, lo, s, c, src, note, via, orig
void from_json(const Json& j, PosRec& r);

// One refused position jump.
struct GPSJump {
  Time at;
  double dist = 0;  // NM, 1 decimal
  int speed = 0;    // kn needed, at most 9999
  double lat = 0, lon = 0;
  std::string src;
};
void to_json(Json& j, const GPSJump& g);

// The outcome of offering one outside record to the log.
struct AddResult {
  bool added = false;
  std::string reason;           // "range", "future", "dup", "jump" or "old"; empty when added
  std::optional<GPSJump> jump;  // with "jump" only
  PosRec rec;                   // as offered, its time cut to whole seconds
};
void to_json(Json& j, const AddResult& r);

struct GPSStatus {
  GPSConfig config;
  bool running = false;
  std::string listenOn, err;
  bool connected = false;
  std::optional<NavFix> fix;
  bool fresh = false;
  int64_t ageSec = 0;
  int lines = 0, bad = 0;
  std::map<std::string, int> counts;
  Time lastLine;
  std::vector<GPSJump> jumps;
  size_t logN = 0;
  std::optional<PosRec> lastLog;
  std::optional<double> clockSec;  // seconds the PC clock is ahead of the receiver's
  // The receiver time of the last fix refused as more than 10 minutes ahead of the clock,
  // until a fix is accepted (JSON "future", left out when absent).
  std::optional<Time> future;
};
void to_json(Json& j, const GPSStatus& s);

// Whether `q` lies impossibly far from `p` for the time between them: a jump beyond 2 NM
// faster than max(30, 8 + 1.6 × p's speed) kn (40 kn when p's speed is unknown).
std::optional<GPSJump> posJump(const PosRec& p, const PosRec& q);

// One stop of the ship in a position log; End is the zero time while it is still open.
struct gpsStop {
  Time Start, End;
};
void to_json(Json& j, const gpsStop& s);
// The stops of 30 minutes or more in records ordered by time whose start lies strictly
// between from and to.
std::vector<gpsStop> gpsStops(const std::vector<PosRec>& recs, const Time& from, const Time& to);

// A stop signal the receive tasks poll beside their socket or port; raised once.
class StopSig {
 public:
  StopSig();
  ~StopSig();
  StopSig(const StopSig&) = delete;
  StopSig& operator=(const StopSig&) = delete;
  void raise();
  bool raised() const;
  int fd() const { return fd_; }  // readable once raised

 private:
  int fd_ = -1;
};

// Waits `d` or until `stop` (may be null) is raised; true when raised. Every wait of the
// receivers goes through it. Tests: setGpsWaitForTest replaces it; nullptr restores it.
bool gpsWait(const StopSig* stop, Micros d);
void setGpsWaitForTest(std::function<bool(const StopSig*, Micros)> f);
// Tests: the private listening time of Test (3 s); zero restores it.
void setGpsListenForTest(Micros d);

// One position of the own ship found in a mail (JSON keys mailId, subject, folder, own, recv,
// t, tsrc, lat, lon, sog, cog, line, status).
struct MailPos {
  std::string mailId, subject, folder;
  bool own = false;
  Time recv, t;          // t in UTC
  std::string tsrc;      // "utc", "lt", "noon" or "mail"
  double lat = 0, lon = 0;
  double sog = -1, cog = -1;
  std::string line;    // the normalised line read, at most 160 characters
  std::string status;  // "added" or the checked add's refusal; left out when empty
};
void to_json(Json& j, const MailPos& m);

class serialPort;
struct nmeaSim;

// Refused live fixes that agree among themselves, one after another; they become the new
// reference once they span kTakeEpochs receiver times and kTakeSpread (gps.cpp).
struct RefusedRun {
  Time first;                  // receiver time of its first fix
  std::optional<PosRec> last;  // its newest fix
  int epochs = 0;              // distinct receiver times in it
  bool empty() const { return !last; }
  void clear() { *this = {}; }
};

// The service. Lock order: App::mu, then mu, then the store lock.
class gpsSvc {
 public:
  gpsSvc();
  ~gpsSvc();  // stops the tasks
  gpsSvc(const gpsSvc&) = delete;
  gpsSvc& operator=(const gpsSvc&) = delete;

  // Under the lock: gps.json (normalised) and poslog.json (sorted); the readable records
  // of a damaged log are kept and the dropped lines counted in the program log.
  void load();
  // Caller holds mu. Failures are logged "save gps.json: %v", "save poslog: %v"; saveCfg's
  // is also returned ("write_fail").
  [[nodiscard]] brinmar::Status saveCfg();
  void saveLog();
  // Caller holds mu: appends `r` when forced, when the log is empty, when logMin minutes
  // have passed since the newest record, or when it is more than 1 minute older than it and
  // logMin minutes after the record it follows; keeps the newest 20,000 and saves.
  void maybeLog(bool force, PosRec r);
  GPSStatus Status();
  // Logs the current fix at once; "gps_nofix" without a fresh fix.
  [[nodiscard]] Result<PosRec> LogNow();
  // The records with from ≤ t ≤ to; a zero side is open.
  std::vector<PosRec> Log(const Time& from, const Time& to);
  // Receiver stopped, default settings, empty log and counters; both files saved.
  void reset();

  // The checked add of an outside record (mail, peers, phone, AIS, PAL4, manual entry):
  // refuses "range", "future" (beyond now + 10 min), "dup" (under 120 s from any record),
  // "jump" (an impossible run from or to a neighbour; kept in the jump list unless forced)
  // and "old" (older than every record of a full log). Saves the log when added.
  AddResult AddChecked(bool force, PosRec rec);
  // The checked add of each record in order under one hold of the lock, without force; the
  // log is saved once when any was added.
  std::vector<AddResult> AddBatch(std::vector<PosRec> recs);
  // Removes outside records (manual, mail, peer, phone, AIS, PAL4) of source `clearSrc` or
  // at one of `times`; never the receiver's. The number removed; saved when above 0.
  int DeleteRecs(const std::vector<Time>& times, const std::string& clearSrc);
  // The newest record of the source "phone".
  std::optional<PosRec> lastPhone();
  // The last search of the mail for positions, newest first; both copy under mu.
  void setMailFound(std::vector<MailPos> found);
  std::vector<MailPos> MailFound();

  // (Re)starts reception for the stored settings; errors show in the status.
  void Start();
  // Ends every receive task and waits for them; counters, fix and log are kept.
  void Stop();
  // Feeds received text (CR/LF separated) with its PC receive time.
  void Feed(std::string_view text, const Time& recv);
  // "usb" in serial mode without the simulator, else "gps".
  std::string FixTag();
  // The receiver test of settings `s` (reply of the test route).
  Json Test(GPSConfig s);

  // Starts the automatic USB detection task (not in mock or demo mode).
  void autoUSBStart();
  // One pass of it over the ports not yet in `tried`; true when finished.
  bool autoUSBOnce(std::vector<std::string>& tried, Micros listen);
  bool cfgEnabled();

  // The members below are guarded by mu; the demo seeding and the tests set them
  // directly under it.
  std::mutex mu;
  GPSConfig cfg;
  std::unique_ptr<nmeaAcc> acc;
  std::vector<PosRec> log;  // by time, oldest first
  std::optional<PosRec> lastGood;
  std::vector<GPSJump> jumps;   // oldest first, at most 20
  RefusedRun refused;           // the newest run of refused fixes that agree
  Time futureFix;               // GPSStatus::future; zero when none
  bool running = false;
  std::string listenOn, err;
  int lines = 0, bad = 0;
  Time lastLine;
  std::shared_ptr<nmeaSim> sim;
  std::vector<MailPos> mailFound;

 private:
  // Ends the tasks of the last start and waits for them; caller holds startMu_.
  void halt();
  void feedLocked(std::string_view text, const Time& recv, bool test);
  // The checked add over log[front…]; a record the cap drops raises `front` instead of being
  // erased, so a batch shifts the log once.
  AddResult addLocked(bool force, PosRec rec, size_t& front);
  void onFix();
  void udpLoop(int sock, std::shared_ptr<StopSig> stop, uint64_t gen);
  void tcpLoop(std::string addr, std::shared_ptr<StopSig> stop, uint64_t gen);
  void serialLoop(std::string port, int baud, std::shared_ptr<StopSig> stop, uint64_t gen);
  bool current(uint64_t gen) const { return gen == gen_; }
  // Marks a task's end under mu: not running when it ran for the current start.
  void ended(uint64_t gen, const std::string& why);

  std::mutex startMu_;  // one Start or Stop at a time; taken before mu
  std::shared_ptr<StopSig> stop_;
  std::shared_ptr<serialPort> sport_;
  uint64_t gen_ = 0;
  std::vector<std::thread> tasks_;
  std::shared_ptr<StopSig> autoStop_;
  std::thread auto_;
};

}  // namespace brinmar
