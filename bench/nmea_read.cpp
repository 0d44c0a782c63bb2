// Reads NMEA lines (stdin, or the files named) through parseNMEA and one accumulator and
// prints a JSON line per line read: the check's error, or the sentence's type, whether it gave
// a position, and the fix after it. With --time it prints instead the time taken for all lines.
// Built in the test tree: a script test runs it.

#include <fmt/format.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "nav/nmea.h"
#include "platform/json.h"

using namespace brinmar;

int main(int argc, char** argv) {
  bool timing = false;
  std::vector<std::string> lines;
  auto readAll = [&lines](std::istream& in) {
    for (std::string l; std::getline(in, l);) lines.push_back(l);
  };
  int files = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--time") {
      timing = true;
      continue;
    }
    std::ifstream f(a);
    if (!f) {
      std::cerr << "nmea_read: cannot read " << a << "\n";
      return 1;
    }
    readAll(f);
    ++files;
  }
  if (!files) readAll(std::cin);
  const Time recv = Time::fromCivil(2026, 3, 10, 12, 0);
  if (timing) {
    const auto t0 = std::chrono::steady_clock::now();
    nmeaAcc acc;
    int pos = 0;
    for (const std::string& l : lines)
      if (auto s = parseNMEA(l)) pos += acc.Apply(s->talker, s->type, s->f, recv);
    const double us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    fmt::print("{} lines, {} positions, {:.0f} us, {:.3f} us a line\n", lines.size(), pos, us,
               lines.empty() ? 0 : us / double(lines.size()));
    return 0;
  }
  nmeaAcc acc;
  for (size_t i = 0; i < lines.size(); ++i) {
    Json j = {{"n", i}};
    auto s = parseNMEA(lines[i]);
    if (!s) {
      j["err"] = nmeaErrText(s.error());
    } else {
      j["type"] = s->type;
      j["pos"] = acc.Apply(s->talker, s->type, s->f, recv);
      j["fix"] = acc.fix;
      if (!acc.date.isZero()) j["date"] = formatDate(acc.date);
    }
    std::cout << jsonText(j) << "\n";  // a binary capture may hold bytes that are no UTF-8
  }
  return 0;
}
