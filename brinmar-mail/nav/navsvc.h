#pragma once
// The position services beside the live receiver and the phone link: the ship-LAN peers
// (peer.json; a shared key, sealed envelopes over UDP announcements and a small HTTP
// position endpoint) and the AIS poll of the maker's relay (ais.json).

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "nav/gps.h"
#include "platform/json.h"
#include "platform/result.h"
#include "platform/time.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace brinmar {

class gpsSvc;
struct App;
struct RouteCtx;

// The ship a PC belongs to, as the ship-LAN peers compare it: the trimmed IMO number and
// the vesselWords form of the name (JSON imo, name; each left out when empty).
struct peerShip {
  std::string imo, name;
  // An IMO number or a vessel name to compare by.
  bool ok() const;
};
void to_json(Json& j, const peerShip& s);
void from_json(const Json& j, peerShip& s);
// Equal IMO numbers when both have one, else equal non-empty vessel words.
bool sameShip(const peerShip& a, const peerShip& b);

// The peer settings, stored as peer.json (the key protected there).
struct PeerConfig {
  bool share = false, take = false;
  std::string name;
  std::string key;  // XXXX-XXXX-XXXX in memory
  int port = 48680;
  std::string bind;  // a loopback or own LAN address to listen on; empty: the LAN addresses
  std::vector<std::string> peers;
  double staleH = 3;
  bool noMail = false;
  std::string id;  // 16 hex characters

  // Port outside 1..65535 → 48680; staleH outside (0, 72] → 3; the name trimmed and cut to
  // 24 characters, else the host name, else "Brinmar"; an invalid key → a new one; an empty
  // id → a new one; bind trimmed; the peers normalised with the port, bad ones and repeats
  // dropped.
  void normalize();
};
void to_json(Json& j, const PeerConfig& c);  // the key in clear, as the settings card shows it
void from_json(const Json& j, PeerConfig& c);

// The key with letters in upper case and every " ", "-" and "_" removed.
std::string normPeerKey(std::string_view s);
// XXXX-XXXX-XXXX of a valid key (12 of "23456789ABCDEFGHJKMNPQRSTUVWXYZ"), else "".
std::string fmtPeerKey(std::string_view s);
// A new random key in canonical form.
std::string newPeerKey();
// a.b.c.d:port of an IPv4 address (or ::ffff:a.b.c.d) with an optional port from 1 to
// 65535 (defPort without one); "" for anything else.
std::string normPeerAddr(std::string_view s, int defPort);
// The 32-byte secret of a key (PBKDF2-HMAC-SHA256 with a fixed label and count).
std::string peerSecret(std::string_view key);
// The PBKDF2 iteration count of peerSecret.
int peerKeyRounds();
// HMAC-SHA256 of kind, "\n" and payload, as 64 lower-case hex characters.
std::string peerMAC(std::string_view secret, std::string_view kind, std::string_view payload);
// The envelope {s, p, h} of `value`: p its JSON in base64, h peerMAC over p.
std::string peerSeal(std::string_view secret, std::string_view kind, const peerShip& ship,
                     const Json& value);

inline constexpr std::string_view errPeerBadSig = "peer_badsig";
inline constexpr std::string_view errPeerShip = "peer_ship";
// The outcome of opening an envelope: err "" (target filled), errPeerShip (another ship;
// sender set) or errPeerBadSig.
struct peerOpened {
  peerShip sender;
  std::string_view err;
};
peerOpened peerOpen(std::string_view secret, std::string_view kind, const peerShip& own,
                    std::string_view data, Json& target);

// The dotted form of an IPv4 (or ::ffff:a.b.c.d) address; "" for anything else.
std::string dottedIPv4(std::string_view s);
// A private (10/8, 172.16/12, 192.168/16), loopback or link-local IPv4 address, also in the
// ::ffff: form.
bool lanIP(std::string_view addr);
// The private and link-local IPv4 addresses of the network interfaces, in interface order.
std::vector<std::string> privateIPv4();
// 255.255.255.255:port, then the directed broadcast of each private interface address.
std::vector<std::string> broadcastTargets(int port);
// ts within 24 h of `nowUnix` either way.
bool tsOK(int64_t ts, int64_t nowUnix);

// Token buckets per sender key with a failure block: 10 failures within 10 minutes block the
// key for 10 minutes. Past 2,000 keys the unblocked buckets are evicted, oldest first.
class peerLimiter {
 public:
  bool allow(const std::string& key, double perMin, double burst, const Time& now);
  void fail(const std::string& key, const Time& now);
  size_t size() const { return b_.size(); }

 private:
  struct bucket {
    double tokens = 0;
    Time last, failStart, blocked;
    int fails = 0;
  };
  std::map<std::string, bucket, std::less<>> b_;
};

