// The local engine's hot paths on outside inputs: the file digest of the install, the text and
// passages of the index, and the hybrid search over a large passage list.
//
//   lai_bench sha FILE                       fileSHA of one file (MB/s)
//   lai_bench text DIR                       laiText and laiChunks of every PDF under DIR
//   lai_bench search PASSAGES DIM [OUT]      laiRank over generated passages with vectors and
//                                            its word half alone (ms per search); OUT gets
//                                            the search texts, one a line, for rg

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bench/timing.h"
#include "lai/lai.h"
#include "platform/files.h"

using namespace brinmar;
namespace fs = std::filesystem;

namespace {

double since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

int sha(const std::string& path) {
  const auto t0 = std::chrono::steady_clock::now();
  auto h = fileSHA(path);
  const double s = since(t0);
  if (!h) {
    std::fprintf(stderr, "%s\n", h.error().text().c_str());
    return 1;
  }
  const double mb = double(fs::file_size(path)) / 1e6;
  fmt::print("fileSHA: {} in {:.2f} s, {:.0f} MB/s\n", *h, s, mb / s);
  return 0;
}

int text(const std::string& dir) {
  std::vector<fs::path> pdfs;
  for (const auto& e :
       fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied))
    if (e.is_regular_file() && e.path().extension() == ".pdf") pdfs.push_back(e.path());
  std::sort(pdfs.begin(), pdfs.end());
  size_t bytes = 0, passages = 0, failed = 0, textBytes = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (const fs::path& p : pdfs) {
    auto data = readFile(p.string());
    if (!data) continue;
    bytes += data->size();
    auto t = laiText(p.filename().string(), *data);
    if (!t) {
      failed++;
      continue;
    }
    textBytes += t->size();
    passages += laiChunks(*t, 700).texts.size();
  }
  const double s = since(t0);
  fmt::print(
      "laiText+laiChunks: {} PDFs ({:.0f} MB, {} unreadable) in {:.1f} s: {:.1f} files/s, "
      "{:.1f} MB/s; {:.0f} MB of text, {} passages\n",
      pdfs.size(), double(bytes) / 1e6, failed, s, double(pdfs.size()) / s, double(bytes) / 1e6 / s,
      double(textBytes) / 1e6, passages);
  return 0;
}

// Passages of generated ship's prose: words drawn from a fixed vocabulary.
int search(size_t n, size_t dim, const std::string& out) {
  static const char* words[] = {
      "the",   "fire",  "pump",        "engine",  "valve",     "oil",     "separator", "ballast",
      "water", "tank",  "sounding",    "master",  "chief",     "officer", "watch",     "alarm",
      "ppm",   "test",  "weekly",      "record",  "book",      "garbage", "bilge",     "lifeboat",
      "drill", "crew",  "certificate", "survey",  "двигатель", "насос",   "клапан",    "танк",
      "судно", "вахта", "журнал",      "проверка"};
  std::mt19937 rng(42);
  std::uniform_int_distribution<size_t> word(0, std::size(words) - 1);
  std::uniform_int_distribution<int> comp(-127, 127);
  laiIndex ix;
  for (size_t d = 0; d < n / 10; d++)
    ix.docs.push_back({"f1", fmt::format("docs/Manual {}.pdf", d), 1, 1, "", 10});
  for (size_t i = 0; i < n; i++) {
    laiChunk c{int32_t(i / 10), 0, {}, std::vector<int8_t>(dim)};
    while (c.text.size() < 650) {
      c.text += words[word(rng)];
      c.text += ' ';
    }
    for (int8_t& q : c.q) q = int8_t(comp(rng));
    ix.chunks.push_back(std::move(c));
    ix.chunks.back().low = laiSearchText(ix, ix.chunks.back());  // as the index makes it
  }
  std::vector<float> qv(dim);
  std::normal_distribution<float> g(0, 1);
  for (float& x : qv) x = g(rng);
  const std::string question = "How often is the emergency fire pump tested and by whom?";
  const auto full = timeRounds(20, [&](int) { (void)laiRank(ix, question, qv, 4); });
  const std::vector<std::string> terms = laiTerms(question);
  const auto words2 = timeRounds(20, [&](int) { (void)laiWordScores(ix, terms); });
  fmt::print("laiRank: {} passages of {} dimensions: {:.1f} ms per search (median; p90 {:.1f})\n",
             n, dim, pct(full, 0.5), pct(full, 0.9));
  fmt::print("laiWordScores ({} terms): {:.1f} ms per search (median)\n", terms.size(),
             pct(words2, 0.5));
  if (!out.empty()) {
    std::ofstream f(out, std::ios::binary);
    for (const laiChunk& c : ix.chunks) f << c.text << laiDocLabel(ix, c) << "\n";
    for (const std::string& t : terms) fmt::print("term {}\n", t);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "sha" && argc == 3) return sha(argv[2]);
  if (mode == "text" && argc == 3) return text(argv[2]);
  if (mode == "search" && argc >= 4)
    return search(std::stoul(argv[2]), std::stoul(argv[3]), argc > 4 ? argv[4] : "");
  std::fprintf(stderr, "usage: lai_bench sha FILE | text DIR | search PASSAGES DIM [OUT]\n");
  return 2;
}
