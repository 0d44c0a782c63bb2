// Reads every .eml and .msg file of a folder with the program's mail readers and
// prints mails per second and peak memory; with --json, one line per file:
// {"file":…,"item":<the mail as the routes send it>,"attachSizes":[…]} (the size
// in bytes of each attachment of item.attach) or {"file":…,"error":{…}}, so the
// readers can be compared with other mail readers.
//
//   mailbench [--json] [--threads N] FOLDER
// The figures: the folder read by the program's loop (readMailFiles: read, hash and
// parse on up to N worker threads, as many as the program uses by default, results in the
// folder's order), all
// files and then each kind alone; and beside them one thread reading file after file,
// the parse timed apart from the read and the naming.
// It links the mail readers and the records' JSON only, none of the rest of the program.
// Built in the test tree: a script test runs it.

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/peak.h"
#include "bridge/eml_read.h"
#include "bridge/eml_write.h"
#include "bridge/mail_batch.h"
#include "bridge/msg_read.h"
#include "platform/files.h"
#include "platform/json.h"
#include "platform/text.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }
double rate(size_t files, double s) { return s > 0 ? double(files) / s : 0.0; }

bool msgName(const std::string& name) { return brinmar::asciiLower(name).ends_with(".msg"); }

struct Kind {
  int files = 0, errors = 0;
  Clock::duration parse{}, loop{};  // the parse, and the read, parse and naming of each file
};

// The files one after the other on this thread, as the loop did before it had threads.
void oneThread(const std::string& folder, const std::vector<std::string>& files) {
  Kind eml, msg;
  for (const std::string& name : files) {
    const Clock::time_point began = Clock::now();
    auto bytes = brinmar::readFile((fs::path(folder) / name).string());
    const bool isMsg = msgName(name);
    Kind& k = isMsg ? msg : eml;
    ++k.files;
    brinmar::Result<brinmar::MailItem> item = std::unexpected(brinmar::BErr{});
    if (bytes) {
      const Clock::time_point t = Clock::now();
      item = isMsg ? brinmar::ParseMSG(*bytes) : brinmar::ParseEML(*bytes);
      k.parse += Clock::now() - t;
      if (item) item->id = "f:" + brinmar::shortHash(*bytes);
    }
    if (!item) ++k.errors;
    k.loop += Clock::now() - began;
  }
  for (const auto& [name, k] : {std::pair{"eml", eml}, std::pair{"msg", msg}}) {
    if (!k.files) continue;
    const size_t n = size_t(k.files);
    std::fputs(fmt::format("mailbench {} one thread: parse only {:.0f} mails/s ({:.1f} µs a mail); "
                           "whole loop {:.0f} mails/s ({:.1f} µs a mail)\n",
                           name, rate(n, seconds(k.parse)), 1e6 * seconds(k.parse) / double(n),
                           rate(n, seconds(k.loop)), 1e6 * seconds(k.loop) / double(n))
                   .c_str(),
               stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool json = false;
  size_t threads = brinmar::MailBatch{}.threads;
  std::string folder;
  bool bad = false;
  for (int i = 1; i < argc && !bad; ++i) {
    const std::string_view a = argv[i];
    if (a == "--json") {
      json = true;
    } else if (a == "--threads" && i + 1 < argc) {
      const std::string_view v = argv[++i];
      auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), threads);
      bad = ec != std::errc{} || end != v.data() + v.size() || threads == 0;
    } else if (folder.empty() && !a.starts_with("-")) {
      folder = a;
    } else {
      bad = true;
    }
  }
  if (folder.empty() || bad) {
    std::fprintf(stderr, "usage: mailbench [--json] [--threads N] FOLDER\n");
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
  const size_t msgs = size_t(std::count_if(files.begin(), files.end(), msgName));

  // Sizes only where they are printed, so the timed runs read as the program does.
  const brinmar::MailBatch batch{.sizes = json, .threads = threads};
  int errors = 0;
  const Clock::time_point start = Clock::now();
  brinmar::readMailFiles(folder, files, batch, [&](size_t i, brinmar::MailFileRead&& r) {
    if (r.item) {
      r.item->id = "f:" + r.hash;  // as the mail-file import names it
    } else {
      ++errors;
    }
    if (!json) return;
    brinmar::Json line = {{"file", files[i]}};
    if (r.item) {
      line["item"] = *r.item;
      line["attachSizes"] = r.attachSizes;
    } else {
      line["error"] = r.item.error();
    }
    std::fputs((brinmar::jsonText(line) + "\n").c_str(), stdout);
  });
  const double total = seconds(Clock::now() - start);

  const size_t used =
      std::min({size_t{std::max(1u, std::thread::hardware_concurrency())}, size_t{8}, threads});
  // With --json the figures go to standard error, so standard output stays one record a line.
  FILE* out = json ? stderr : stdout;
  std::fputs(fmt::format("mailbench: {} mails ({} eml, {} msg, {} errors) in {:.3f} s on {} "
                         "threads: {:.0f} mails/s, peak memory {:.1f} MiB\n",
                         files.size(), files.size() - msgs, msgs, errors, total, used,
                         rate(files.size(), total), brinmar::peakMiB())
                 .c_str(),
             out);
  if (json) return 0;

  // Made only now, so the figure above counts what the loop holds and no more.
  std::vector<std::string> emlFiles, msgFiles;
  for (const std::string& name : files) (msgName(name) ? msgFiles : emlFiles).push_back(name);
  for (const auto& [name, kind] : {std::pair{"eml", &emlFiles}, std::pair{"msg", &msgFiles}}) {
    if (kind->empty()) continue;
    const Clock::time_point t = Clock::now();
    brinmar::readMailFiles(folder, *kind, batch, [](size_t, brinmar::MailFileRead&& r) {
      if (r.item) r.item->id = "f:" + r.hash;
    });
    const double s = seconds(Clock::now() - t);
    std::fputs(fmt::format("mailbench {} {} threads: whole loop {:.0f} mails/s ({:.1f} µs a "
                           "mail)\n",
                           name, used, rate(kind->size(), s), 1e6 * s / double(kind->size()))
                   .c_str(),
               stdout);
  }
  oneThread(folder, files);
  std::fputs(fmt::format("mailbench: peak memory {:.1f} MiB\n", brinmar::peakMiB()).c_str(),
             stdout);
  return 0;
}