// One entry of the peer table.
struct peerInfo {
  std::string addr, id, name;
  bool manual = false, share = false, take = false;
  bool keyOk = false, badKey = false;
  Time seen, lastFetch, fetchOk;
  std::string err;
  std::optional<PosRec> last;
  int got = 0;
  double clockSec = 0;
  Time annLast;  // not written
};
void to_json(Json& j, const peerInfo& p);

// One position a PC shares (JSON t, la, lo, s, c, src, note, age).
struct peerRec {
  Time t;
  double lat = 0, lon = 0, sog = -1, cog = -1;
  std::string src, note;
  double age = 0;
};
void to_json(Json& j, const peerRec& r);
void from_json(const Json& j, peerRec& r);

// The positions of the log a PC shares at `now`, newest first: a fresh live fix, then log
// records that are no peer's, of the last day, 2 minutes apart for 2 hours and 30 minutes
// apart before; at most max.
std::vector<peerRec> shareRecs(gpsSvc& g, size_t max, const Time& now);
// The time of the newest record that is no peer's; zero without one.
Time latestOwn(gpsSvc& g);

struct PeerStatus {
  PeerConfig config;
  bool running = false;
  std::vector<std::string> listen;
  std::string err;
  peerShip ship;
  bool shipOk = false;
  std::vector<std::string> lanIps;
  std::vector<peerInfo> peers;
  int served = 0, denied = 0;
  Time lastServed;
  std::vector<MailPos> mail;
  std::vector<GPSJump> jumps;
};
void to_json(Json& j, const PeerStatus& s);

// The outcome of one fetch.
struct PeerTest {
  std::string addr, name;
  bool ok = false;
  std::string err;
  int recs = 0, added = 0, jumps = 0;
  std::optional<PosRec> last;
};
void to_json(Json& j, const PeerTest& t);

class HttpListener;

class peerSvc {
 public:
  peerSvc(gpsSvc* gps, std::function<peerShip()> ship);
  ~peerSvc();  // stops the network side
  peerSvc(const peerSvc&) = delete;
  peerSvc& operator=(const peerSvc&) = delete;

  // peer.json over the defaults; saved when it gave no id or no valid key.
  void load();
  // Stops; default settings with a new key and id; table emptied; saved; not restarted.
  void reset();
  PeerConfig Config();
  double StaleH();
  // The peer settings' switch that keeps positions from mail out of the log.
  bool MailOff();
  // Stops, saves and applies the settings, then starts again; a failed save of peer.json
  // ("write_fail") keeps the settings as they were.
  [[nodiscard]] brinmar::Status SetConfig(PeerConfig c);

  // (Re)starts the network side: the UDP port with its announcing and receiving tasks, with
  // share the position endpoint on the bind address (when it is loopback or one of this
  // PC's LAN addresses) or on every LAN address, with take the fetch task.
  void Start();
  void Stop();
  std::vector<PeerTest> FetchAll();
  PeerStatus Status();
  // A query to every announcement target, `wait` for the answers, then FetchAll:
  // {results, peers, running, err}.
  Json Probe(Micros wait);

  // The parts below are the network handlers; tests call them directly.
  PeerTest fetch(const std::string& addr);
  // One datagram from ip:port.
  void onPacket(std::string_view data, const std::string& ip, int port);
  void serveHTTP(const httplib::Request& req, httplib::Response& res);
  // The bound port of the first position endpoint (tests); 0 when none.
  int endpointPort();
  // Tests: the system clock the limiter, the nonces and the time window read; a null
  // function restores it.
  void setSysClockForTest(std::function<Time()> f);

  gpsSvc* const gps;
  const std::function<peerShip()> ship;

 private:
  struct run;
  struct udpSock;
  Time sysNow();
  // Writes peer.json (the key protected); a failure is logged and returned. Caller holds mu.
  [[nodiscard]] brinmar::Status saveCfg();
  // Caller holds mu: derives from the new settings and follows them in the peer list.
  void applyCfg(bool keyChanged);
  void derive();
  // The secret of the current key, derived at its first use; the caller holds no lock.
  std::string keySecret();
  // peer.json's protected key is opened at its first use, not at the start (the cipher's
  // set-up is a few milliseconds): openKey opens it without the lock, keyNow under it (the
  // caller holds mu). One that does not open, like a missing one, gives way to a new key,
  // which is saved.
  void openKey();
  void keyNow();
  void takeKey(std::string_view plain);
  bool nonceOK(const std::string& n, const Time& at);
  std::string annPayload(std::string_view kind, peerShip& own);
  void sendAnn(std::string_view kind, const std::vector<std::string>& targets);
  std::vector<std::string> annTargets();
  void prune();
  void annLoop(std::shared_ptr<run> r);
  void udpLoop(std::shared_ptr<udpSock> sock, std::shared_ptr<run> r, uint64_t gen);
  void fetchLoop(std::shared_ptr<run> r);
  // A fetch; one of the fetch task ends when its run is stopped.
  PeerTest fetchOne(const std::string& addr, const std::shared_ptr<run>& r);
  // Ends the run; with wait its servers and tasks (and those an earlier halt left) are
  // stopped and joined, else left for the next halt that waits. The caller holds startMu.
  void halt(bool wait);

