// The ship-LAN peers on the network: LAN addresses, the limiter, the nonce memory, the UDP
// announcements, the position endpoint and the fetches, start and stop, status and test.

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "core/clock.h"
#include "nav/navsvc.h"
#include "platform/base64.h"
#include "platform/gate.h"
#include "platform/listener.h"
#include "platform/log.h"
#include "platform/mux.h"
#include "platform/names.h"
#include "platform/net_post.h"
#include "platform/text.h"

namespace brinmar {
namespace {

using std::chrono::minutes;
using std::chrono::seconds;

// Past this many keys, a new key triggers an eviction in peerLimiter::allow. With 2001 buckets
// held, a new key removes 501 of them, so evictions come in batches rather than with each
// newcomer.
constexpr size_t kLimiterKeys = 2000;
constexpr size_t kLimiterLow = 1500;  // eviction goes down to this many keys
constexpr size_t kNonces = 20000;
constexpr size_t kBadEntries = 16;    // "bad:" entries kept, oldest dropped
// 256 << 10 is 262144 bytes, the most that fetchOne lets a peer's reply body take.
constexpr size_t kReplyMax = 256 << 10;
constexpr const char* kPosPath = "/bxpeer/v1/pos";

double secs(Micros d) { return std::chrono::duration<double>(d).count(); }

// Halves away from zero.
double roundSec(Micros d) { return std::round(secs(d)); }

// Trims before counting, so leading spaces don't use up the n characters, and again afterwards,
// because the cut itself can leave a space at the end.
std::string cut(std::string_view s, size_t n) {
  return std::string(trimSpace(firstRunes(trimSpace(s), n)));
}

// Drops the fraction of a second and keeps the time's own UTC offset.
Time wholeSecond(const Time& t) { return Time::fromUnix(t.unix(), t.offsetMin); }

// The interface addresses: (address, mask) in interface order; none on an error.
std::vector<std::pair<in_addr, in_addr>> ifaceV4() {
  std::vector<std::pair<in_addr, in_addr>> out;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return out;
  for (ifaddrs* i = list; i; i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
    in_addr mask{};
    if (i->ifa_netmask && i->ifa_netmask->sa_family == AF_INET)
      mask = reinterpret_cast<const sockaddr_in*>(i->ifa_netmask)->sin_addr;
    out.emplace_back(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr, mask);
  }
  ::freeifaddrs(list);
  return out;
}

// The indexes of the interfaces that hold one of the addresses (dotted IPv4), and of the
// loopback interfaces.
void ifaceIndexes(const std::vector<std::string>& addrs, std::vector<unsigned>& holding,
                  std::vector<unsigned>& loops) {
  ifaddrs* list = nullptr;
  // On an error both lists stay empty, and a filtered udpSock with empty lists accepts no
  // datagram.
  if (::getifaddrs(&list) != 0) return;
  for (ifaddrs* i = list; i; i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !i->ifa_name) continue;
    const unsigned idx = ::if_nametoindex(i->ifa_name);
    // if_nametoindex returns 0 when the interface has vanished since the list was read; 0 is never
    // a real index.
    if (idx == 0) continue;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr, text,
                sizeof(text));
    // The comparison is on text, so addrs must hold plain dotted form, as dotted() and
    // privateIPv4() produce. An interface with two matching addresses is added twice, which
    // changes nothing for a membership test.
    if (std::find(addrs.begin(), addrs.end(), text) != addrs.end()) holding.push_back(idx);
    if (i->ifa_flags & IFF_LOOPBACK) loops.push_back(idx);
  }
  ::freeifaddrs(list);
}

std::string dotted(in_addr a) {
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &a, text, sizeof(text));
  return text;
}

bool privateV4(uint32_t a) {
  return (a >> 24) == 10 || (a >> 20) == (172u << 4 | 1) || (a >> 16) == (192u << 8 | 168);
}
bool linkLocalV4(uint32_t a) { return (a >> 16) == (169u << 8 | 254); }

bool loopbackV4(std::string_view s) {
  const std::string d = dottedIPv4(s);
  return !d.empty() && d.starts_with("127.");
}

