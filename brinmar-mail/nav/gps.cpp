/*
 * Turns NMEA text from a UDP socket, a TCP connection or a serial port into a checked position and
 * a position log on disk. Start runs one reader task for the configured source; the task hands
 * text to Feed, which parses the sentences, and onFix refuses a position that jumps or lies in the
 * future before maybeLog decides whether to store it. That state is shared under mu, while
 * startMu_ keeps starts and stops apart and a generation number keeps a stopped task from
 * recording its outcome. Status, LogNow and Log read the state, and Test tries other settings
 * without touching it.
 */
#include "nav/gps.h"

#include <fmt/format.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "core/clock.h"
#include "core/numbers.h"
#include "core/store.h"
#include "nav/gpssim.h"
#include "nav/serial.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/log.h"
#include "reports/report.h"

namespace brinmar {
namespace {

// The log keeps its newest 20,000 records and the list of jumps its newest 20; in both the oldest
// go first.
constexpr size_t kLogCap = 20000, kJumpCap = 20;
// Refused fixes that agree become the new reference only from this many distinct receiver
// times, the newest this long after the first: the RMC, GGA and GLL of one glitched second
// are one epoch, and a glitch of a few seconds never takes over.
constexpr int kTakeEpochs = 3;
constexpr auto kTakeSpread = std::chrono::seconds(10);
// A receiver fix stamped further ahead of the clock is refused, as outside positions are.
constexpr auto kFutureSlack = std::chrono::minutes(10);

// The system clock, used for when lines arrive and how old they are. now() can be frozen, so the
// receipt times and Status must both use this one for the ages to make sense.
Time sysNow() { return Time::fromSys(std::chrono::system_clock::now()); }

double hoursOf(Micros d) { return std::chrono::duration<double, std::ratio<3600>>(d).count(); }

std::string trimmed(std::string s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

std::mutex hookMu;
// Replaces the waiting in gpsWait while it is set. hookMu guards it, because reader tasks call
// gpsWait on their own threads.
std::function<bool(const StopSig*, Micros)> waitHook;
Micros listenFor = std::chrono::seconds(3);

Micros testListen() {
  std::lock_guard lock(hookMu);
  return listenFor;
}

// A socket descriptor closed when it goes out of scope.
struct Fd {
  int fd = -1;
  explicit Fd(int f = -1) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Splits at the last colon and takes the brackets off an IPv6 host: "[::1]:10110" gives ::1 and
// 10110. Without a colon the port is empty.
std::pair<std::string, std::string> splitHostPort(const std::string& addr) {
  const size_t c = addr.rfind(':');
  if (c == std::string::npos) return {addr, ""};
  std::string host = addr.substr(0, c);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  return {host, addr.substr(c + 1)};
}

// A UDP (IPv4) socket bound to "host:port"; an empty host is every address.
Result<int> listenUDP(const std::string& addr) {
  auto [host, port] = splitHostPort(addr);
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST;  // a local address, never looked up
  addrinfo* res = nullptr;
  if (int rc = ::getaddrinfo(host.empty() ? nullptr : host.c_str(), port.c_str(), &hints, &res);
      rc != 0)
    return fail("gps_udp", fmt::format("listen udp {}: {}", addr, ::gai_strerror(rc)));
  const int fd = ::socket(res->ai_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    ::freeaddrinfo(res);
    return fail("gps_udp", fmt::format("listen udp {}: {}", addr, std::strerror(errno)));
  }
  const int rc = ::bind(fd, res->ai_addr, res->ai_addrlen);
  // errno is saved at once, since freeaddrinfo may change it before the reason is reported.
  const int e = errno;
  ::freeaddrinfo(res);
  if (rc != 0) {
    ::close(fd);
    // The reasons a user can act on have codes the page explains; the rest keep the system's.
    const std::string detail = fmt::format("listen udp {}: bind: {}", addr, std::strerror(e));
    if (e == EADDRINUSE) return fail("gps_udp_busy", detail);
    if (e == EACCES) return fail("gps_udp_denied", detail);
    if (e == EADDRNOTAVAIL) return fail("gps_udp_addr", detail);
    return fail("gps_udp", detail);
  }
  // The descriptor now belongs to the caller, who has to close it.
  return fd;
}

// A TCP connection to "host:port" within `timeout`; none when `stop` is raised meanwhile.
Result<int> dialTCP(const std::string& addr, Micros timeout, const StopSig* stop) {
  auto [host, port] = splitHostPort(addr);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  if (int rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &res); rc != 0)
    return fail("gps_tcp", fmt::format("dial tcp {}: {}", addr, ::gai_strerror(rc)));
  // Non-blocking, so that the connect can be waited for together with the stop signal. The socket
  // stays that way, so its readers wait for data first and take EAGAIN as nothing yet.
  const int fd = ::socket(res->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    ::freeaddrinfo(res);
    return fail("gps_tcp", fmt::format("dial tcp {}: {}", addr, std::strerror(errno)));
  }
  int rc = ::connect(fd, res->ai_addr, res->ai_addrlen);
  int e = errno;
  ::freeaddrinfo(res);
  if (rc != 0 && e == EINPROGRESS) {
    // poll ignores a negative descriptor, so a null stop leaves just the connection and the
    // timeout to wait for.
    pollfd p[2] = {{fd, POLLOUT, 0}, {stop ? stop->fd() : -1, POLLIN, 0}};
    const int n =
        ::poll(p, 2, int(std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count()));
    if (n > 0 && (p[1].revents & POLLIN)) {
      ::close(fd);
      return fail("stopped");
    }
    if (n == 0) {
      ::close(fd);
      return fail("gps_tcp", fmt::format("dial tcp {}: i/o timeout", addr));
    }
    socklen_t len = sizeof e;
    // A writable socket says that the attempt has ended, not that it succeeded; SO_ERROR holds the
    // outcome.
    e = 0;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &e, &len);
    rc = e == 0 ? 0 : -1;
  }
  if (rc != 0) {
    ::close(fd);
    return fail("gps_tcp", fmt::format("dial tcp {}: {}", addr, std::strerror(e)));
  }
  return fd;
}

// Waits for `fd` to be readable, for `stop` or for `timeout` (negative: none): 1 readable,
// 0 timed out, -1 stopped.
int waitReadable(int fd, const StopSig* stop, int timeoutMs) {
  for (;;) {
    pollfd p[2] = {{fd, POLLIN, 0}, {stop ? stop->fd() : -1, POLLIN, 0}};
    const int n = ::poll(p, 2, timeoutMs);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return 1;  // the read that follows reports it
    // The stop signal is looked at before the data, so a source that sends without pause cannot
    // keep its task alive.
    if (p[1].revents & POLLIN) return -1;
    return n == 0 ? 0 : 1;
  }
}

// Digits written by hand: the log is rewritten whole at every addition (20,000 records).
void putDigits(std::string& out, int64_t v, int width) {
  // The digits are collected lowest first and copied out in reverse. `v` must not be negative;
  // `width` pads with zeros, so 5 with width 2 gives 05.
  char buf[24];
  int n = 0;
  do {
    buf[n++] = char('0' + v % 10);
    v /= 10;
  } while (v > 0 || n < width);
  while (n) out += buf[--n];
}

// `v` with `places` decimals, halves away from zero.
void putFixed(std::string& out, double v, int places) {
  static constexpr double kScale[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
  // Working on one scaled integer lets a carry reach the whole part: 359.96 with one place becomes
  // 3600 and prints 360.0. `places` may be at most 6, the last entry of kScale.
  const int64_t q = std::llround(std::abs(v) * kScale[places]);
  const int64_t unit = int64_t(kScale[places]);
  // The sign follows the rounded value, so -0.04 with one place prints 0.0 and not -0.0.
  if (v < 0 && q != 0) out += '-';
  putDigits(out, q / unit, 1);
  out += '.';
  putDigits(out, q % unit, places);
}

// RFC 3339 with whole seconds (cut, not rounded) in the record's own zone.
void putTime(std::string& out, const Time& t) {
  using namespace std::chrono;
  // The offset is added before the split into date and time, so 23:30 UTC at 60 minutes is written
  // as 00:30 of the next day with +01:00.
  const auto local = floor<seconds>(t.utc) + minutes(t.offsetMin);
  const auto day = floor<days>(local);
  const year_month_day ymd{day};
  const hh_mm_ss hms{local - day};
  out += '"';
  putDigits(out, int(ymd.year()), 4);
  out += '-';
  putDigits(out, unsigned(ymd.month()), 2);
  out += '-';
  putDigits(out, unsigned(ymd.day()), 2);
  out += 'T';
  putDigits(out, hms.hours().count(), 2);
  out += ':';
  putDigits(out, hms.minutes().count(), 2);
  out += ':';
  putDigits(out, hms.seconds().count(), 2);
  if (t.offsetMin == 0) {
    out += 'Z';
  } else {
    const int m = std::abs(t.offsetMin);
    out += t.offsetMin < 0 ? '-' : '+';
    putDigits(out, m / 60, 2);
    out += ':';
    putDigits(out, m % 60, 2);
  }
  out += '"';
}

// Writes the keys that from_json for PosRec reads, without building a JSON document for each
// record. A field added to the record has to be added here too, or it is lost when the log is
// saved.
void appendRec(std::string& out, const PosRec& r) {
  out += "{\"t\":";
  putTime(out, r.t);
  out += ",\"la\":";
  putFixed(out, r.lat, 6);
  out += ",\"lo\":";
  putFixed(out, r.lon, 6);
  out += ",\"s\":";
  putFixed(out, r.sog, 1);
  out += ",\"c\":";
  putFixed(out, r.cog, 1);
  auto opt = [&out](const char* k, const std::string& v) {
    if (v.empty()) return;
    out += ",\"";
    out += k;
    out += "\":";
    out += jsonText(Json(v));
  };
  // A source of "gps" is not written, and neither are empty texts, which keeps the lines short.
  if (r.src != "gps") opt("src", r.src);
  opt("note", r.note);
  opt("via", r.via);
  opt("orig", r.orig);
  out += '}';
}

// The elements of a JSON array text, each as its own text; none when the text is no array
// (null is an empty one) or an element does not end.
std::optional<std::vector<std::string_view>> arrayItems(std::string_view s) {
  const auto blank = [&s](size_t i) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')) ++i;
    return i;
  };
  size_t i = blank(0);
  if (s.substr(i, 4) == "null" && blank(i + 4) == s.size()) return std::vector<std::string_view>();
  if (i >= s.size() || s[i] != '[') return std::nullopt;
  // The items are views into `s`, so the text has to outlive them.
  std::vector<std::string_view> out;
  i = blank(i + 1);
  if (i < s.size() && s[i] == ']')
    return blank(i + 1) == s.size() ? std::optional(out) : std::nullopt;
  while (i < s.size()) {
    const size_t start = i;
    // A comma or closing bracket ends an item at depth 0 and outside a string: [{"a":[1,2]},3]
    // gives {"a":[1,2]} and 3. Whether the kinds of bracket match is left to the parser that reads
    // the item.
    int depth = 0;
    bool str = false;
    for (; i < s.size(); ++i) {
      const char c = s[i];
      if (str) {
        // Steps over the escaped character, so an escaped quote does not end the string.
        if (c == '\\')
          ++i;
        else if (c == '"')
          str = false;
      } else if (c == '"') {
        str = true;
      } else if (c == '{' || c == '[') {
        ++depth;
      } else if (c == '}' || c == ']') {
        if (depth == 0) break;
        --depth;
      } else if (c == ',' && depth == 0) {
        break;
      }
    }
    if (i >= s.size() || str) return std::nullopt;
    out.push_back(s.substr(start, i - start));
    if (s[i] == ']') return blank(i + 1) == s.size() ? std::optional(out) : std::nullopt;
    i = blank(i + 1);
  }
  return std::nullopt;
}

// The newest records, at most `cap`, of those given to `add` in file order: sorted by time,
// records of one time in file order, as a stable sort of them all would leave the newest. At
// most half as many again are held meanwhile, so a long file is never decoded whole.
class NewestRecs {
 public:
  // With a cap of 20,000 there is room for 30,000. Reaching that number cuts the records back to
  // 20,000, so the vector does not grow past what is reserved here.
  explicit NewestRecs(size_t cap) : cap_(cap) { recs_.reserve(cap + cap / 2); }
  void add(PosRec r) {
    ++seen_;
    recs_.push_back(std::move(r));
    if (recs_.size() >= cap_ + cap_ / 2) cut();
  }
  void clear() {
    recs_.clear();
    seen_ = 0;
  }
  // Counts what was added and not what is still held, so load can tell how many older records were
  // left out.
  size_t seen() const { return seen_; }
  std::vector<PosRec> take() {
    cut();
    recs_.shrink_to_fit();
    return std::move(recs_);
  }

