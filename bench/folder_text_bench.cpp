// The ship folders' text readers on outside files: the PDF and Word readers, the date finder
// and the classifier with the certificate reader.
//
//   folder_text_bench pdf FILE MAXPAGES [ROUNDS]   time pdfReadText (median, p90, peak memory)
//   folder_text_bench json FILE MAXPAGES           its result as JSON (pages, encrypted, ...)
//   folder_text_bench docx FILE [ROUNDS]           time readDocx
//   folder_text_bench docxjson FILE                its lines and tables as JSON
//   folder_text_bench dates FILE [ROUNDS]          time findDates over a text file
//   folder_text_bench extract FILE [ROUNDS]        time fileClass and extractCert over a text
//   folder_text_bench patterns                     the date patterns, one a line (for rg)
//   folder_text_bench fieldpatterns                the certificate field patterns, one a line
// Built in the test tree: a script test runs it.

#include <fmt/format.h>

#include <cstdio>
#include <string>

#include "bench/peak.h"
#include "bench/timing.h"
#include "folders/folder_docx.h"
#include "folders/folder_extract.h"
#include "folders/folder_pdftext.h"
#include "mailwork/deadline.h"
#include "platform/files.h"
#include "platform/json.h"
#include "reports/docdates.h"

using namespace brinmar;

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "patterns") {
    for (const RulePattern& p : rulePatterns())
      if (std::string_view(p.name).starts_with("fdRe")) fmt::print("{}\n", p.pattern);
    return 0;
  }
  if (mode == "fieldpatterns") {
    for (const RulePattern& p : rulePatterns())
      if (std::string_view(p.name).starts_with("fx")) fmt::print("{}\n", p.pattern);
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
  if (mode == "docxjson") {
    auto r = readDocx(*bytes);
    if (!r) {
      fmt::print("{}\n", jsonText(Json{{"err", r.error().text()}}));
      return 0;
    }
    Json lines = Json::array();
    std::string_view t = r->Text;
    while (!t.empty()) {
      const size_t nl = t.find('\n');
      lines.push_back(std::string(t.substr(0, nl)));
      t.remove_prefix(nl == std::string_view::npos ? t.size() : nl + 1);
    }
    fmt::print("{}\n",
               jsonText(Json{{"lines", lines}, {"tables", r->Tables}, {"blanks", r->Blanks}}));
    return 0;
  }
  if (mode == "docx") {
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 20;
    size_t chars = 0, tables = 0;
    const auto ms = timeRounds(rounds, [&](int) {
      auto r = readDocx(*bytes);
      chars = r ? r->Text.size() : 0;
      tables = r ? r->Tables.size() : 0;
    });
    fmt::print(
        "readDocx: {:.2f} ms median, {:.2f} ms p90, {} bytes of text, {} tables, peak {:.0f} MiB\n",
        pct(ms, 0.5), pct(ms, 0.9), chars, tables, peakMiB());
    return 0;
  }
  if (mode == "extract") {
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 20;
    std::string kind, name;
    const auto ms = timeRounds(rounds, [&](int) {
      kind = fileClass(*bytes, 0, {}).kind;
      name = extractCert(*bytes, "bench.txt").Name;
    });
    fmt::print("fileClass + extractCert over {} bytes: {:.2f} ms median, {:.2f} ms p90 ({}, {})\n",
               bytes->size(), pct(ms, 0.5), pct(ms, 0.9), kind, name);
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
