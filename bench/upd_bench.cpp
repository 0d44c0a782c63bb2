// Times the update package's work on files, one operation a run, printing "<what> <ms> ms":
//   upd_bench sha FILE                 SHA256Hex of the file, streamed
//   upd_bench patch OLD PATCH OUT      Bspatch of the two files held in memory, OUT written
//   upd_bench get URL DEST SIZE        updGet to DEST (resuming from its length) until SIZE bytes
// bench/update_bench.sh runs it beside sha256sum, Debian's bspatch and curl.

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/files.h"
#include "update/update.h"
#include "update/updfmt.h"

using namespace brinmar;

int main(int argc, char** argv) {
  const std::string op = argc > 1 ? argv[1] : "";
  const auto t0 = std::chrono::steady_clock::now();
  auto done = [&](const std::string& what) {
    const auto ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0);
    std::printf("%s %.1f ms\n", what.c_str(), ms.count());
    return 0;
  };
  if (op == "sha" && argc == 3) {
    auto r = SHA256File(argv[2]);
    if (!r) return std::fprintf(stderr, "%s\n", r.error().c_str()), 1;
    return done("sha " + *r);
  }
  if (op == "patch" && argc == 5) {
    auto old = readFile(argv[2]), patch = readFile(argv[3]);
    if (!old || !patch) return std::fprintf(stderr, "read failed\n"), 1;
    auto out = Bspatch(*old, *patch);
    if (!out) return std::fprintf(stderr, "%s\n", out.error().c_str()), 1;
    if (!writeSync(argv[4], *out)) return std::fprintf(stderr, "write failed\n"), 1;
    return done(fmt::format("patch {} bytes", out->size()));
  }
  if (op == "get" && argc == 5) {
    auto st = updGet(argv[2], argv[3], std::stoll(argv[4]), std::stop_token());
    if (!st) return std::fprintf(stderr, "%s\n", st.error().text().c_str()), 1;
    return done("get");
  }
  std::fprintf(stderr, "usage: upd_bench sha FILE | patch OLD PATCH OUT | get URL DEST SIZE\n");
  return 2;
}