// a.b.c.d:port as a socket address.
std::optional<sockaddr_in> udpAddr(const std::string& target) {
  // Only numeric IPv4 targets pass. A host name fails inet_pton and gives nullopt, and sendAnn
  // then skips that target.
  const size_t colon = target.rfind(':');
  if (colon == std::string::npos) return std::nullopt;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  if (::inet_pton(AF_INET, target.substr(0, colon).c_str(), &sa.sin_addr) != 1)
    return std::nullopt;
  const std::string p = target.substr(colon + 1);
  // Digits alone and at most five of them keep the value at 99999 or below, so std::stoi can't
  // throw and the range check after it decides the rest.
  if (p.empty() || p.size() > 5 ||
      !std::all_of(p.begin(), p.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  const int port = std::stoi(p);
  if (port < 1 || port > 65535) return std::nullopt;
  sa.sin_port = htons(uint16_t(port));
  return sa;
}

// Uses the thread's errno value as passed in, so callers must save or hand over errno before
// another call changes it.
std::string sysErr(int e) { return asciiLower(std::strerror(e)); }

// The announcement (kind "ann" or "q").
struct peerAnn {
  int v = 1;
  std::string k;
  peerShip ship;
  std::string id, name;
  int port = 0;
  bool share = false, take = false;
  // Time of the sender's newest position of its own, from latestOwn. The receiver compares it with
  // its last successful fetch to decide whether fetching is worthwhile.
  Time last;
  int64_t ts = 0;
  // A fresh ID per message. The receiver remembers it and drops a second copy with the same one.
  std::string n;
};
void to_json(Json& j, const peerAnn& a) {
  j = Json{{"v", a.v},         {"k", a.k},         {"ship", a.ship},   {"id", a.id},
           {"name", a.name},   {"port", a.port},   {"share", a.share}, {"take", a.take},
           {"last", a.last},   {"ts", a.ts},       {"n", a.n}};
}
void from_json(const Json& j, peerAnn& a) {
  jread(j, "v", a.v);
  jread(j, "k", a.k);
  jread(j, "ship", a.ship);
  jread(j, "id", a.id);
  jread(j, "name", a.name);
  jread(j, "port", a.port);
  jread(j, "share", a.share);
  jread(j, "take", a.take);
  jread(j, "last", a.last);
  jread(j, "ts", a.ts);
  jread(j, "n", a.n);
}

// The position reply.
struct peerResp {
  int v = 1;
  // Echo of the nonce in the request; fetchOne refuses a reply whose nonce isn't the one it sent.
  std::string n;
  peerShip ship;
  std::string id, name;
  // The answering PC's now() when it replied, from which fetchOne works out the clock difference.
  Time at;
  std::vector<peerRec> pos;
};
void to_json(Json& j, const peerResp& r) {
  j = Json{{"v", r.v},       {"n", r.n},   {"ship", r.ship}, {"id", r.id},
           {"name", r.name}, {"at", r.at}, {"pos", Json(r.pos.empty() ? Json::array() : Json(r.pos))}};
}
void from_json(const Json& j, peerResp& r) {
  jread(j, "v", r.v);
  jread(j, "n", r.n);
  jread(j, "ship", r.ship);
  jread(j, "id", r.id);
  jread(j, "name", r.name);
  jread(j, "at", r.at);
  jread(j, "pos", r.pos);
}

template <typename T>
bool decode(const Json& j, T& out) {
  // A field of the wrong type throws halfway through from_json, so out may be partly filled when
  // this returns false. Callers drop it in that case.
  try {
    if (!j.is_object()) return false;
    from_json(j, out);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

void to_json(Json& j, const peerRec& r) {
  // The short keys are what travels between PCs in a reply's pos list. They must match those in
  // from_json below, or records from a peer lose their fields.
  j = jobject(8);
  j["t"] = r.t;
  j["la"] = r.lat;
  j["lo"] = r.lon;
  j["s"] = r.sog;
  j["c"] = r.cog;
  j["src"] = r.src;
  putText(j, "note", r.note);
  j["age"] = r.age;
}

void from_json(const Json& j, peerRec& r) {
  jread(j, "t", r.t);
  jread(j, "la", r.lat);
  jread(j, "lo", r.lon);
  jread(j, "s", r.sog);
  jread(j, "c", r.cog);
  jread(j, "src", r.src);
  jread(j, "note", r.note);
  jread(j, "age", r.age);
}

void to_json(Json& j, const PeerStatus& s) {
  j = jobject(13);
  j["config"] = s.config;
  j["running"] = s.running;
  j["listen"] = s.listen;
  putText(j, "err", s.err);
  j["ship"] = s.ship;
  j["shipOk"] = s.shipOk;
  j["lanIps"] = s.lanIps;
  // Empty lists are written as [] so that a reader can loop over them without a check for null.
  j["peers"] = s.peers.empty() ? Json::array() : Json(s.peers);
  j["served"] = s.served;
  j["denied"] = s.denied;
  j["lastServed"] = s.lastServed;
  j["mail"] = s.mail.empty() ? Json::array() : Json(s.mail);
  j["jumps"] = s.jumps.empty() ? Json::array() : Json(s.jumps);
}

void to_json(Json& j, const PeerTest& t) {
  j = jobject(8);
  j["addr"] = t.addr;
  putText(j, "name", t.name);
  j["ok"] = t.ok;
  putText(j, "err", t.err);
  j["recs"] = t.recs;
  j["added"] = t.added;
  j["jumps"] = t.jumps;
  // The key is absent, not null, when the fetch yielded no usable position.
  if (t.last) j["last"] = *t.last;
}

std::vector<std::string> privateIPv4() {
  std::vector<std::string> out;
  for (const auto& [a, _] : ifaceV4()) {
    // s_addr is in network byte order, while the range tests shift the value as a host-order
    // number.
    const uint32_t h = ntohl(a.s_addr);
    if (privateV4(h) || linkLocalV4(h)) out.push_back(dotted(a));
  }
  return out;
}

std::vector<std::string> broadcastTargets(int port) {
  const std::string p = ":" + std::to_string(port);
  // The general broadcast is first and present even when no interface can be read.
  std::vector<std::string> out = {"255.255.255.255" + p};
  for (const auto& [a, m] : ifaceV4()) {
    // Link-local addresses are left out here, unlike in privateIPv4, so they add no broadcast
    // target of their own.
    if (!privateV4(ntohl(a.s_addr))) continue;
    const std::string b = dotted(in_addr{a.s_addr | ~m.s_addr}) + p;
    if (std::find(out.begin(), out.end(), b) == out.end()) out.push_back(b);
  }
  return out;
}

// Accepts a day either way, ends included: a difference of 86400 seconds passes, 86401 does not.
// PCs whose clocks differ by hours can therefore still talk to each other.
bool tsOK(int64_t ts, int64_t nowUnix) {
  const int64_t d = nowUnix - ts;
  return d >= -86400 && d <= 86400;
}

// A token bucket for each key. Tokens refill with the time since the last call up to burst, and a
// granted call costs one. With perMin 120 and burst 30, as for UDP, two tokens return per second
// and an emptied bucket is full again after 15 seconds. There is no lock inside: peerSvc calls it
// with mu held.
bool peerLimiter::allow(const std::string& key, double perMin, double burst, const Time& now) {
  // A key that already has a bucket never causes an eviction, so a busy known peer doesn't push
  // others out.
  if (b_.size() > kLimiterKeys && !b_.contains(key)) {
    // Buckets that block nobody go first, the least recently used first; blocked ones only
    // when nothing else is left, those whose block ends first.
    std::vector<std::pair<std::pair<int, Time>, std::string>> order;
    order.reserve(b_.size());
    for (const auto& [k, b] : b_)
      order.push_back(now < b.blocked ? std::pair{std::pair{1, b.blocked}, k}
                                      : std::pair{std::pair{0, b.last}, k});
    std::sort(order.begin(), order.end());
    for (size_t i = 0; i < order.size() && b_.size() > kLimiterLow; ++i) b_.erase(order[i].second);
  }
  auto [it, made] = b_.try_emplace(key);
  bucket& b = it->second;
  if (made) {
    b.tokens = burst;
    b.last = now;
  }
  // Checked before the refill, so a blocked key gains its tokens for the blocked time only once
  // the block is over.
  if (now < b.blocked) return false;
  b.tokens = std::min(burst, b.tokens + secs(now.sub(b.last)) / 60 * perMin);
  // Updated even when the call is refused. The fraction of a token earned so far is already in
  // tokens, so frequent calls neither lose nor double it.
  b.last = now;
  if (b.tokens < 1) return false;
  b.tokens -= 1;
  return true;
}

// Counts failures in a fixed window of ten minutes that starts with its first failure. Nine
// failures leave the key open; the tenth within the window blocks it for ten minutes. Failures at
// minute 0 and minute 9 count together, one at minute 11 starts a new window.
void peerLimiter::fail(const std::string& key, const Time& now) {
  auto [it, made] = b_.try_emplace(key);
  bucket& b = it->second;
  if (made) b.last = now;
  if (now.sub(b.failStart) > minutes(10)) {
    b.failStart = now;
    b.fails = 0;
  }
  if (++b.fails >= 10) b.blocked = now.add(minutes(10));
}

// Builds the list newest first: the live fix if it is fresh, then the log from its end, thinned
// out by age. Records that came from other peers are left out, so a position travels one hop only.
std::vector<peerRec> shareRecs(gpsSvc& g, size_t max, const Time& at) {
  const GPSStatus st = g.Status();
  std::vector<peerRec> out;
  // A time ahead of at gives age 0 rather than a negative number.
  auto age = [&](const Time& t) { return std::max(0.0, roundSec(at.sub(t))); };
  std::lock_guard lock(g.mu);
  if (max == 0) return out;
  if (st.fix && st.fresh && st.fix->havePos) {
    const NavFix& f = *st.fix;
    const Time t = wholeSecond(f.posTime);
    out.push_back({.t = t,
                   .lat = f.lat,
                   .lon = f.lon,
                   .sog = f.sog.value_or(-1),
                   .cog = f.cog.value_or(-1),
                   .src = g.cfg.sim ? "sim" : g.cfg.mode == "serial" ? "usb" : "gps",
                   .age = age(t)});
  }
  for (auto it = g.log.rbegin(); it != g.log.rend() && out.size() < max; ++it) {
    const PosRec& r = *it;
    // Drops records older than a day and those more than ten minutes ahead of at; small clock
    // differences are let through.
    if (r.src == "peer" || at.sub(r.t) > std::chrono::hours(24) || r.t.sub(at) > minutes(10))
      continue;
    if (!out.empty()) {
      // Measured from the last record kept, not the last one seen. With a record each minute,
      // 12:00 is kept, 11:59 skipped and 11:58 kept. A record newer than the last kept one has a
      // negative gap and is skipped as well, so the output stays in falling order of time.
      const Micros gap = out.back().t.sub(r.t);
      if (gap < seconds(120)) continue;
      // Past two hours the spacing grows to 30 minutes: at 12:00, after 10:00 the next one kept is
      // 9:30. Together the two spacings limit a whole day to about 110 records, below the 200 that
      // serveHTTP asks for.
      if (at.sub(r.t) > std::chrono::hours(2) && gap < minutes(30)) continue;
    }
    out.push_back({.t = r.t,
                   .lat = r.lat,
                   .lon = r.lon,
                   .sog = r.sog,
                   .cog = r.cog,
                   .src = r.src.empty() ? "gps" : r.src,
                   .note = std::string(firstRunes(r.note, 160)),
                   .age = age(r.t)});
  }
  return out;
}

// Skips records fetched from peers. If they counted, this PC would announce other PCs' positions
// as news of its own, though shareRecs never hands them out. Gives a zero Time when the log holds
// none of its own.
Time latestOwn(gpsSvc& g) {
  std::lock_guard lock(g.mu);
  for (auto it = g.log.rbegin(); it != g.log.rend(); ++it)
    if (it->src != "peer") return it->t;
  return Time{};
}

// One run of the network side: its stop signal (with a descriptor for the receiving task's
// poll) and the fetch task's wake-up, which holds one pending wake-up at most.
struct peerSvc::run {
  StopSig sig;
  std::mutex m;
  std::condition_variable cv;
  bool stopped = false, kicked = false;

  // The flag is set before the descriptor is raised, because udpLoop wakes on the descriptor and
  // then asks isStopped. In the other order it could find the flag still false. The condition
  // variable wakes the announcing and fetching tasks, the descriptor the one blocked in poll.
  void raise() {
    {
      std::lock_guard l(m);
      stopped = true;
    }
    cv.notify_all();
    sig.raise();
  }
  bool isStopped() {
    std::lock_guard l(m);
    return stopped;
  }
  // True when stopped within d.
  bool wait(Micros d) {
    std::unique_lock l(m);
    // The predicate is also tested before waiting, so a stop raised earlier returns at once
    // instead of costing the full time.
    return cv.wait_for(l, d, [&] { return stopped; });
  }
  // Waits for a wake-up, d or the stop; true when stopped.
  bool waitKick(Micros d) {
    std::unique_lock l(m);
    cv.wait_for(l, d, [&] { return stopped || kicked; });
    // Cleared on each return. A kick that arrives while the fetch task is busy stays set until its
    // next wait, which then returns immediately; several such kicks lead to one extra pass.
    kicked = false;
    return stopped;
  }
  void kick() {
    {
      std::lock_guard l(m);
      kicked = true;
    }
    cv.notify_all();
  }
};

// The UDP socket, shared by the tasks that send and receive on it; closed with its last user.
struct peerSvc::udpSock {
  explicit udpSock(int f) : fd(f) {}
  ~udpSock() { ::close(fd); }
  const int fd;
  // Bound to every address (broadcasts reach only such a socket): datagrams count only when
  // they arrived on an interface of a LAN address, or over loopback to a LAN address (this PC).
  bool filtered = false;
  std::vector<std::string> lanAddrs;
  std::vector<unsigned> lanIfs, loopIfs;

  bool arrivedOnLAN(const in_pktinfo& pi) const {
    if (!filtered) return true;
    const auto has = [](const std::vector<unsigned>& v, unsigned i) {
      return std::find(v.begin(), v.end(), i) != v.end();
    };
    const unsigned idx = unsigned(pi.ipi_ifindex);
    // Traffic from this PC to its own LAN address comes in on the loopback interface, not the LAN
    // one, hence the second test, which looks at the destination address instead.
    if (has(lanIfs, idx)) return true;
    return has(loopIfs, idx) &&
           std::find(lanAddrs.begin(), lanAddrs.end(), dotted(pi.ipi_addr)) != lanAddrs.end();
  }
};

// The tasks use this object, and destroying a std::thread that is still joinable ends the program,
// so everything is joined first.
peerSvc::~peerSvc() { Stop(); }

Time peerSvc::sysNow() {
  std::function<Time()> f;
  {
    std::lock_guard lock(clockMu);
    // Copied so that the clock function runs without clockMu held. Several callers hold mu here,
    // so the lock order is mu before clockMu.
    f = sysClock;
  }
  return f ? f() : Time::fromSys(std::chrono::system_clock::now());
}

void peerSvc::setSysClockForTest(std::function<Time()> f) {
  std::lock_guard lock(clockMu);
  sysClock = std::move(f);
}

// Records n as used and returns false if it was already known, empty or longer than 48 bytes. A
// call that succeeds uses the nonce up, so callers do their other checks first. Callers hold mu,
// which protects the table.
bool peerSvc::nonceOK(const std::string& n, const Time& at) {
  if (n.empty() || n.size() > 48) return false;
  if (nonces.size() > kNonces) {
    std::erase_if(nonces, [&](const auto& kv) { return at.sub(kv.second) > std::chrono::hours(24); });
    if (nonces.size() > kNonces) nonces.clear();
  }
  return nonces.try_emplace(n, at).second;
}

// Returns the sealed announcement and passes the ship it was sealed for back through own, so that
// sendAnn can check the same value. The log and the key are read before mu is taken, so mu isn't
// held while waiting for g.mu.
std::string peerSvc::annPayload(std::string_view kind, peerShip& own) {
  const Time last = gps ? latestOwn(*gps) : Time{};
  own = ship ? ship() : peerShip{};
  const std::string key = keySecret();
  std::lock_guard lock(mu);
  const peerAnn a{.k = std::string(kind),
                  .ship = own,
                  .id = cfg.id,
                  .name = cfg.name,
                  .port = cfg.port,
                  .share = cfg.share,
                  .take = cfg.take,
                  .last = last,
                  .ts = sysNow().unix(),
                  .n = newID()};
  return peerSeal(key, "ann", own, Json(a));
}

// Builds one message and sends the same bytes to all targets. A receiver reached by two of them
// gets the same nonce twice and ignores the second copy. Send errors are ignored, as annLoop
// announces again 30 seconds later.
void peerSvc::sendAnn(std::string_view kind, const std::vector<std::string>& targets) {
  peerShip own;
  const std::string data = annPayload(kind, own);
  if (!own.ok()) return;
  std::shared_ptr<udpSock> sock;
  {
    std::lock_guard lock(mu);
    // The copy keeps the descriptor open during the sends even if halt drops udp in the meantime.
    sock = udp;
  }
  if (!sock) return;
  for (const std::string& t : targets)
    if (auto sa = udpAddr(t))
      (void)::sendto(sock->fd, data.data(), data.size(), MSG_NOSIGNAL,
                     reinterpret_cast<const sockaddr*>(&*sa), sizeof(*sa));
}

std::vector<std::string> peerSvc::annTargets() {
  std::vector<std::string> out;
  int port = 0;
  bool loop = false;
  {
    std::lock_guard lock(mu);
    out = cfg.peers;
    port = cfg.port;
    loop = loopbackV4(cfg.bind);
  }
  // A PC bound to loopback announces to its hand-entered peers only: nothing leaves the host.
  if (!loop)
    for (std::string& b : broadcastTargets(port)) out.push_back(std::move(b));
  return out;
}

void peerSvc::prune() {
  std::lock_guard lock(mu);
  const Time at = sysNow();
  std::erase_if(peers, [&](const auto& kv) {
    // Hand-entered peers stay in the list however long they are silent; others, including the
    // "bad:" entries, go a day after they were last heard.
    return !kv.second.manual && at.sub(kv.second.seen) > std::chrono::hours(24);
  });
}

void peerSvc::annLoop(std::shared_ptr<run> r) {
  // The question makes peers answer at once, so the list fills without waiting for their next
  // regular announcement.
  sendAnn("q", annTargets());
  sendAnn("ann", annTargets());
  while (!r->wait(seconds(30))) {
    sendAnn("ann", annTargets());
    prune();
  }
}

// Receives datagrams until the run is stopped or the socket fails, and passes on those that
// arrived on the LAN from a LAN address. It works on its own copies of socket, run and generation,
// so a restart can replace the members meanwhile.
void peerSvc::udpLoop(std::shared_ptr<udpSock> sock, std::shared_ptr<run> r, uint64_t g) {
  char buf[4096];
  for (;;) {
    // poll waits without a time limit, so the stop descriptor is what ends an idle wait.
    pollfd p[2] = {{sock->fd, POLLIN, 0}, {r->sig.fd(), POLLIN, 0}};
    const int n = ::poll(p, 2, -1);
    if (n < 0 && errno == EINTR) continue;
    if (r->isStopped()) return;
    ssize_t got = -1;
    sockaddr_in from{};
    iovec iov{buf, sizeof(buf)};
    alignas(cmsghdr) char ctl[CMSG_SPACE(sizeof(in_pktinfo))];
    msghdr msg{};
    msg.msg_name = &from;
    msg.msg_namelen = sizeof(from);
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = ctl;
    msg.msg_controllen = sizeof(ctl);
    int e = n < 0 ? errno : 0;
    if (n > 0) {
      got = ::recvmsg(sock->fd, &msg, 0);
      // The socket is non-blocking, so a datagram that poll reported but that is gone by now gives
      // EAGAIN. None of these errors means the socket is unusable, so the loop goes on.
      if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == ECONNREFUSED)) continue;
      e = errno;
    }
    if (got < 0) {
      std::lock_guard lock(mu);
      // An error from a finished run must not appear in the status of a later one, so the
      // generation has to match. Start holds mu until it has set err, so this text is added after
      // Start's own.
      if (g == gen) err += (err.empty() ? "" : "; ") + std::string("udp: ") + sysErr(e);
      return;
    }
    // The buffer is larger than the 2048 bytes accepted, so an oversized datagram is recognised by
    // its length, or by MSG_TRUNC beyond 4096, and never parsed in part.
    if (from.sin_family != AF_INET || got > 2048 || (msg.msg_flags & MSG_TRUNC)) continue;
    std::optional<in_pktinfo> pi;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
      if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
        in_pktinfo v;
        // Copied because the data in a control message need not be aligned for in_pktinfo.
        std::memcpy(&v, CMSG_DATA(c), sizeof(v));
        pi = v;
      }
    if (sock->filtered && (!pi || !sock->arrivedOnLAN(*pi))) continue;
    const std::string ip = dotted(from.sin_addr);
    if (!lanIP(ip)) continue;
    onPacket(std::string_view(buf, size_t(got)), ip, ntohs(from.sin_port));
  }
}

// Handles one announcement: rate limit first, before any unsealing work, then the seal, then time
// and nonce, then the peer list. One with a failed seal can only create a "bad:" entry for
// display.
void peerSvc::onPacket(std::string_view data, const std::string& ip, int port) {
  const peerShip own = ship ? ship() : peerShip{};
  const std::string key = keySecret();
  std::string ownID;
  {
    std::lock_guard lock(mu);
    // The prefix "u" gives UDP its own bucket; serveHTTP uses "t" for the same address, so a block
    // on one doesn't close the other.
    if (!lim.allow("u" + ip, 120, 30, sysNow())) return;
    ownID = cfg.id;
  }
  Json body;
  const peerOpened o = peerOpen(key, "ann", own, data, body);
  // Another ship's announcements are normal on a shared network, so they are ignored without
  // counting as failures.
  if (o.err == errPeerShip || !own.ok()) return;
  peerAnn a;
  if (!o.err.empty()) {
    std::lock_guard lock(mu);
    const Time at = sysNow();
    lim.fail("u" + ip, at);
    // Read without its seal: only to show a PC of this ship that uses another key.
    std::optional<Json> env = jsonParse(data);
    std::string p;
    peerShip s;
    if (!env || !env->is_object()) return;
    try {
      jread(*env, "p", p);
      jread(*env, "s", s);
    } catch (const std::exception&) {
      return;
    }
    auto raw = base64Decode(p);
    std::optional<Json> j = raw ? jsonParse(*raw) : std::nullopt;
    // The ship named in the envelope must be this one, and the ID another PC's, or nothing is
    // shown.
    if (!j || !decode(*j, a) || a.id.empty() || a.id == ownID || !sameShip(own, s)) return;
    const std::string id(firstRunes(a.id, 32));
    // The prefix keeps such entries apart from real addresses, and the fetching code skips them by
    // it. The address is part of the key, so the same ID from two addresses makes two entries.
    const std::string badAt = "bad:" + id + "|" + ip;
    if (!peers.contains(badAt)) {
      // Unauthenticated: only a few such entries are kept, the oldest seen dropped first.
      size_t bad = 0;
      auto oldest = peers.end();
      for (auto it = peers.begin(); it != peers.end(); ++it)
        if (it->first.starts_with("bad:")) {
          ++bad;
          if (oldest == peers.end() || it->second.seen < oldest->second.seen) oldest = it;
        }
      if (bad >= kBadEntries) peers.erase(oldest);
    }
    auto [it, made] = peers.try_emplace(badAt, peerInfo{.addr = ip});
    peerInfo& e = it->second;
    e.id = id;
    e.name = std::string(firstRunes(a.name, 24));
    e.seen = at;
    e.keyOk = false;
    e.badKey = true;
    return;
  }
  // Broadcasts come back to their sender, so an announcement with this PC's own ID is dropped
  // here.
  if (!decode(body, a) || a.id.empty() || a.id == ownID || a.port < 1 || a.port > 65535) return;
  bool wake = false;
  std::shared_ptr<run> r;
  {
    std::lock_guard lock(mu);
    const Time at = sysNow();
    // The time is checked first, so that a stale message leaves no nonce behind.
    if (!tsOK(a.ts, at.unix()) || !nonceOK(a.n, at)) return;
    // The key must be built just as above, with the ID cut to 32 characters, or the old entry
    // would remain beside the good one after the keys are made to match.
    peers.erase("bad:" + std::string(firstRunes(a.id, 32)) + "|" + ip);
    const std::string addr = ip + ":" + std::to_string(a.port);
    // A PC that now announces from another address replaces its former entry, so it isn't listed
    // and fetched twice. A hand-entered entry is kept even so.
    std::erase_if(peers, [&](const auto& kv) {
      return kv.first != addr && kv.second.id == a.id && !kv.second.manual;
    });
    auto [it, made] = peers.try_emplace(addr, peerInfo{.addr = addr});
    peerInfo& e = it->second;
    e.id = a.id;
    e.name = std::string(firstRunes(a.name, 24));
    e.share = a.share;
    e.take = a.take;
    e.keyOk = true;
    e.badKey = false;
    e.seen = at;
    e.annLast = a.last;
    // Wakes the fetch task only if the peer shares, has a position newer than our last successful
    // fetch and wasn't tried in the last five seconds. If the last fetch was at 12:00 and the peer
    // announces a position of 11:58, nothing happens.
    wake = cfg.take && a.share && a.last > e.fetchOk &&
           (e.lastFetch.isZero() || at.sub(e.lastFetch) > seconds(5));
    r = cur;
  }
  if (wake && r) r->kick();
  // The answer goes to the sender's own address and source port, not to everyone. It is an "ann",
  // not another "q", so two PCs never answer each other in a loop.
  if (a.k == "q") sendAnn("ann", {ip + ":" + std::to_string(port)});
}

// Answers a position request after checking address, path, method, sharing, rate and finally the
// request's MAC. The refusals before the rate limit cost no token.
void peerSvc::serveHTTP(const httplib::Request& req, httplib::Response& res) {
  putHeader(res, "Cache-Control", "no-store");
  putHeader(res, "X-Content-Type-Options", "nosniff");
  const auto plain = [&res](int status, const char* text) {
    res.status = status;
    res.set_content(std::string(text) + "\n", "text/plain; charset=utf-8");
  };
  const std::string ip = dottedIPv4(req.remote_addr);
  if (!lanIP(req.remote_addr)) return plain(403, "forbidden");
  if (req.path != kPosPath) return plain(404, "404 page not found");
  if (req.method != "GET") return plain(405, "method");
  const std::string id = req.get_param_value("id"), n = req.get_param_value("n"),
                    ts = req.get_param_value("ts"), h = req.get_param_value("h");
  const peerShip own = ship ? ship() : peerShip{};
  const std::string key = keySecret();
  peerResp reply;
  {
    std::lock_guard lock(mu);
    if (!cfg.share) return plain(403, "not sharing");
    const Time at = sysNow();
    if (!lim.allow("t" + ip, 30, 10, at)) return plain(429, "busy");
    int64_t t = 0;
    const auto [end, ec] = std::from_chars(ts.data(), ts.data() + ts.size(), t);
    // The whole text must be a number; from_chars alone would accept "12x" as 12.
    const bool tsNum = !ts.empty() && ec == std::errc() && end == ts.data() + ts.size();
    // The order matters because && stops at the first failure: the nonce is stored only once the
    // MAC and the time are right, so a forged request can't use up a nonce. The MAC covers the
    // three values joined by line breaks, exactly as fetchOne joins them.
    const bool ok = h.size() == 64 &&
                    constEq(asciiLower(h), peerMAC(key, "req", id + "\n" + n + "\n" + ts)) &&
                    tsNum && tsOK(t, at.unix()) && nonceOK(n, at) && own.ok();
    if (!ok) {
      lim.fail("t" + ip, at);
      ++denied;
      return plain(403, "denied");
    }
    ++served;
    lastSrv = at;
    reply = peerResp{.n = n, .ship = own, .id = cfg.id, .name = cfg.name, .at = now()};
  }
  // Done after mu is released, since shareRecs takes the log's own lock.
  if (gps) reply.pos = shareRecs(*gps, 200, reply.at);
  res.status = 200;
  res.set_content(peerSeal(key, "resp", own, Json(reply)), "application/json");
}

// Stops and joins the previous run before starting another, so a restart with changed settings can
// bind the same port again. startMu keeps two starts or stops from overlapping and is always taken
// before mu.
void peerSvc::Start() {
  std::lock_guard one(startMu);
  halt(true);
  std::lock_guard lock(mu);
  listen.clear();
  err.clear();
  // With neither sharing nor taking switched on nothing opens, and running stays false from halt.
  if (!cfg.share && !cfg.take) return;
  ++gen;
  cur = std::make_shared<run>();
  std::vector<std::string> errs;
  // A bind address is used when it is loopback or one of this PC's LAN addresses, and then
  // alone: a bind that names no such address opens nothing rather than every address.
  std::string bindAt;
  bool bindBad = false;
  if (!cfg.bind.empty()) {
    bindAt = dottedIPv4(cfg.bind);
    const std::vector<std::string> own = privateIPv4();
    if (bindAt.empty() ||
        (!loopbackV4(bindAt) && std::find(own.begin(), own.end(), bindAt) == own.end())) {
      bindBad = true;
      errs.push_back("peer_bind");
    }
  }
  if (!bindBad) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // The zeroed address means all interfaces; it is replaced below only when a bind address is
    // set.
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(uint16_t(cfg.port));
    if (!bindAt.empty()) ::inet_pton(AF_INET, bindAt.c_str(), &sa.sin_addr);
    int yes = 1;
    if (fd < 0) {
      errs.push_back("udp: " + sysErr(errno));
    } else if (::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &yes, sizeof(yes)) != 0 ||
               ::setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &yes, sizeof(yes)) != 0 ||
               ::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)) != 0) {
      errs.push_back("udp: " + sysErr(errno));
      ::close(fd);
    } else {
      // From here udpSock owns the descriptor and closes it with its last user, so it must not be
      // closed by hand after this.
      udp = std::make_shared<udpSock>(fd);
      // A loopback bind hears loopback alone; any other takes the interfaces of its addresses.
      if (!loopbackV4(bindAt)) {
        udp->filtered = true;
        udp->lanAddrs = bindAt.empty() ? privateIPv4() : std::vector<std::string>{bindAt};
        ifaceIndexes(udp->lanAddrs, udp->lanIfs, udp->loopIfs);
      }
      listen.push_back("udp://" + (bindAt.empty() ? std::string("0.0.0.0") : bindAt) + ":" +
                       std::to_string(cfg.port));
      // The socket, run and generation are captured by value, because halt resets or advances the
      // members while the task may still be running.
      tasks.emplace_back([this, s = udp, r = cur, g = gen] { udpLoop(s, r, g); });
    }
    if (cfg.share) {
      const std::vector<std::string> addrs =
          bindAt.empty() ? privateIPv4() : std::vector<std::string>{bindAt};
      if (addrs.empty()) errs.push_back("peer_nolan");
      // One listener for each LAN address instead of one on all interfaces. An address that fails
      // to bind is reported, and the others are still served.
      for (const std::string& a : addrs) {
        const ConnLimits cl{.workers = 8,
                       .headerTime = seconds(5),
                       .idleTime = seconds(30),
                       .headerBytes = 4096,
                       .readTime = seconds(10),
                       .writeTime = seconds(10)};
        auto l = std::make_unique<HttpListener>(cl);
        if (auto st = l->bind(a, cfg.port); !st) {
          errs.push_back("tcp: " + (st.error().detail.empty() ? st.error().code : st.error().detail));
          continue;
        }
        // Only the position path is served here: no page, API route or gate.
        l->serve([this](const httplib::Request& q, httplib::Response& s) { serveHTTP(q, s); });
        listen.push_back("tcp://" + a + ":" + std::to_string(cfg.port));
        srvs.push_back(std::move(l));
      }
    }
  }
  err = joined(errs, "; ");
  // Set even if some or all sockets failed. Announcements then find no socket and return, while
  // fetching from hand-entered peers works on; err tells what is closed.
  running = true;
  tasks.emplace_back([this, r = cur] { annLoop(r); });
  if (cfg.take) tasks.emplace_back([this, r = cur] { fetchLoop(r); });
}

