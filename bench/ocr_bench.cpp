// The server's half of scan recognition on dense pages: parseTSV + ocrDetect of one page of
// WORDS recognised words (rows of labels, prose and rules at 290 dpi), ocrLink beside the
// comparison of all pairs it replaced, and a 12-page result of such pages stored and the scan
// analysed again: the whole time, and the longest that docs::App::mu stays taken meanwhile (as
// the longest wait of a thread taking it over and over); then ocrStateOf of that scan.
//
//   ocr_bench [WORDS=3000] [RUNS=20]

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/intake.h"
#include "app/ocr.h"
#include "app/store.h"
#include "pdf/ocrscan.h"
#include "pdf/testpdf.h"

namespace {

using namespace brinmar::docs;
using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A form page of about `words` words at 290 dpi: rows of seven three-word labels ending in a
// colon, room after the last, a rule under every fifth row.
std::string densePage(int words) {
  std::string tsv =
      "level\tpage_num\tblock_num\tpar_num\tline_num\tword_num\tleft\ttop\twidth\theight\tconf"
      "\ttext\n";
  const char* const kWords[] = {"Port", "of", "registry:"};
  int n = 0, row = 0;
  while (n < words) {
    const int top = 120 + row * 26;
    for (int k = 0; k < 21 && n < words; ++k, ++n) {
      const int left = 100 + (k / 3) * 260 + (k % 3) * 82;
      tsv += fmt::format("5\t1\t1\t1\t{}\t{}\t{}\t{}\t80\t22\t91\t{}\n", row, k, left, top,
                         kWords[k % 3]);
    }
    if (row % 5 == 4)
      tsv += fmt::format("5\t1\t1\t1\t{}\t99\t100\t{}\t2100\t6\t95\t \n", row, top + 24);
    ++row;
  }
  return tsv;
}

// The links as every pair of text items gives them, as ocrLink once worked.
void linkAllPairs(std::vector<ocrRow>& rows) {
  std::vector<ocrItem*> text;
  for (ocrRow& r : rows)
    for (ocrItem& it : r.Items)
      if (it.Kind == "text") text.push_back(&it);
  for (ocrItem* a : text)
    for (ocrItem* b : text) {
      if (a == b || b->Y1 <= a->Y1) continue;
      const double h = std::max(std::min(a->H, b->H), 4.0), d = b->Y1 - a->Y2;
      if (d < -0.5 * h || d > 0.8 * h + 1) continue;
      if (std::min(a->X2, b->X2) - std::max(a->X1, b->X1) <= 0 && std::abs(b->X1 - a->X1) > 2 * h)
        continue;
      if (!a->down || b->Y1 < a->down->Y1) a->down = b;
      if (!b->up || a->Y1 > b->up->Y1) b->up = a;
    }
}

template <typename F>
double median(int runs, F&& f) {
  std::vector<double> t;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    f();
    t.push_back(ms(Clock::now() - t0));
  }
  std::ranges::sort(t);
  return t[t.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int words = argc > 1 ? std::max(10, std::atoi(argv[1])) : 3000;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
  const std::string tsv = densePage(words);
  std::printf("dense page: %d words, %.1f KiB of TSV\n", words, double(tsv.size()) / 1024);

  size_t places = 0;
  const double detect =
      median(runs, [&] { places = ocrDetect(parseTSV(tsv, 290), ocrKeep, 595, 842).areas.size(); });
  std::printf("parseTSV + ocrDetect: %.2f ms (%zu places)\n", detect, places);

  std::vector<ocrRow> rows = ocrRows(parseTSV(tsv, 290));
  for (ocrRow& r : rows) r.Items = ocrItems(r, {});
  const auto unlink = [&] {
    for (ocrRow& r : rows)
      for (ocrItem& it : r.Items) it.up = it.down = nullptr;
  };
  const double banded = median(runs, [&] {
    unlink();
    ocrLink(rows);
  });
  const double pairs = median(std::max(1, runs / 4), [&] {
    unlink();
    linkAllPairs(rows);
  });
  std::printf("ocrLink: %.2f ms by bands of rows, %.2f ms over all pairs\n", banded, pairs);

  // A 12-page scan in a module of its own, the result applied as the route does under App::mu.
  const std::string root = (std::filesystem::temp_directory_path() / "bkx-ocr-bench").string();
  std::filesystem::remove_all(root);
  resetRootForTests(root);
  App a;
  Doc d{.id = newID(), .name = "Scan.pdf", .ext = ".pdf"};
  std::filesystem::create_directories(std::filesystem::path(*origPath(d)).parent_path());
  std::ofstream(*origPath(d), std::ios::binary)
      << makePDF({.contents = std::vector<std::string>(12, kCover90)});
  Doc& doc = a.docs[d.id] = std::move(d);
  analyse(a, doc, "");
  OCRResult r;
  for (int p = 1; p <= 12; ++p)
    r.pages.push_back(OCRPage{.page = p,
                              .w = 595,
                              .h = 842,
                              .dpi = 290,
                              .tf = {1, 0, 0, -1, 0, 842},
                              .tsv = tsv,
                              .lang = "eng"});
  std::printf("12-page result: %.1f MiB of TSV\n", 12.0 * double(tsv.size()) / (1 << 20));
  int fields = 0;
  double longest = 0;
  const double total = median(std::max(3, runs / 4), [&] {
    std::atomic<bool> stop{false};
    std::thread probe([&] {
      while (!stop) {
        const auto t0 = Clock::now();
        { std::lock_guard lock(a.mu); }
        longest = std::max(longest, ms(Clock::now() - t0));
        std::this_thread::yield();
      }
    });
    auto n = ocrApply(a, doc.id, r);
    fields = n ? n->fields : -1;
    stop = true;
    probe.join();
  });
  std::printf("ocrApply: %.1f ms in all, App::mu taken at most %.1f ms at a time (%d fields)\n",
              total, longest, fields);
  const double state = median(runs, [&] {
    std::lock_guard lock(a.mu);
    (void)ocrStateOf(a.docs.at(doc.id));
  });
  std::printf("ocrStateOf with that result stored: %.2f ms\n", state);
  std::filesystem::remove_all(root);
  return 0;
}