 private:
  void cut() {
    // New records are appended behind those kept, so a stable sort holds the file order of equal
    // times across repeated cuts.
    std::stable_sort(recs_.begin(), recs_.end(),
                     [](const PosRec& a, const PosRec& b) { return a.t < b.t; });
    if (recs_.size() > cap_) recs_.erase(recs_.begin(), recs_.end() - std::ptrdiff_t(cap_));
  }

  size_t cap_, seen_ = 0;
  std::vector<PosRec> recs_;
};

// The newest `cap` records of poslog.json sorted by time, and how many the file holds; a
// damaged file gives the lines that still read. Each record is decoded on its own, so the file
// is never held as one decoded document.
std::pair<std::vector<PosRec>, size_t> readLog(size_t cap) {
  FileBytes bytes;
  {
    // Held for the read alone, so decoding a long log does not keep other users of the store
    // waiting.
    std::lock_guard lock(storeMu);
    auto t = readFileBytes(dataDir() + "/poslog.json");
    if (!t) return {};
    bytes = std::move(*t);
  }
  const std::string_view text = bytes;
  NewestRecs out(cap);
  if (const auto items = arrayItems(text)) {
    // One item that is no record ends this pass, and the whole text is then read again line by
    // line.
    bool whole = true;
    for (std::string_view item : *items) {
      auto j = jsonParse(item);
      try {
        if (!j || !j->is_object()) throw std::runtime_error("not a record");
        out.add(j->get<PosRec>());
      } catch (const std::exception&) {
        whole = false;
        break;
      }
    }
    if (whole) {
      const size_t n = out.seen();
      return {out.take(), n};
    }
    // The second pass starts from the top, so what the first one took has to go or it would be
    // there twice.
    out.clear();
  }
  size_t dropped = 0;
  size_t pos = 0;
  // saveLog puts each record on a line of its own, so a garbled or cut line costs just itself. The
  // brackets and commas of the array are stripped from the ends of the line before it is parsed.
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    while (!line.empty() && std::string_view(" \t\r[").find(line.front()) != std::string_view::npos)
      line.remove_prefix(1);
    while (!line.empty() && std::string_view(" \t\r,]").find(line.back()) != std::string_view::npos)
      line.remove_suffix(1);
    if (line.empty()) continue;
    auto j = jsonParse(line);
    PosRec r;
    // The time and both coordinates must be there; the other fields may be missing.
    bool ok = j && j->is_object() && j->contains("t") && j->contains("la") && j->contains("lo");
    if (ok) {
      try {
        r = j->get<PosRec>();
      } catch (const Json::exception&) {
        ok = false;
      }
    }
    if (ok) {
      out.add(std::move(r));
    } else {
      ++dropped;
    }
  }
  logf("poslog: the file was damaged; kept {} records, dropped {} unreadable lines", out.seen(),
       dropped);
  const size_t n = out.seen();
  return {out.take(), n};
}

}  // namespace

