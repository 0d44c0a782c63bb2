// Reads every .eml and .msg file of a folder with the program's mail readers and
// prints mails per second and peak memory; with --json, one line per file:
// {"file":…,"item":<the mail as the routes send it>,"attachSizes":[…]} (the size
// in bytes of each attachment of item.attach) or {"file":…,"error":{…}}, so the
// readers can be compared with other mail readers.
//
//   mailbench [--json] FOLDER
// It links the mail readers and the records' JSON only, none of the rest of the program.
// Built in the test tree: a script test runs it.

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/peak.h"
#include "bridge/eml_read.h"
#include "bridge/eml_write.h"
#include "bridge/msg_read.h"
#include "platform/files.h"
#include "platform/json.h"
#include "platform/text.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct Kind {
  int files = 0, errors = 0;
  Clock::duration parse{}, loop{};  // the parse, and the read, parse and naming of each file
};

}  // namespace

int main(int argc, char** argv) {
  bool json = false;
  std::string folder;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--json") {
      json = true;
    } else if (folder.empty() && !a.starts_with("-")) {
      folder = a;
    } else {
      folder.clear();
      break;
    }
  }
  if (folder.empty()) {
    std::fprintf(stderr, "usage: mailbench [--json] FOLDER\n");
    return 2;
  }

  // File names only: the folder's list stays small beside what the readers hold.
  std::vector<std::string> files;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
    const std::string ext = brinmar::asciiLower(e.path().extension().string());
    if ((ext == ".eml" || ext == ".msg") && e.is_regular_file(ec))
      files.push_back(e.path().filename().string());
  }
  if (ec) {
    std::fprintf(stderr, "mailbench: %s: %s\n", folder.c_str(), ec.message().c_str());
    return 1;
  }
  std::sort(files.begin(), files.end());

  Kind eml, msg;
  const Clock::time_point start = Clock::now();
  for (const std::string& name : files) {
    const Clock::time_point began = Clock::now();
    auto bytes = brinmar::readFile((fs::path(folder) / name).string());
    const bool isMsg = brinmar::asciiLower(name).ends_with(".msg");
    Kind& k = isMsg ? msg : eml;
    ++k.files;
    brinmar::Result<brinmar::MailItem> item = std::unexpected(brinmar::BErr{});
    std::vector<int64_t> sizes;
    if (bytes) {
      // Sizes only where they are printed, so the timed runs read as the program does.
      std::vector<int64_t>* want = json ? &sizes : nullptr;
      const Clock::time_point t = Clock::now();
      item = isMsg ? brinmar::ParseMSGSized(*bytes, want) : brinmar::ParseEMLSized(*bytes, want);
      k.parse += Clock::now() - t;
      if (item) item->id = "f:" + brinmar::shortHash(*bytes);  // as the mail-file import names it
    } else {
      item = std::unexpected(bytes.error());
    }
    if (!item) ++k.errors;
    k.loop += Clock::now() - began;
    if (!json) continue;
    brinmar::Json line = {{"file", name}};
    if (item) {
      line["item"] = *item;
      line["attachSizes"] = sizes;
    } else {
      line["error"] = item.error();
    }
    std::fputs((brinmar::jsonText(line) + "\n").c_str(), stdout);
  }
  const double total = seconds(Clock::now() - start);

  // With --json the figures go to standard error, so standard output stays one record a line.
  FILE* out = json ? stderr : stdout;
  const int n = eml.files + msg.files;
  auto rate = [](int files, double s) { return s > 0 ? files / s : 0.0; };
  std::fputs(fmt::format("mailbench: {} mails ({} eml, {} msg, {} errors) in {:.3f} s: {:.0f} "
                         "mails/s, peak memory {:.1f} MiB\n",
                         n, eml.files, msg.files, eml.errors + msg.errors, total, rate(n, total),
                         brinmar::peakMiB())
                 .c_str(),
             out);
  for (const auto& [name, k] : {std::pair{"eml", eml}, std::pair{"msg", msg}}) {
    if (!k.files) continue;
    std::fputs(fmt::format("mailbench: {} parse only: {:.0f} mails/s ({:.1f} µs a mail); whole "
                           "loop {:.0f} mails/s ({:.1f} µs a mail)\n",
                           name, rate(k.files, seconds(k.parse)), 1e6 * seconds(k.parse) / k.files,
                           rate(k.files, seconds(k.loop)), 1e6 * seconds(k.loop) / k.files)
                   .c_str(),
               out);
  }
  return 0;
}
