#pragma once
// Serial ports for NMEA receivers: the port layer (open, read, close, list), the probe that
// tells whether a port carries NMEA at a rate, and the detection over every port.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nav/nmea.h"
#include "platform/json.h"
#include "platform/result.h"

namespace brinmar {

// An open port. Close only marks it closed and wakes a blocked Read, which then fails with
// "port closed"; the descriptor goes with the object. Both are safe from any thread.
class serialPort {
 public:
  virtual ~serialPort() = default;
  virtual Status Close() = 0;
  // At least one byte, or the failure.
  virtual Result<size_t> Read(char* buf, size_t n) = 0;
};

// The three port operations; tests replace them. Defaults: the Linux nodes of serial_linux.
using SerialOpenFn = std::function<Result<std::shared_ptr<serialPort>>(std::string_view, int)>;
using SerialListFn = std::function<std::vector<std::string>()>;
struct SerialOps {
  SerialOpenFn open;
  SerialListFn list, listUSB;
};
// Replaces the members that are set; SerialOps{} restores the defaults.
void setSerialOpsForTest(SerialOps ops);
Result<std::shared_ptr<serialPort>> serialOpen(std::string_view name, int baud);
std::vector<std::string> serialList();
std::vector<std::string> serialListUSB();

// "COM1".."COM999" trimmed and upper-cased; none for any other name.
std::optional<std::string> comName(std::string_view name);
// The port `name` opened from the node table `nodes` (COM name → device path): raw 8N1,
// no flow control, DTR and RTS on, exclusive, reads of at most 400 ms, input flushed.
// "bad port name" for a name outside COM1..COM999, "no such port" for one not in the table.
Result<std::shared_ptr<serialPort>> openCOM(std::string_view name, int baud,
                                            const std::map<std::string, std::string>& nodes);
// Opens the device at `path` as openCOM does.
Result<std::shared_ptr<serialPort>> openSerialNode(const std::string& path, int baud);
// The serial nodes of /sys/class/tty: ttyS<n> (with a UART) as COM<n+1>, ttyUSB<n> as
// COM<n+100>, ttyACM<n> as COM<n+200>; `usbOnly` keeps the cdc_acm and pl2303 ones.
std::map<std::string, std::string> serialNodes(bool usbOnly);

// The rates detection tries, in order.
inline constexpr int serialBauds[] = {4800, 9600, 38400};

struct SerialHit {
  std::string port;
  int baud = 0;
  int lines = 0;  // valid sentences read, at most 12
  std::map<std::string, int> counts;
  std::optional<NavFix> fix;
};
void to_json(Json& j, const SerialHit& h);

struct SerialProbe {
  std::vector<std::string> ports;       // sorted as text
  std::vector<SerialHit> found;         // in port order
  std::map<std::string, std::string> errs;
};
void to_json(Json& j, const SerialProbe& p);

// Reads `port` at `baud` for at most `listen` (12 valid sentences end it early); "no NMEA"
// with fewer than 2. The hit is filled on failure too.
std::pair<SerialHit, Status> probeSerial(const std::string& port, int baud, Micros listen);
// Probes every port at each rate of serialBauds until one carries NMEA.
SerialProbe DetectSerialGPS(Micros listen);

// Splits a byte stream into LF-terminated lines (a CR before the LF dropped), at most
// 64 KiB each.
class LineReader {
 public:
  // Appends bytes; calls `line` for each complete line. False when a line is too long.
  bool push(std::string_view bytes, const std::function<void(std::string_view)>& line);

 private:
  std::string buf_;
};

}  // namespace brinmar