// A number out of range becomes a fixed value and not the nearest bound, so a logMin of 500
// becomes 10. Afterwards the mode is udp, tcp or serial, and Start relies on this when it treats
// whatever is left as UDP.
void GPSConfig::normalize() {
  if (mode != "tcp" && mode != "serial") mode = "udp";
  comPort = trimmed(comPort);
  for (char& c : comPort)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  if (baud < 1200 || baud > 921600) baud = 4800;
  if (udpPort < 1 || udpPort > 65535) udpPort = 10110;
  if (logMin < 1 || logMin > 120) logMin = 10;
  if (freshMin < 1 || freshMin > 120) freshMin = 5;
  bind = trimmed(bind);
  tcpAddr = trimmed(tcpAddr);
}

void to_json(Json& j, const GPSConfig& c) {
  j = jobject(12);
  j["enabled"] = c.enabled;
  j["mode"] = c.mode;
  j["udpPort"] = c.udpPort;
  j["bind"] = c.bind;
  j["tcpAddr"] = c.tcpAddr;
  j["logMin"] = c.logMin;
  j["freshMin"] = c.freshMin;
  j["sim"] = c.sim;
  putIf(j, "comPort", c.comPort, !c.comPort.empty());
  putIf(j, "baud", c.baud, c.baud != 0);
  putIf(j, "noAuto", c.noAuto, c.noAuto);
  putIf(j, "auto", c.isAuto, c.isAuto);
}

void from_json(const Json& j, GPSConfig& c) {
  jread(j, "enabled", c.enabled);
  jread(j, "mode", c.mode);
  jread(j, "udpPort", c.udpPort);
  jread(j, "bind", c.bind);
  jread(j, "tcpAddr", c.tcpAddr);
  jread(j, "logMin", c.logMin);
  jread(j, "freshMin", c.freshMin);
  jread(j, "sim", c.sim);
  jread(j, "comPort", c.comPort);
  jread(j, "baud", c.baud);
  jread(j, "noAuto", c.noAuto);
  jread(j, "auto", c.isAuto);
}

