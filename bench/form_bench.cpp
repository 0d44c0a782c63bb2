// Opening, filling and writing a Word form, step by step: the dictionary index, the package,
// the XML tree (whole, and in pieces as the body is read), the reading model with place detection, label matching, the whole formdump job
// (open, detect, fill every place), the write-back and the package copy it is measured against,
// and the preview of the filled form.
// bench/form_open.py times python-docx on the same file; bench/formcompare.sh runs both.
//
//   form_bench [--benchmark_...] [FILE.docx [SHIPFILE.json]]   (default: the 30-page fixture)
//   form_bench --empty-part MiB   the peak memory of refusing a part of empty elements

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "app/state.h"
#include "bench/peak.h"
#include "fill/engine.h"
#include "fill/match.h"
#include "forms/docx.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/json.h"

namespace {

using namespace brinmar::docs;

std::string& formBytes() {
  static std::string bytes;
  return bytes;
}
App& app() {
  static App a;
  return a;
}
Doc freshDoc() { return Doc{.id = "bench", .name = "form.docx", .format = "docx"}; }

std::unique_ptr<DocxDoc> openOrDie() {
  auto d = openDOCX(formBytes());
  if (!d) {
    std::fprintf(stderr, "form_bench: %s\n", d.error().text().c_str());
    std::exit(1);
  }
  return std::move(*d);
}

// The dictionary index for the ship's keys, built once per process and after each learn;
// main builds it before the timed steps so they measure the form alone.
void BM_Dictionary(benchmark::State& state) {
  for (auto _ : state) {
    rebuildDict(app());
    benchmark::DoNotOptimize(matchLabel("Name of vessel", ""));
  }
}
BENCHMARK(BM_Dictionary)->Unit(benchmark::kMillisecond);

void BM_OpenPackage(benchmark::State& state) {
  for (auto _ : state) {
    auto pkg = openOOXML(formBytes());
    if (!pkg) state.SkipWithError(pkg.error().text().c_str());
    benchmark::DoNotOptimize(pkg);
  }
  state.SetBytesProcessed(int64_t(state.iterations() * formBytes().size()));
}
BENCHMARK(BM_OpenPackage)->Unit(benchmark::kMillisecond);

void BM_Tree(benchmark::State& state) {
  auto pkg = openOOXML(formBytes());
  const std::string_view part = pkg ? pkg->read("word/document.xml") : std::string_view();
  size_t nodes = 0;
  for (auto _ : state) {
    auto t = parseXSpan(part);
    nodes = t ? t->nodes.size() : 0;
    benchmark::DoNotOptimize(t);
  }
  state.counters["elements"] = double(nodes);
  state.SetBytesProcessed(int64_t(state.iterations() * part.size()));
}
BENCHMARK(BM_Tree)->Unit(benchmark::kMillisecond);

// The same part with its body read in pieces on several threads, as openDOCX reads it.
void BM_TreeSplit(benchmark::State& state) {
  auto pkg = openOOXML(formBytes());
  const std::string_view part = pkg ? pkg->read("word/document.xml") : std::string_view();
  size_t pieces = 0;
  for (auto _ : state) {
    auto t = parseXSpanSplit(part, "w:body", kMaxWordElements);
    pieces = t ? t->parts.size() : 0;
    benchmark::DoNotOptimize(t);
  }
  state.counters["pieces"] = double(pieces);
  state.SetBytesProcessed(int64_t(state.iterations() * part.size()));
}
BENCHMARK(BM_TreeSplit)->Unit(benchmark::kMillisecond);

void BM_OpenAndDetect(benchmark::State& state) {
  size_t places = 0, paras = 0;
  for (auto _ : state) {
    auto d = openDOCX(formBytes());
    if (!d) {
      state.SkipWithError(d.error().text().c_str());
      break;
    }
    places = (*d)->fspecs.size();
    paras = (*d)->paras.size();
    benchmark::DoNotOptimize(d);
  }
  state.counters["places"] = double(places);
  state.counters["paragraphs"] = double(paras);
}
BENCHMARK(BM_OpenAndDetect)->Unit(benchmark::kMillisecond);

// Matching alone: every place of the opened form through the dictionary.
void BM_Match(benchmark::State& state) {
  const auto d = openOrDie();
  for (auto _ : state) {
    for (const FieldSpec& f : d->fspecs) benchmark::DoNotOptimize(candidates(app(), f));
  }
  state.counters["labels"] = double(d->fspecs.size());
}
BENCHMARK(BM_Match)->Unit(benchmark::kMillisecond);

// A filled document's fields and tables by id, as the routes hand them to the layout.
struct Values {
  std::map<std::string, Field> fields;
  std::map<std::string, Table> tables;
};
Values valuesOf(const Doc& doc) {
  Values v;
  for (const Field& f : doc.fields) v.fields.emplace(f.id, f);
  for (const Table& t : doc.tables) v.tables.emplace(t.id, t);
  return v;
}

// The CPU time of every thread of the process so far, in milliseconds: the job's threads
// share one slice of a busy machine, where their sum decides the wall time.
double processCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The formdump job: open, detect and fill every place and table; cpu_ms is the CPU time of
// all threads per round.
void BM_OpenDetectFill(benchmark::State& state) {
  const double cpu0 = processCpuMs();
  for (auto _ : state) {
    auto d = openOrDie();
    Doc doc = freshDoc();
    fillDoc(app(), doc, *d, false);
    benchmark::DoNotOptimize(doc);
  }
  state.counters["cpu_ms"] =
      (processCpuMs() - cpu0) / double(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_OpenDetectFill)->Unit(benchmark::kMillisecond);

// The same job up to the filled document, which the program keeps while the form is open: the
// form and its document are freed with the timer stopped (python-docx's open leaves its tree to
// the cycle collector likewise), and the freeing is reported as the counter free_ms.
void BM_OpenDetectFillKept(benchmark::State& state) {
  double freeMs = 0, cpuMs = 0;
  for (auto _ : state) {
    const double cpu0 = processCpuMs();
    auto d = openOrDie();
    Doc doc = freshDoc();
    fillDoc(app(), doc, *d, false);
    benchmark::DoNotOptimize(doc);
    state.PauseTiming();
    cpuMs += processCpuMs() - cpu0;
    const auto t0 = std::chrono::steady_clock::now();
    { const Doc gone = std::move(doc); }
    d.reset();
    freeMs +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    state.ResumeTiming();
  }
  const double rounds = double(std::max<int64_t>(1, state.iterations()));
  state.counters["free_ms"] = freeMs / rounds;
  state.counters["cpu_ms"] = cpuMs / rounds;
}
BENCHMARK(BM_OpenDetectFillKept)->Unit(benchmark::kMillisecond);

// Open, fill and write the filled package (python-docx: open + save).
void BM_OpenFillWrite(benchmark::State& state) {
  for (auto _ : state) {
    auto d = openOrDie();
    Doc doc = freshDoc();
    fillDoc(app(), doc, *d, false);
    const Values v = valuesOf(doc);
    auto out = d->write(v.fields, v.tables, doc.dateFmt);
    if (!out) state.SkipWithError(out.error().text().c_str());
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_OpenFillWrite)->Unit(benchmark::kMillisecond);

// The write alone, and the copy of the package with no part replaced.
void BM_Write(benchmark::State& state) {
  const auto d = openOrDie();
  Doc doc = freshDoc();
  fillDoc(app(), doc, *d, false);
  std::map<std::string, Field> fields;
  for (const Field& f : doc.fields) fields.emplace(f.id, f);
  for (auto _ : state) benchmark::DoNotOptimize(d->write(fields, {}, doc.dateFmt));
}
BENCHMARK(BM_Write)->Unit(benchmark::kMillisecond);

void BM_CopyPackage(benchmark::State& state) {
  const auto d = openOrDie();
  for (auto _ : state) benchmark::DoNotOptimize(d->pkg.write({}));
}
BENCHMARK(BM_CopyPackage)->Unit(benchmark::kMillisecond);

// The review page's HTML of the filled form, and its size.
void BM_Preview(benchmark::State& state) {
  const auto d = openOrDie();
  Doc doc = freshDoc();
  fillDoc(app(), doc, *d, false);
  const Values v = valuesOf(doc);
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string html = d->preview(v.fields, v.tables, "en");
    bytes = html.size();
    benchmark::DoNotOptimize(html);
  }
  state.counters["html_bytes"] = double(bytes);
}
BENCHMARK(BM_Preview)->Unit(benchmark::kMillisecond);

// A relative __FILE__ is relative to the build folder, where the program lies.
std::string sourceFile(std::string_view rel) {
  std::filesystem::path src = std::filesystem::path(__FILE__).parent_path();
  if (src.is_relative()) {
    std::error_code ec;
    src = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / src;
  }
  return (src / ".." / rel).lexically_normal().string();
}

// A package whose document part is `mib` MiB of empty elements: opened and refused.
int emptyPart(size_t mib) {
  std::string body = "<w:document><w:body>";
  body.reserve(mib << 20);
  while (body.size() + 4 <= (mib << 20) - 64) body += "<a/>";
  auto form = openOOXML(formBytes());
  if (!form) return 1;
  auto pkg = form->write({{"word/document.xml", body}});
  if (!pkg) return 1;
  body = std::string();
  *form = Ooxml();
  const double before = brinmar::peakMiB();
  auto d = openDOCX(std::move(*pkg));
  std::printf("empty elements, %zu MiB part: %s; peak %.0f MiB (%.0f before opening)\n", mib,
              d ? "opened" : d.error().text().c_str(), brinmar::peakMiB(), before);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  brinmar::fewHeaps();
  brinmar::keepFreedMemory();
  benchmark::Initialize(&argc, argv);
  const bool empty = argc == 3 && std::strcmp(argv[1], "--empty-part") == 0;
  const std::string path = empty      ? sourceFile("brinmar-docs/forms/testdata/form30.docx")
                           : argc > 1 ? argv[1]
                                      : sourceFile("brinmar-docs/forms/testdata/form30.docx");
  if (empty) {
    auto bytes = brinmar::readFile(path);
    if (!bytes) return 1;
    formBytes() = std::move(*bytes);
    return emptyPart(std::stoul(argv[2]));
  }
  const std::string shipPath =
      argc > 2 ? argv[2] : sourceFile("brinmar-docs/forms/testdata/shipfile.json");
  auto bytes = brinmar::readFile(path);
  auto ship = brinmar::readFile(shipPath);
  if (!bytes || !ship) {
    std::fprintf(stderr, "form_bench: %s\n", (!bytes ? bytes : ship).error().text().c_str());
    return 1;
  }
  formBytes() = std::move(*bytes);
  app().ship = brinmar::Json::parse(*ship).get<ShipFile>();
  indexShipKeys(app());
  (void)matchLabel("Name of vessel", "");
  std::fprintf(stderr, "form_bench: %s, %zu bytes\n", path.c_str(), formBytes().size());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
