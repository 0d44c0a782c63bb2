// The ship folders' text readers on outside files: the PDF text reader and the date finder.
//
//   folder_text_bench pdf FILE MAXPAGES [ROUNDS]   time pdfReadText (median, p90, peak memory)
//   folder_text_bench json FILE MAXPAGES           its result as JSON (pages, encrypted, ...)
//   folder_text_bench dates FILE [ROUNDS]          time findDates over a text file
//   folder_text_bench patterns                     the date patterns, one a line (for rg)

#include <fmt/format.h>

#include <cstdio>
#include <string>

#include "bench/peak.h"
#include "bench/timing.h"
#include "folders/folder_dates.h"
#include "folders/folder_pdftext.h"
#include "mailwork/deadline.h"
#include "platform/files.h"
#include "platform/json.h"

using namespace brinmar;

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "patterns") {
    for (const RulePattern& p : rulePatterns())
      if (std::string_view(p.name).starts_with("fdRe")) fmt::print("{}\n", p.pattern);
    return 0;
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: folder_text_bench pdf|json|dates FILE [MAXPAGES] [ROUNDS]\n");
    return 2;
  }
  auto bytes = readFile(argv[2]);
  if (!bytes) {
    std::fprintf(stderr, "%s\n", bytes.error().text().c_str());
    return 1;
  }
  if (mode == "json" || mode == "pdf") {
    const int pages = argc > 3 ? std::atoi(argv[3]) : 6;
    if (mode == "json") {
      auto r = pdfReadText(*bytes, pages);
      Json j = r ? Json{{"pages", r->pages},
                        {"encrypted", r->encrypted},
                        {"formFields", r->formFields},
                        {"images", r->images},
                        {"text", r->text}}
                 : Json{{"err", r.error().text()}};
      fmt::print("{}\n", jsonText(j));
      return 0;
    }
    const int rounds = argc > 4 ? std::atoi(argv[4]) : 5;
    size_t chars = 0;
    const auto ms = timeRounds(rounds, [&](int) {
      auto r = pdfReadText(*bytes, pages);
      chars = r ? r->text.size() : 0;
    });
    fmt::print(
        "pdfReadText {} pages: {:.1f} ms median, {:.1f} ms p90, {} bytes of text, peak "
        "{:.0f} MiB\n",
        pages, pct(ms, 0.5), pct(ms, 0.9), chars, peakMiB());
    return 0;
  }
  if (mode == "dates") {
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 20;
    size_t found = 0;
    const auto ms = timeRounds(rounds, [&](int) { found = findDates(*bytes, "").size(); });
    fmt::print("findDates over {} bytes: {:.2f} ms median, {:.2f} ms p90, {} dates\n",
               bytes->size(), pct(ms, 0.5), pct(ms, 0.9), found);
    return 0;
  }
  std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
  return 2;
}