void to_json(Json& j, const PosRec& r) {
  j = Json{{"t", r.t}, {"la", r.lat}, {"lo", r.lon}, {"s", r.sog}, {"c", r.cog}};
  putIf(j, "src", r.src, !r.src.empty());
  putIf(j, "note", r.note, !r.note.empty());
  putIf(j, "via", r.via, !r.via.empty());
  putIf(j, "orig", r.orig, !r.orig.empty());
}

void from_json(const Json& j, PosRec& r) {
  jread(j, "t", r.t);
  jread(j, "la", r.lat);
  jread(j, "lo", r.lon);
  jread(j, "s", r.sog);
  jread(j, "c", r.cog);
  jread(j, "src", r.src);
  jread(j, "note", r.note);
  jread(j, "via", r.via);
  jread(j, "orig", r.orig);
}

void to_json(Json& j, const GPSJump& g) {
  j = Json{{"at", g.at}, {"dist", g.dist}, {"speed", g.speed}, {"lat", g.lat}, {"lon", g.lon}};
  putIf(j, "src", g.src, !g.src.empty());
}

void to_json(Json& j, const GPSStatus& s) {
  j = jobject(16);
  j["config"] = s.config;
  j["running"] = s.running;
  putIf(j, "listenOn", s.listenOn, !s.listenOn.empty());
  putIf(j, "err", s.err, !s.err.empty());
  j["connected"] = s.connected;
  if (s.fix) j["fix"] = *s.fix;
  j["fresh"] = s.fresh;
  j["ageSec"] = s.ageSec;
  j["lines"] = s.lines;
  j["bad"] = s.bad;
  j["counts"] = s.counts;
  j["lastLine"] = s.lastLine;
  j["jumps"] = s.jumps;
  j["logN"] = s.logN;
  if (s.lastLog) j["lastLog"] = *s.lastLog;
  if (s.clockSec) j["clockSec"] = *s.clockSec;
  if (s.future) j["future"] = *s.future;
}

// Less than 2 miles is never a jump. Beyond that the speed needed is held against a limit: 30
// knots or 8 plus 1.6 times the speed at `p`, whichever is greater, or 40 when that speed is
// unknown. At 20 knots the limit is 40, so 5 miles in 6 minutes, which needs 50, is a jump.
std::optional<GPSJump> posJump(const PosRec& p, const PosRec& q) {
  const double d = rhumbNM(p.lat, p.lon, q.lat, q.lon);
  if (d < 2) return std::nullopt;
  const double limit = p.sog >= 0 ? std::max(30.0, 8 + 1.6 * p.sog) : 40;
  // At least one second is assumed, so equal times do not divide by zero. The sign is dropped
  // because `q` may be the earlier of the two.
  const double h = std::max(std::abs(hoursOf(q.t.sub(p.t))), 1.0 / 3600);
  if (d / h <= limit) return std::nullopt;
  return GPSJump{.at = q.t,
                 .dist = engRound(1, d),
                 .speed = int(engRound(0, std::min(d / h, 9999.0))),
                 .lat = q.lat,
                 .lon = q.lon};
}

