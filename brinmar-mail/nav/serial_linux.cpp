// The serial port layer over termios and the nodes of /sys/class/tty.

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fmt/format.h>

#include "nav/serial.h"
#include "platform/files.h"

namespace brinmar {
namespace {

std::string errnoText(int e) { return std::strerror(e); }

// Owns two descriptors, the port and an eventfd that Close signals. Both are closed only in the
// destructor, so a thread still inside Read, holding the shared_ptr, never polls a number the
// system has given out again.
class linuxSerial final : public serialPort {
 public:
  linuxSerial(int fd, int wake) : fd_(fd), wake_(wake) {}
  ~linuxSerial() override {
    ::close(fd_);
    ::close(wake_);
  }
  Status Close() override {
    // Only the first caller writes. The flag is set before the write, so a reader woken by it
    // finds closed_ already true.
    if (!closed_.exchange(true)) {
      const uint64_t one = 1;
      (void)!::write(wake_, &one, sizeof one);  // the reader polls it beside the port
    }
    return {};
  }
  Result<size_t> Read(char* buf, size_t n) override {
    for (;;) {
      if (closed_) return fail("read_fail", "port closed");
      pollfd p[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
      // Nothing drains the eventfd, so a Close that lands between the check above and this call
      // still makes poll return at once. A 400 ms timeout just goes round again.
      const int r = ::poll(p, 2, 400);
      if (r < 0) {
        if (errno == EINTR) continue;
        return fail("read_fail", errnoText(errno));
      }
      if (r == 0 || closed_) continue;
      if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t got = ::read(fd_, buf, n);
      if (got > 0) return size_t(got);
      if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (got == 0) {
        // Zero bytes count as the end only together with a hangup.
        if (p[0].revents & POLLHUP) return fail("read_fail", "EOF");
        continue;  // VMIN 0: a read that timed out with nothing
      }
      return fail("read_fail", errnoText(errno));
    }
  }

 private:
  int fd_, wake_;
  std::atomic<bool> closed_{false};
};

// termios takes coded constants, so a rate without an entry here, such as 14400, gives nullopt and
// openSerialNode refuses it before touching the device.
std::optional<speed_t> speedOf(int baud) {
  switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 921600: return B921600;
  }
  return std::nullopt;
}

// An unreadable file and an empty one both give "", which serialNodes takes as no port.
std::string readSmall(const std::string& path) {
  auto t = readFile(path, 256);
  if (!t) return {};
  std::string s = *t;
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace

Result<std::shared_ptr<serialPort>> openSerialNode(const std::string& path, int baud) {
  auto speed = speedOf(baud);
  if (!speed) return fail("com_open", fmt::format("unsupported rate {}", baud));
  // O_NONBLOCK keeps open from waiting for a carrier signal; O_NOCTTY keeps the port from becoming
  // the controlling terminal.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail("com_open", errnoText(errno));
  // errno is passed as an argument, so its value is kept before close can overwrite it.
  auto bad = [fd](int e) {
    ::close(fd);
    return fail("com_open", errnoText(e));
  };
  if (::ioctl(fd, TIOCEXCL) != 0) return bad(errno);
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) return bad(errno);
  ::cfmakeraw(&tio);
  tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
  // CLOCAL ignores the modem status lines, so a receiver wired without carrier detect still
  // delivers.
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  tio.c_iflag &= ~(IXON | IXOFF | IXANY);
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 4;
  if (::cfsetispeed(&tio, *speed) != 0 || ::cfsetospeed(&tio, *speed) != 0) return bad(errno);
  if (::tcsetattr(fd, TCSANOW, &tio) != 0) return bad(errno);
  int lines = TIOCM_DTR | TIOCM_RTS;
  (void)::ioctl(fd, TIOCMBIS, &lines);  // a port without modem lines (a pseudo-terminal) refuses
  (void)::tcflush(fd, TCIFLUSH);
  // Made last, so each earlier failure has only fd to close; linuxSerial then takes over both.
  const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) return bad(errno);
  return std::shared_ptr<serialPort>(std::make_shared<linuxSerial>(fd, wake));
}

std::map<std::string, std::string> serialNodes(bool usbOnly) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/sys/class/tty", ec)) {
    const std::string name = e.path().filename().string();
    int base = 0;
    std::string_view digits;
    for (auto [prefix, b] : {std::pair{"ttyS", 1}, {"ttyUSB", 100}, {"ttyACM", 200}}) {
      const std::string_view p = prefix;
      if (name.starts_with(p) && name.size() > p.size()) {
        base = b;
        digits = std::string_view(name).substr(p.size());
      }
    }
    // The two-digit limit also keeps stoi in range. ttyS0 gives 0 + 1 = COM1 and ttyUSB3 gives 3 +
    // 100 = COM103; ttyS1a is skipped.
    if (!base || digits.find_first_not_of("0123456789") != std::string_view::npos ||
        digits.size() > 2)
      continue;
    const int n = std::stoi(std::string(digits)) + base;
    if (n > 999) continue;
    // Every ttyS node exists; only those with a UART behind them (type not 0) are ports.
    if (base == 1 && readSmall(e.path().string() + "/type") == "0") continue;
    if (base == 1 && readSmall(e.path().string() + "/type").empty()) continue;
    if (usbOnly) {
      // The last element of the link's target is the kernel driver's name; a node without the link
      // sets ec and is skipped.
      const std::string drv =
          fs::read_symlink(e.path() / "device" / "driver", ec).filename().string();
      if (ec || (drv != "cdc_acm" && drv != "pl2303")) continue;
    }
    out["COM" + std::to_string(n)] = "/dev/" + name;
  }
  return out;
}

namespace serial_detail {

Result<std::shared_ptr<serialPort>> osSerialOpen(std::string_view name, int baud) {
  // The node table is read anew for each open, so a port plugged in since the last call is found.
  return openCOM(name, baud, serialNodes(false));
}

std::vector<std::string> osSerialList(bool usbOnly) {
  std::vector<std::string> out;
  for (const auto& [com, path] : serialNodes(usbOnly)) out.push_back(com);
  return out;
}

}  // namespace serial_detail
}  // namespace brinmar