void peerSvc::Stop() {
  std::lock_guard one(startMu);
  halt(true);
}

// Signals the current run to end and moves its listeners and threads to the left-over lists.
// Without wait it returns there, and the next call with wait stops and joins them. A call with
// wait must not come from one of the tasks, which would join itself, nor with mu held.
void peerSvc::halt(bool wait) {
  std::vector<std::unique_ptr<HttpListener>> s;
  std::vector<std::thread> t;
  {
    std::lock_guard lock(mu);
    if (cur) cur->raise();
    cur.reset();
    udp.reset();
    for (auto& l : srvs) leftSrvs.push_back(std::move(l));
    srvs.clear();
    for (auto& th : tasks) leftTasks.push_back(std::move(th));
    tasks.clear();
    running = false;
    // Makes an error that udpLoop meets from now on belong to an old generation, so it isn't
    // recorded.
    ++gen;
    if (!wait) return;
    s = std::move(leftSrvs);
    leftSrvs.clear();
    t = std::move(leftTasks);
    leftTasks.clear();
  }
  // Outside mu: a request in progress takes it.
  for (auto& l : s) l->stop();
  for (auto& th : t)
    if (th.joinable()) th.join();
}

int peerSvc::endpointPort() {
  std::lock_guard lock(mu);
  // Gives 0 when no listener is open, for example with sharing off.
  return srvs.empty() ? 0 : srvs.front()->port();
}