// An eventfd can be polled together with a socket. Nothing here reads the count back, so once
// raised the signal stays up and also wakes a waiter that comes later; a new run therefore needs a
// new StopSig.
StopSig::StopSig() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
StopSig::~StopSig() {
  if (fd_ >= 0) ::close(fd_);
}
void StopSig::raise() {
  const uint64_t one = 1;
  (void)!::write(fd_, &one, sizeof one);
}
bool StopSig::raised() const {
  pollfd p{fd_, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

// True means stopped and false means that the time has passed. With a null `stop` it simply waits.
bool gpsWait(const StopSig* stop, Micros d) {
  // The hook is copied and then called without hookMu, so it may block or take locks of its own.
  std::function<bool(const StopSig*, Micros)> hook;
  {
    std::lock_guard lock(hookMu);
    hook = waitHook;
  }
  if (hook) return hook(stop, d);
  const auto until = std::chrono::steady_clock::now() + d;
  for (;;) {
    // Rounded up, because with 0.4 ms left a cut value would give poll a timeout of 0 and the loop
    // would spin.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return stop && stop->raised();
    pollfd p{stop ? stop->fd() : -1, POLLIN, 0};
    const int n = ::poll(&p, 1, int(left.count()));
    if (n > 0) return true;
  }
}

void setGpsWaitForTest(std::function<bool(const StopSig*, Micros)> f) {
  std::lock_guard lock(hookMu);
  waitHook = std::move(f);
}

void setGpsListenForTest(Micros d) {
  std::lock_guard lock(hookMu);
  listenFor = d.count() ? d : Micros(std::chrono::seconds(3));
}

gpsSvc::gpsSvc() : acc(std::make_unique<nmeaAcc>()) {}

gpsSvc::~gpsSvc() {
  // auto_ has a signal of its own that halt does not raise, so it is ended here; Stop then ends
  // the reader tasks.
  if (autoStop_) autoStop_->raise();
  if (auto_.joinable()) auto_.join();
  Stop();
}

void gpsSvc::load() {
  std::lock_guard lock(mu);
  loadJSON("gps.json", cfg);
  cfg.normalize();
  // The log keeps its newest kLogCap records, as after every addition; older ones that a file
  // from elsewhere holds are not taken in (the file keeps them until the log is next written).
  auto [newest, all] = readLog(kLogCap);
  if (all > newest.size())
    logf("poslog: {} records older than the newest {} left out", all - newest.size(), kLogCap);
  log = std::move(newest);
}

brinmar::Status gpsSvc::saveCfg() {
  auto st = saveJSON("gps.json", cfg);
  if (!st) logf("save gps.json: {}", st.error().text());
  return st;
}

void gpsSvc::saveLog() {
  brinmar::Status st;
  {
    std::string text = "[";
    text.reserve(log.size() * 96 + 2);
    for (size_t i = 0; i < log.size(); ++i) {
      if (i) text += ",\n";
      appendRec(text, log[i]);
    }
    text += ']';
    // Taken while mu is already held, as load does through readLog. Code that needs both has to
    // take mu first, or two threads could block each other.
    std::lock_guard lock(storeMu);
    const std::string dir = dataDir();
    // The text goes to a temporary file that then replaces poslog.json, so a failed write leaves
    // the old log as it was.
    st = writeSync(dir + "/poslog.json.tmp", text);
    if (st) st = renameRetry(dir + "/poslog.json.tmp", dir + "/poslog.json");
  }
  if (!st) logf("save poslog: {}", st.error().text());
  trimOwnHeap();  // the text, as large as the log, is freed by now, on this thread's heap
}

// The caller holds mu. With a logMin of 10 and a last record at 12:00, a fix at 12:05 is skipped
// and one at 12:10 is stored. A fix from 11:40 is stored only if the record before its place is at
// least 10 minutes older. `force` skips the interval but not the cap.
void gpsSvc::maybeLog(bool force, PosRec r) {
  const auto interval = std::chrono::minutes(cfg.logMin);
  // The place behind records of the same time. It keeps the log sorted, which the binary searches
  // here and in Log depend on.
  auto at = std::upper_bound(log.begin(), log.end(), r.t,
                             [](const Time& t, const PosRec& x) { return t < x.t; });
  if (!force && !log.empty()) {
    const Time& L = log.back().t;
    const bool soon = r.t.sub(L) < interval;
    // A fix up to a minute behind the newest record is taken as ordinary disorder and falls under
    // the plain interval.
    const bool setBack = L.sub(r.t) > std::chrono::minutes(1);
    if (soon && !setBack) return;
    // Behind a newer record the interval counts from the record it follows, so the other
    // sentences of a logged epoch, and the fixes after it, are not logged again.
    if (setBack && at != log.begin() && r.t.sub(std::prev(at)->t) < interval) return;
  }
  // A full log lets its oldest records go first, so the insert never grows it past the cap (a
  // second copy of the whole log on this thread's heap).
  if (log.size() >= kLogCap) {
    const size_t gone = log.size() + 1 - kLogCap;  // leave the front, the new record counted
    const size_t i = size_t(at - log.begin());
    // With 20,000 records held, `gone` is 1, so this is a fix older than the whole log: nothing is
    // erased and the fix is not kept.
    if (i < gone) {  // the new record is among them
      log.erase(log.begin(), log.begin() + std::ptrdiff_t(gone - 1));
      saveLog();
      return;
    }
    log.erase(log.begin(), log.begin() + std::ptrdiff_t(gone));
    // The erase made the iterator invalid, so the place is worked out again from its index: 5
    // becomes 4 when one record goes.
    at = log.begin() + std::ptrdiff_t(i - gone);
  }
  log.insert(at, std::move(r));
  saveLog();
}

GPSStatus gpsSvc::Status() {
  std::lock_guard lock(mu);
  const Time present = sysNow();
  GPSStatus s{.config = cfg,
              .running = running,
              .listenOn = listenOn,
              .err = err,
              .lines = lines,
              .bad = bad,
              .counts = acc->counts,
              .lastLine = lastLine,
              .jumps = jumps,
              .logN = log.size()};
  // Connected means that a valid sentence of whatever kind came within the last 30 seconds, also
  // one without a position.
  s.connected = !lastLine.isZero() && present.sub(lastLine) < std::chrono::seconds(30);
  const NavFix& f = acc->fix;
  if (f.havePos) {
    s.fix = f;
    // Never negative, even when the system clock has been set back since the fix.
    s.ageSec = std::max<int64_t>(
        0, std::chrono::duration_cast<std::chrono::seconds>(present.sub(f.posAt)).count());
    // A recent position is not enough, the receiver must still be talking. With a freshMin of 5 an
    // age of 299 seconds is fresh and 300 is not.
    s.fresh = s.connected && s.ageSec < int64_t(cfg.freshMin) * 60;
    if (!f.gpsTime.isZero() && !cfg.sim)
      s.clockSec = std::chrono::duration<double>(f.gpsTimeAt.sub(f.gpsTime)).count();
  }
  if (!log.empty()) s.lastLog = log.back();
  if (!futureFix.isZero()) s.future = futureFix;
  return s;
}

Result<PosRec> gpsSvc::LogNow() {
  // Status locks mu itself, so it has to run before the lock below.
  const GPSStatus st = Status();
  if (!st.fresh || !st.fix) return fail("gps_nofix");
  std::lock_guard lock(mu);
  const NavFix& f = *st.fix;
  PosRec r{.t = f.posTime,
           .lat = f.lat,
           .lon = f.lon,
           .sog = f.sog.value_or(-1),
           .cog = f.cog.value_or(-1),
           .src = cfg.sim                ? "sim"
                  : cfg.mode == "serial" ? "usb"
                                         : "gps"};
  // Forced, so the position is stored even if the interval since the last record has not passed.
  maybeLog(true, r);
  return r;
}

// A zero `from` or `to` leaves that end open, and records exactly at a bound are included. A span
// that ends before it starts gives an empty list.
std::vector<PosRec> gpsSvc::Log(const Time& from, const Time& to) {
  std::lock_guard lock(mu);
  // The log is sorted by time: the span is found by binary search and copied alone.
  auto lo = log.begin(), hi = log.end();
  if (!from.isZero())
    lo = std::lower_bound(log.begin(), log.end(), from,
                          [](const PosRec& x, const Time& t) { return x.t < t; });
  if (!to.isZero())
    hi =
        std::upper_bound(lo, log.end(), to, [](const Time& t, const PosRec& x) { return t < x.t; });
  return lo < hi ? std::vector<PosRec>(lo, hi) : std::vector<PosRec>();
}

void gpsSvc::reset() {
  // The reader has to be gone first, or it could feed old data into the state cleared below. Stop
  // locks mu, so it also has to come before the lock.
  Stop();
  std::lock_guard lock(mu);
  cfg = GPSConfig{};
  acc = std::make_unique<nmeaAcc>();
  log.clear();
  lastGood.reset();
  jumps.clear();
  refused.clear();
  futureFix = {};
  lines = bad = 0;
  err.clear();
  (void)saveCfg();  // logged; a stale gps.json only brings old receiver settings back
  saveLog();
}

void gpsSvc::Start() {
  // Held throughout, so that two starts cannot both leave a reader running. The old reader is
  // stopped even when the new settings are disabled or incomplete.
  std::lock_guard start(startMu_);
  halt();
  std::lock_guard lock(mu);
  if (!cfg.enabled) return;
  err.clear();
  // The task carries this number, and `current` compares it, so a task from an earlier start can
  // tell that its outcome no longer counts.
  const uint64_t g = ++gen_;
  stop_ = std::make_shared<StopSig>();
  if (cfg.mode == "tcp") {
    if (cfg.tcpAddr.empty()) {
      err = "tcp_addr";
      return;
    }
    running = true;
    listenOn = "tcp://" + cfg.tcpAddr;
    tasks_.emplace_back(&gpsSvc::tcpLoop, this, cfg.tcpAddr, stop_, g);
  } else if (cfg.mode == "serial") {
    if (cfg.comPort.empty()) {
      err = "com_port";
      return;
    }
    running = true;
    listenOn = fmt::format("{} @ {}", cfg.comPort, cfg.baud);
    tasks_.emplace_back(&gpsSvc::serialLoop, this, cfg.comPort, cfg.baud, stop_, g);
  } else {
    const std::string a = fmt::format("{}:{}", cfg.bind, cfg.udpPort);
    auto sock = listenUDP(a);
    if (!sock) {
      // The general code would say too little, so its detail is shown; the more specific codes are
      // passed on as they are.
      err = sock.error().code == "gps_udp" ? sock.error().detail : sock.error().code;
      return;
    }
    running = true;
    listenOn = "udp://" + a;
    // The socket goes to the task, which closes it when it returns.
    tasks_.emplace_back(&gpsSvc::udpLoop, this, *sock, stop_, g);
    if (cfg.sim) {
      // A wildcard address cannot serve as a destination, so the simulator then sends to the
      // loopback address. It starts after the bind, so its first sentences find an open socket.
      const std::string host =
          cfg.bind.empty() || cfg.bind == "0.0.0.0" ? std::string("127.0.0.1") : cfg.bind;
      sim = startNMEASim(fmt::format("{}:{}", host, cfg.udpPort), stop_);
    }
  }
}

void gpsSvc::Stop() {
  std::lock_guard start(startMu_);
  halt();
}

// The caller holds startMu_. The signal, the port and the generation change together under mu, so
// a task sees either the old run or the stopped one, never a mixture.
void gpsSvc::halt() {
  std::vector<std::thread> old;
  {
    std::lock_guard lock(mu);
    if (stop_) stop_->raise();
    stop_.reset();
    if (sport_) (void)sport_->Close();  // wakes its reader, which closes the port itself
    sport_.reset();
    sim.reset();
    running = false;
    listenOn.clear();
    ++gen_;
    old.swap(tasks_);
  }
  // Joined without mu, because a reader may be waiting for it in Feed. A reader must not call
  // Start or Stop, since it would wait for itself.
  for (std::thread& t : old) t.join();
}

// Keeps the reason a task gave up, unless another start or stop has come in between; otherwise an
// old error would cover the state of the new run.
void gpsSvc::ended(uint64_t gen, const std::string& why) {
  std::lock_guard lock(mu);
  if (!current(gen)) return;
  running = false;
  if (!why.empty()) err = why;
}

void gpsSvc::udpLoop(int sock, std::shared_ptr<StopSig> stop, uint64_t gen) {
  Fd own(sock);
  // Larger than the biggest UDP datagram, so none is cut short.
  std::string buf(65536, '\0');
  for (;;) {
    if (waitReadable(sock, stop.get(), -1) < 0) return;
    const ssize_t n = ::recv(sock, buf.data(), buf.size(), 0);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      const std::string why = std::strerror(errno);
      if (stop->raised()) return;
      ended(gen, "read udp: " + why);
      return;
    }
    Feed(std::string_view(buf.data(), size_t(n)), sysNow());
  }
}

void gpsSvc::tcpLoop(std::string addr, std::shared_ptr<StopSig> stop, uint64_t gen) {
  // After each failure the wait doubles: 1, 2, 4, 8 and 16 seconds, then 30. A received line puts
  // it back to 1, but a connection alone does not, so a host that accepts and closes at once is
  // still tried less and less often.
  Micros wait = std::chrono::seconds(1);
  for (;;) {
    std::string why;
    auto c = dialTCP(addr, std::chrono::seconds(5), stop.get());
    if (!c && c.error().code == "stopped") return;
    if (!c) {
      why = c.error().detail;
    } else {
      Fd conn(*c);
      {
        std::lock_guard lock(mu);
        if (!current(gen)) return;
        err.clear();
      }
      // New for each connection, so half a line from the last one is not joined to the start of
      // this one.
      LineReader lr;
      char buf[8192];
      for (;;) {
        const int r = waitReadable(conn.fd, stop.get(), -1);
        if (r < 0) return;
        const ssize_t n = ::recv(conn.fd, buf, sizeof buf, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {
          why = n == 0 ? "EOF" : std::strerror(errno);
          break;
        }
        const bool ok = lr.push(std::string_view(buf, size_t(n)), [&](std::string_view line) {
          Feed(line, sysNow());
          wait = std::chrono::seconds(1);
        });
        if (!ok) {
          why = "line too long";
          break;
        }
      }
    }
    {
      std::lock_guard lock(mu);
      if (!current(gen)) return;
      // The reason stays visible while the task waits to try again; `running` remains true, and a
      // new connection clears the error.
      err = why;
    }
    if (gpsWait(stop.get(), wait)) return;
    wait = std::min<Micros>(wait * 2, std::chrono::seconds(30));
  }
}

void gpsSvc::serialLoop(std::string port, int baud, std::shared_ptr<StopSig> stop, uint64_t gen) {
  // The same doubling as for TCP, from 2 seconds up to 30.
  Micros wait = std::chrono::seconds(2);
  for (;;) {
    std::string why;
    auto p = serialOpen(port, baud);
    if (!p) {
      why = p.error().detail.empty() ? p.error().code : p.error().detail;
    } else {
      std::shared_ptr<serialPort> sp = *p;
      {
        std::lock_guard lock(mu);
        // Checked under the lock that halt takes. Either halt comes later and finds the port in
        // sport_ to close, or it came first and this task leaves; otherwise a blocked read could
        // keep halt waiting in its join.
        if (!current(gen)) return;
        sport_ = sp;
        err.clear();
      }
      LineReader lr;
      char buf[4096];
      for (;;) {
        auto n = sp->Read(buf, sizeof buf);
        if (!n) {
          why = n.error().detail.empty() ? "EOF" : n.error().detail;
          break;
        }
        const bool ok = lr.push(std::string_view(buf, *n), [&](std::string_view line) {
          Feed(line, sysNow());
          wait = std::chrono::seconds(2);
        });
        if (!ok) {
          why = "line too long";
          break;
        }
      }
      (void)sp->Close();
    }
    {
      std::lock_guard lock(mu);
      if (!current(gen)) return;
      // Dropped before the wait, so halt does not close a port that this task has already closed.
      sport_.reset();
      err = why;
    }
    if (gpsWait(stop.get(), wait)) return;
    wait = std::min<Micros>(wait * 2, std::chrono::seconds(30));
  }
}

void gpsSvc::Feed(std::string_view text, const Time& recv) {
  std::lock_guard lock(mu);
  feedLocked(text, recv, false);
}

// The caller holds mu, except in Test, whose service no other thread can see. The text may hold
// several sentences, as a UDP datagram can; blank lines are skipped, so "\r\n" does not count as
// an extra one.
void gpsSvc::feedLocked(std::string_view text, const Time& recv, bool test) {
  std::string s(text);
  std::replace(s.begin(), s.end(), '\r', '\n');
  size_t pos = 0;
  while (pos <= s.size()) {
    size_t end = s.find('\n', pos);
    if (end == std::string::npos) end = s.size();
    std::string_view line = std::string_view(s).substr(pos, end - pos);
    pos = end + 1;
    const size_t b = line.find_first_not_of(" \t\v\f");
    if (b == std::string_view::npos) continue;
    line = line.substr(b, line.find_last_not_of(" \t\v\f") - b + 1);
    auto sen = parseNMEA(line);
    if (!sen) {
      // AIS and other traffic without NMEA on the same port is not counted.
      if (!test && sen.error() == NMEAErr::noStart && line.find('$') == std::string_view::npos)
        continue;
      ++bad;
      continue;
    }
    ++lines;
    // In a test the sentence goes into the counts and the fix but never to onFix, so nothing is
    // checked against earlier fixes or written to the log.
    if (test) {
      acc->Apply(sen->talker, sen->type, sen->f, sysNow());
      continue;
    }
    lastLine = recv;
    if (acc->Apply(sen->talker, sen->type, sen->f, recv)) onFix();
  }
}

// Decides whether the position just applied is kept. `f` refers to the fix inside `acc`, so
// clearing havePos on a refused position also hides it from Status and LogNow.
void gpsSvc::onFix() {
  NavFix& f = acc->fix;
  if (f.posTime.isZero()) return;
  // With the clock frozen the simulator's own times would not match it, so the fix takes the
  // frozen time.
  if (cfg.sim && clockIsFrozen()) f.posTime = now();
  PosRec r{.t = f.posTime,
           .lat = f.lat,
           .lon = f.lon,
           .sog = f.sog.value_or(-1),
           .cog = f.cog.value_or(-1),
           .src = cfg.sim                ? "sim"
                  : cfg.mode == "serial" ? "usb"
                                         : "gps"};
  if (r.t > now().add(kFutureSlack)) {
    // Kept for Status to show until a good fix clears it. lastGood stays as it was, so one wrong
    // date does not spoil the check of the next fix.
    futureFix = r.t;
    f.havePos = false;
    return;
  }
  if (lastGood) {
    if (auto j = posJump(*lastGood, r)) {
      // One wrong last good fix must not refuse every true one: refused fixes that agree
      // among themselves over several epochs become the new reference.
      const bool agrees = !refused.empty() && !posJump(*refused.last, r);
      const bool sameEpoch = agrees && refused.last->t == r.t;
      if (!sameEpoch) {  // the other sentences of a listed epoch are not listed again
        jumps.push_back(*j);
        if (jumps.size() > kJumpCap) jumps.erase(jumps.begin());
      }
      if (!agrees) {
        // A fix that does not fit the refused ones starts a new series with itself as the first
        // epoch.
        refused.clear();
        refused.first = r.t;
      }
      if (!sameEpoch) ++refused.epochs;
      refused.last = r;
      // Both conditions must hold. Agreeing fixes at 0, 5 and 10 seconds are taken over at the
      // third; at one a second the third epoch is reached after 2 seconds, but the takeover waits
      // until 10 have passed.
      if (refused.epochs < kTakeEpochs || r.t.sub(refused.first) < kTakeSpread) {
        f.havePos = false;
        return;
      }
    }
  }
  // A good fix ends a series of refused ones, so scattered glitches hours apart do not add up to a
  // takeover.
  refused.clear();
  futureFix = {};
  // Updated by each accepted fix, logged or not, so the next jump is measured from the latest
  // position and not from the last record.
  lastGood = r;
  maybeLog(false, std::move(r));
}

std::string gpsSvc::FixTag() {
  std::lock_guard lock(mu);
  return cfg.mode == "serial" && !cfg.sim ? "usb" : "gps";
}

// Tries settings for a few seconds without saving them. The reply has `ok` and `lines`, with
// `fix`, `counts` and `err` added where they are known.
Json gpsSvc::Test(GPSConfig s) {
  s.normalize();
  bool same = false;
  {
    std::lock_guard lock(mu);
    // The running reader already holds this port or address, and binding it a second time would
    // fail. In that case its own state is reported after a short wait for new lines.
    same = running && s.mode == cfg.mode && s.udpPort == cfg.udpPort && s.bind == cfg.bind &&
           s.tcpAddr == cfg.tcpAddr && s.sim == cfg.sim &&
           (s.mode != "serial" || (s.comPort == cfg.comPort && s.baud == cfg.baud));
  }
  if (same) {
    (void)gpsWait(nullptr, std::chrono::milliseconds(1500));
    const GPSStatus st = Status();
    Json out = {{"ok", st.connected}, {"lines", st.lines}, {"bad", st.bad}};
    out["fix"] = st.fix ? Json(*st.fix) : Json(nullptr);
    out["counts"] = st.counts;
    return out;
  }
  const Micros listen = testListen();
  Json out = {{"ok", false}, {"lines", 0}};
  if (s.mode == "serial") {
    auto [hit, st] = probeSerial(s.comPort, s.baud, listen);
    out["lines"] = hit.lines;
    out["counts"] = hit.counts;
    out["ok"] = bool(st);
    if (hit.fix) out["fix"] = *hit.fix;
    // Silence on the port shows as `ok` false with no error text, since the port itself did open.
    if (!st && st.error().code != "no_nmea")
      out["err"] = st.error().detail.empty() ? st.error().code : st.error().detail;
    return out;
  }
  // A separate service takes the sentences, so the live fix, the counts and the log are not
  // touched.
  gpsSvc priv;
  Result<int> sock = s.mode == "tcp" ? dialTCP(s.tcpAddr, std::chrono::seconds(4), nullptr)
                                     : listenUDP(fmt::format("{}:{}", s.bind, s.udpPort));
  if (!sock) {
    const BErr& e = sock.error();
    out["err"] = e.code.starts_with("gps_udp_") ? e.code : e.detail;
    return out;
  }
  Fd own(*sock);
  // A fixed end, so a busy source cannot stretch the test beyond the listening time.
  const auto until = std::chrono::steady_clock::now() + listen;
  LineReader lr;
  std::string buf(65536, '\0');
  for (;;) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0 || waitReadable(own.fd, nullptr, int(left.count())) == 0) break;
    const ssize_t n = ::recv(own.fd, buf.data(), buf.size(), 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    // TCP is a stream that may split a sentence between two reads, so it goes through the line
    // reader; a datagram is fed as it comes.
    if (s.mode == "tcp") {
      if (!lr.push(std::string_view(buf.data(), size_t(n)),
                   [&priv](std::string_view line) { priv.feedLocked(line, Time{}, true); }))
        break;
    } else {
      priv.feedLocked(std::string_view(buf.data(), size_t(n)), Time{}, true);
    }
  }
  out["lines"] = priv.lines;
  out["bad"] = priv.bad;
  out["ok"] = priv.lines > 0;
  out["counts"] = priv.acc->counts;
  if (priv.acc->fix.havePos) out["fix"] = priv.acc->fix;
  return out;
}

void to_json(Json& j, const gpsStop& s) { j = Json{{"Start", s.Start}, {"End", s.End}}; }

// Finds the times the ship lay still for at least half an hour, from records sorted by time.
// Moving at 10:00, stopped from 10:10 to 11:50 and moving at 12:00 gives a stop from 10:05 to
// 11:55.
std::vector<gpsStop> gpsStops(const std::vector<PosRec>& recs, const Time& from, const Time& to) {
  std::vector<gpsStop> done;
  std::optional<gpsStop> open;
  std::optional<Time> lastMove;
  const Micros twoH = std::chrono::hours(2), halfH = std::chrono::minutes(30);
  const auto mid = [](const Time& a, const Time& b) { return a.add(b.sub(a) / 2); };
  for (size_t i = 0; i < recs.size(); ++i) {
    const PosRec& r = recs[i];
    bool stopped;
    if (r.sog >= 0) {
      stopped = r.sog < 0.5;
    } else {
      // Without a speed, less than 0.2 miles from the record before counts as stopped. The first
      // record has nothing to compare with and counts as moving.
      stopped = i > 0 && rhumbNM(recs[i - 1].lat, recs[i - 1].lon, r.lat, r.lon) < 0.2;
    }
    if (stopped) {
      if (!open) {
        gpsStop st{.Start = r.t};
        // The true moment lies between the two records, so the middle is taken. After a gap of two
        // hours or more the middle would be a guess, and the first stopped record is used.
        if (lastMove && r.t.sub(*lastMove) < twoH) st.Start = mid(*lastMove, r.t);
        open = st;
      }
      continue;
    }
    lastMove = r.t;
    if (open) {
      // A stop opens at an earlier record than this one, so there is always one before it.
      const Time& prev = recs[i - 1].t;
      open->End = r.t.sub(prev) < twoH ? mid(prev, r.t) : r.t;
      if (open->End.sub(open->Start) >= halfH) done.push_back(*open);
      open.reset();
    }
  }
  // A stop still going on at the last record is measured up to that record, but its End is left
  // unset.
  if (open && recs.back().t.sub(open->Start) >= halfH) done.push_back(*open);
  // Filtered at the end and by Start alone: records before `from` still help to place the start of
  // a stop, and one that begins inside the span may end after it. Both bounds are exclusive.
  std::vector<gpsStop> out;
  for (const gpsStop& s : done)
    if (s.Start > from && s.Start < to) out.push_back(s);
  return out;
}

}  // namespace brinmar
