/*
 * Opens and lists serial ports, splits their bytes into lines and searches them for a GPS by its
 * NMEA output. Opening and listing go through SerialOps, where a function that is set replaces the
 * operating system's. DetectSerialGPS works through ports and baud rates with probeSerial, which
 * reads on a thread of its own and closes the port to end a read that outlasts the listening time.
 */
#include "nav/serial.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace brinmar {

namespace serial_detail {
Result<std::shared_ptr<serialPort>> osSerialOpen(std::string_view name, int baud);
std::vector<std::string> osSerialList(bool usbOnly);
}  // namespace serial_detail

namespace {

std::mutex opsMu;
SerialOps& ops() {
  static SerialOps o;
  return o;
}

// Returns a copy, so the lock is not held while a port is being opened or listed.
SerialOps current() {
  std::lock_guard lock(opsMu);
  return ops();
}

}  // namespace

void setSerialOpsForTest(SerialOps o) {
  std::lock_guard lock(opsMu);
  ops() = std::move(o);
}

Result<std::shared_ptr<serialPort>> serialOpen(std::string_view name, int baud) {
  const SerialOps o = current();
  return o.open ? o.open(name, baud) : serial_detail::osSerialOpen(name, baud);
}

std::vector<std::string> serialList() {
  const SerialOps o = current();
  return o.list ? o.list() : serial_detail::osSerialList(false);
}

std::vector<std::string> serialListUSB() {
  const SerialOps o = current();
  return o.listUSB ? o.listUSB() : serial_detail::osSerialList(true);
}

// Accepts COM1 to COM999 in any case with blanks around it and returns the upper-case form: " com7
// " gives "COM7". A leading zero is refused, so COM0 and COM01 are no names.
std::optional<std::string> comName(std::string_view name) {
  const size_t b = name.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return std::nullopt;
  name = name.substr(b, name.find_last_not_of(" \t\r\n") - b + 1);
  std::string up(name);
  for (char& c : up)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  if (!up.starts_with("COM") || up.size() < 4 || up.size() > 6 || up[3] == '0' ||
      up.find_first_not_of("0123456789", 3) != std::string::npos)
    return std::nullopt;
  return up;
}

Result<std::shared_ptr<serialPort>> openCOM(std::string_view name, int baud,
                                            const std::map<std::string, std::string>& nodes) {
  auto com = comName(name);
  if (!com) return fail("bad_port", "bad port name");
  // Only a path of the table is ever opened: the name never becomes part of one.
  auto it = nodes.find(*com);
  if (it == nodes.end()) return fail("com_open", "no such port");
  return openSerialNode(it->second, baud);
}

// An unfinished line waits in buf_ for the next call, so a sentence split over two reads arrives
// whole. The view passed to `line` is valid only during that call. False means 64 KiB came without
// a newline; the rest of `bytes` is then not consumed.
bool LineReader::push(std::string_view bytes, const std::function<void(std::string_view)>& line) {
  constexpr size_t kMax = 64 << 10;
  for (char c : bytes) {
    if (c != '\n') {
      if (buf_.size() >= kMax) return false;
      buf_ += c;
      continue;
    }
    if (!buf_.empty() && buf_.back() == '\r') buf_.pop_back();
    line(buf_);
    buf_.clear();
  }
  return true;
}

std::pair<SerialHit, Status> probeSerial(const std::string& port, int baud, Micros listen) {
  SerialHit hit{.port = port, .baud = baud};
  auto p = serialOpen(port, baud);
  if (!p) return {hit, std::unexpected(p.error())};
  std::shared_ptr<serialPort> sp = *p;

  struct Shared {
    std::mutex mu;
    std::condition_variable cv;
    bool done = false;
  };
  auto sh = std::make_shared<Shared>();
  nmeaAcc acc;
  int valid = 0;
  // acc and valid are captured by reference and used without a lock, so this function must not
  // touch them until the join.
  std::thread reader([sp, sh, &acc, &valid] {
    LineReader lr;
    char buf[4096];
    while (valid < 12) {
      auto n = sp->Read(buf, sizeof buf);
      if (!n) break;
      const bool ok = lr.push(std::string_view(buf, *n), [&](std::string_view line) {
        // One read can bring more lines than are still wanted; this holds the count at 12.
        if (valid >= 12) return;
        auto s = parseNMEA(line);
        if (!s) return;
        acc.Apply(s->talker, s->type, s->f, Time::fromSys(std::chrono::system_clock::now()));
        ++valid;
      });
      if (!ok) break;
    }
    std::lock_guard lock(sh->mu);
    sh->done = true;
    sh->cv.notify_all();
  });
  {
    std::unique_lock lock(sh->mu);
    if (!sh->cv.wait_for(lock, listen, [&] { return sh->done; })) {
      // The reader takes this mutex to set `done`, so it must be free before Close makes the
      // reader finish.
      lock.unlock();
      (void)sp->Close();  // ends the reader at once
    }
  }
  reader.join();
  (void)sp->Close();
  hit.lines = valid;
  hit.counts = acc.counts;
  if (acc.fix.havePos) hit.fix = acc.fix;
  // A single valid sentence is not enough. The hit is returned all the same, with its count.
  if (valid < 2) return {hit, fail("no_nmea", "no NMEA")};
  return {hit, Status{}};
}

SerialProbe DetectSerialGPS(Micros listen) {
  SerialProbe out;
  out.ports = serialList();
  std::sort(out.ports.begin(), out.ports.end());
  for (const std::string& port : out.ports) {
    for (int baud : serialBauds) {
      auto [hit, st] = probeSerial(port, baud, listen);
      if (st) {
        out.found.push_back(std::move(hit));
        break;
      }
      // Only silence or unreadable data leads to the next baud rate; any other error is recorded
      // and ends the port. A port without NMEA at every rate appears in neither `found` nor
      // `errs`.
      if (st.error().code == "no_nmea") continue;
      out.errs[port] = st.error().detail.empty() ? st.error().code : st.error().detail;
      break;
    }
  }
  return out;
}

void to_json(Json& j, const SerialHit& h) {
  j = Json{{"port", h.port}, {"baud", h.baud}, {"lines", h.lines}, {"counts", h.counts}};
  if (h.fix) j["fix"] = *h.fix;
}

void to_json(Json& j, const SerialProbe& p) {
  j = Json{{"ports", p.ports}, {"found", p.found}};
  if (!p.errs.empty()) j["errs"] = p.errs;
}

}  // namespace brinmar