void peerSvc::fetchLoop(std::shared_ptr<run> r) {
  // The first pass runs at once, later ones after a kick or 60 seconds.
  do {
    std::vector<std::string> keys;
    {
      std::lock_guard lock(mu);
      // The keys are copied because fetchOne takes mu itself and can change the map. Hand-entered
      // peers are tried even if they never announced that they share.
      for (const auto& [k, p] : peers)
        if (!k.starts_with("bad:") && (p.manual || p.share)) keys.push_back(k);
    }
    for (const std::string& k : keys) {
      if (r->isStopped()) return;
      (void)fetchOne(k, r);
    }
  } while (!r->waitKick(seconds(60)));
}

std::vector<PeerTest> peerSvc::FetchAll() {
  std::vector<std::string> keys;
  {
    std::lock_guard lock(mu);
    for (const auto& [k, p] : peers)
      if (!k.starts_with("bad:") && (p.manual || p.share)) keys.push_back(k);
  }
  std::vector<PeerTest> out;
  // Fetched one after the other, so the waiting times of silent peers add up.
  for (const std::string& k : keys) out.push_back(fetch(k));
  return out;
}

PeerTest peerSvc::fetch(const std::string& addr) { return fetchOne(addr, nullptr); }

// Asks one peer for its positions, checks the reply and adds the records to the log. mu is held
// only for short updates, never during the request. r is null for a fetch on demand, which then
// isn't tied to the stop of a run.
PeerTest peerSvc::fetchOne(const std::string& addr, const std::shared_ptr<run>& r) {
  PeerTest out{.addr = addr};
  const peerShip own = ship ? ship() : peerShip{};
  const std::string key = keySecret();
  std::string ownID;
  {
    std::lock_guard lock(mu);
    // An address not yet in the list gets an entry, so its result has a place to be shown.
    auto [it, made] = peers.try_emplace(addr, peerInfo{.addr = addr});
    it->second.lastFetch = sysNow();
    out.name = it->second.name;
    ownID = cfg.id;
  }
  const auto failed = [&](const char* code) {
    std::lock_guard lock(mu);
    // Looked up again, since the entry may have been pruned or replaced while the request was
    // running.
    if (auto it = peers.find(addr); it != peers.end()) {
      it->second.err = code;
      // Only a refusal or a bad seal points to a different key. A timeout or a busy peer leaves
      // the key state as it was.
      if (std::string_view(code) == "peer_denied" || std::string_view(code) == errPeerBadSig) {
        it->second.keyOk = false;
        it->second.badKey = true;
      }
    }
    out.err = code;
    out.ok = false;
    return out;
  };
  if (!own.ok()) return failed("peer_noship");
  const std::string n = newID(), ts = std::to_string(sysNow().unix());
  NetReq req{.method = "GET",
             .url = "http://" + addr + kPosPath + "?h=" + peerMAC(key, "req", ownID + "\n" + n + "\n" + ts) +
                    "&id=" + queryEscape(ownID) + "&n=" + queryEscape(n) + "&ts=" + ts,
             .timeout = seconds(6),
             .direct = true,
             .guard = false,
             .maxBody = kReplyMax};
  if (r) req.onProgress = [r] { return !r->isStopped(); };
  auto rep = httpSend(req);
  if (!rep) return failed("peer_noconn");
  peerResp resp;
  switch (rep->status) {
    case 200: {
      Json body;
      if (!peerOpen(key, "resp", own, rep->body, body).err.empty() || !decode(body, resp) ||
          resp.n != n)
        return failed("peer_badsig");
      if (resp.id == ownID) return failed("peer_self");
      break;
    }
    case 429:
      return failed("peer_busy");
    case 403:
      // The two kinds of 403 differ only in their text, so this must match the wording serveHTTP
      // sends.
      return failed(rep->body.find("not sharing") != std::string::npos ? "peer_notshare"
                                                                      : "peer_denied");
    default:
      return failed("peer_noconn");
  }
  const std::string name = cut(resp.name, 24);
  out.name = name;
  std::vector<PosRec> recs;
  for (const peerRec& p : resp.pos) {
    if (p.src == "peer") continue;
    // src becomes "peer" and the original source moves to orig. This mark is what shareRecs and
    // latestOwn go by to keep fetched positions from being passed on.
    recs.push_back({.t = p.t,
                    .lat = p.lat,
                    .lon = p.lon,
                    .sog = p.sog,
                    .cog = p.cog,
                    .src = "peer",
                    .note = std::string(firstRunes(p.note, 160)),
                    .via = name,
                    .orig = std::string(firstRunes(p.src, 12))});
  }
  out.recs = int(recs.size());
  if (gps && !recs.empty())
    for (const AddResult& a : gps->AddBatch(recs)) {
      if (a.added) ++out.added;
      if (a.reason == "jump") ++out.jumps;
      // A record that wasn't added may still be a valid position, such as one already in the log.
      // It counts for the peer's last position, while jumps, range errors and future times do not.
      const bool cand = a.added || (a.reason != "jump" && a.reason != "range" && a.reason != "future");
      if (cand && (!out.last || a.rec.t > out.last->t)) out.last = a.rec;
    }
  out.ok = true;
  std::lock_guard lock(mu);
  if (auto it = peers.find(addr); it != peers.end()) {
    peerInfo& e = it->second;
    e.id = resp.id;
    e.name = name;
    e.keyOk = true;
    e.badKey = false;
    e.err.clear();
    e.fetchOk = sysNow();
    e.got += out.added;
    // Moves forward only, so a reply with older records doesn't set the shown position back.
    if (out.last && (!e.last || e.last->t < out.last->t)) e.last = out.last;
    // Positive when this PC's clock is ahead: 12:00:05 here against 12:00:00 in the reply gives 5.
    // The time the reply took on its way is included.
    e.clockSec = roundSec(now().sub(resp.at));
  }
  return out;
}