  std::mutex startMu;  // one Start or Stop at a time; taken before mu
  std::mutex mu;
  PeerConfig cfg;       // cfg.key is "" while `sealed` is set
  std::string sealed;   // the stored form of the key until it is opened
  std::string secret;  // empty until derived
  std::map<std::string, peerInfo, std::less<>> peers;
  std::shared_ptr<udpSock> udp;
  std::vector<std::unique_ptr<HttpListener>> srvs;
  std::shared_ptr<run> cur;
  std::vector<std::thread> tasks;
  std::vector<std::unique_ptr<HttpListener>> leftSrvs;  // of runs ended without waiting
  std::vector<std::thread> leftTasks;
  bool running = false;
  std::vector<std::string> listen;
  std::string err;
  uint64_t gen = 0;
  peerLimiter lim;
  std::map<std::string, Time, std::less<>> nonces;
  int served = 0, denied = 0;
  Time lastSrv;
  std::mutex clockMu;  // guards sysClock; taken last
  std::function<Time()> sysClock;
};
std::unique_ptr<peerSvc> newPeerSvc(gpsSvc* gps, std::function<peerShip()> ship);

class phoneSvc;

// ais.json.
struct AISConfig {
  bool off = false;
  std::string mmsi;  // typed on the card, cleaned; empty: the ship data's
};
void to_json(Json& j, const AISConfig& c);
void from_json(const Json& j, AISConfig& c);

struct AISStatus {
  bool enabled = false;
  std::string mmsi, mmsiSrc, shipMmsi, name;
  std::optional<PosRec> last;
  double ageSec = 0;
  bool stale = false, noCov = false;
  Time polled;
  std::string err;
  int added = 0;
};
void to_json(Json& j, const AISStatus& s);

// Trimmed, every blank, hyphen and no-break space removed.
std::string cleanMMSI(std::string_view v);
// 9 digits, the first not 0.
bool validMMSI(std::string_view v);
// The ship's MMSI as the documents module knows it; unset until the module is mounted.
// Set once before serving starts (shell), only read afterwards.
extern std::function<std::string()> aisShipMMSI;

// The relay's answer for one MMSI.
struct aisAnswer {
  bool found = false;
  std::string name;
  double lat = 0, lon = 0;
  std::optional<double> sog, cog;
  int64_t t = 0;  // Unix ms
  bool noCov = false;
  std::string detail;
};
void from_json(const Json& j, aisAnswer& a);
// GET <phoneBase>/api/ais/position?mmsi=…: 503 "ais_off"; other failures "ais_net".
[[nodiscard]] Result<aisAnswer> aisPull(const std::string& mmsi);
// The log record of an answer with a position; none without one.
std::optional<PosRec> aisRec(const aisAnswer& a, const std::string& mmsi);

class aisSvc {
 public:
  aisSvc() = default;
  ~aisSvc();  // stops the poll task
  aisSvc(const aisSvc&) = delete;
  aisSvc& operator=(const aisSvc&) = delete;

  void load();
  // The typed MMSI with "card", else the ship data's with "ship", else two empty texts.
  std::pair<std::string, std::string> mmsi();
  AISStatus Status(double staleH);
  // "ais_mmsi" for a typed MMSI that is not valid, or a failed save of ais.json ("write_fail"):
  // nothing changed. Else saves and restarts.
  [[nodiscard]] brinmar::Status SetConfig(bool enabled, const std::string& mmsi);
  // The poll task (on, and not in mock or demo mode): a poll after 20 s, then every 300 s.
  void Start();
  void Stop();
  // One pull into the log; the number added.
  [[nodiscard]] Result<int> Poll();

  gpsSvc* gps = nullptr;

 private:
  [[nodiscard]] brinmar::Status save();  // caller holds mu; a failure is also logged
  void halt();  // caller holds startMu
  std::mutex mu;
  std::mutex pollMu;   // one poll at a time; taken before mu
  std::mutex startMu;  // one Start or Stop at a time; taken before mu
  AISConfig cfg;
  std::string name;
  bool noCov = false;
  Time polled;
  std::string err;
  int added = 0;
  std::shared_ptr<StopSig> stop;
  std::thread task;
};

// Deletes the route planner's stored plan (navplan.json); a missing file is no error.
void removeNavPlan();

}  // namespace brinmar