PeerStatus peerSvc::Status() {
  PeerStatus s;
  s.ship = ship ? ship() : peerShip{};
  s.shipOk = s.ship.ok();
  // Done before mu is taken; only keyNow runs under the lock.
  openKey();
  {
    std::lock_guard lock(mu);
    keyNow();
    s.config = cfg;
    s.running = running;
    s.listen = listen;
    s.err = err;
    s.served = served;
    s.denied = denied;
    s.lastServed = lastSrv;
    for (const auto& [_, p] : peers) s.peers.push_back(p);
  }
  // Hand-entered peers first, then by name; the address decides between equal names, so the order
  // doesn't change from one call to the next.
  std::stable_sort(s.peers.begin(), s.peers.end(), [](const peerInfo& a, const peerInfo& b) {
    if (a.manual != b.manual) return a.manual;
    if (a.name != b.name) return a.name < b.name;
    return a.addr < b.addr;
  });
  s.lanIps = privateIPv4();
  if (gps) {
    s.mail = gps->MailFound();
    s.jumps = gps->Status().jumps;
  }
  return s;
}

// Asks all peers to announce themselves, gives them wait to answer, then fetches from those known
// by then. It blocks the caller for all of that time. With the network side off it sends nothing
// and returns the status with empty results.
Json peerSvc::Probe(Micros wait) {
  bool on = false;
  {
    std::lock_guard lock(mu);
    on = running;
  }
  std::vector<PeerTest> results;
  if (on) {
    sendAnn("q", annTargets());
    std::this_thread::sleep_for(wait);
    results = FetchAll();
  }
  PeerStatus st = Status();
  Json j = jobject(4);
  j["results"] = results.empty() ? Json::array() : Json(results);
  j["peers"] = st.peers.empty() ? Json::array() : Json(st.peers);
  j["running"] = st.running;
  j["err"] = st.err;
  return j;
}

}  // namespace brinmar
