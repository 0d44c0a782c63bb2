#pragma once
// The attachments workshop's files: kinds, the link budget, compression once per file,
// the send plan under the mail limit and the cutting of large files into parts.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "mailwork/att.h"
#include "mailwork/att_pdf.h"
#include "platform/image.h"
#include "platform/result.h"

namespace brinmar {

struct App;

// Link budget: the overhead of one mail, the factor from attachment bytes to bytes on
// the wire, the smallest budget of one mail, the speed assumed when unknown.
inline constexpr int64_t kMailOverhead = 12'288;
inline constexpr double kWireFactor = 1.37;
inline constexpr int64_t kMinPartBudget = 16'384;
inline constexpr int kDefaultKbps = 400;

// (bytes × 1.37, truncated) + one mail's overhead.
int64_t linkWire(int64_t bytes);
// wire × 8 / (kbps × 1000) × 1.15 seconds; kbps ≤ 0 counts as 400.
double linkSeconds(int64_t wire, int kbps);
// wire / 1 MiB × the tariff per MiB.
double linkCost(int64_t wire, double tariffPerMB);

// "image", "pdf", "doc", "archive" or "other", by the lower-cased extension of a name or path.
std::string kindOf(std::string_view name);

// Lower-cased extensions (with the dot) of formats that are compressed already: never
// packed by the compressor, stored without deflating by the splitter.
const std::set<std::string, std::less<>>& attNoCompress();

// Compresses the record's working copy once and sets its outcome members (action, note,
// done, outName, outSize, outPath) only; the result goes to `outDir` when it is under
// 97 % of the file's size. Holds no lock: the caller owns `f` for the call.
void CompressFile(AttFile& f, const std::string& outDir);

// Writes the outcome members of `work`, compressed from a copy of a record of the set,
// into that record while it is still as copied: same ver and path, not compressed
// since. The caller holds a.mu. Returns whether it wrote.
bool attTakeCompressed(App& a, const AttFile& work);

// Compresses the file `id` of the set once (or with `undo` clears its outcome), then
// clears the stored plan. Takes a.mu itself, and lets it go while compressing; the
// outcome is written only while the record's ver and path are those it was compressed
// from, so an edit made meanwhile stays. Fails "item_gone" when no file has the id.
[[nodiscard]] Status attCompress(App& a, std::string_view id, bool undo);

// Marks the file `id` for its compressed result to be made again by attSettle.
void attMarkRecompress(App& a, std::string_view id);

// Takes over outside editors' saves (attRefresh), then makes again, without a.mu, the
// compressed result of every file an edit or an outside save marked (attMarkRecompress); each outcome is written back as attCompress writes its own.
// Takes a.mu itself.
void attSettle(App& a);

// A ZIP archive of one entry `name` holding `data`, method 8 (Deflate) or 0 (Store),
// stamped with the program's clock. Fails "zip_fail".
[[nodiscard]] Result<std::string> zipBytes(std::string_view name, std::string_view data,
                                           int method);
// The same archive of the file `from`, written to the file `to` without holding either
// in memory. Fails "zip_fail".
[[nodiscard]] Status zipFileTo(std::string_view name, const std::string& from,
                               const std::string& to, int method);

// The archive name of a file to split: the name itself when it ends in ".zip" (any
// case), else name + ".zip".
std::string zipNameFor(std::string_view name);

// The recipient's instruction to join `n` parts of the archive `name`; every part name
// of the copy command stands in double quotes.
std::string JoinNote(std::string_view name, int n);

// Packs the file (unless it is a ZIP already) and cuts it into parts of `partSize`
// bytes, "<archive>.001" on, in `dir`, which is emptied first. Holds the process's
// split lock for the whole cut, never a.mu. Fails with the read, packing or write error.
[[nodiscard]] Result<std::vector<std::string>> splitFile(const std::string& path,
                                                         std::string_view name,
                                                         const std::string& dir, int64_t partSize);

// The parts one plan cut of a file, and what they were cut from.
struct PlanCut {
  int ver = 0;
  std::string path, name;  // the sending copy and its name
  int64_t size = 0, partSize = 0;
  std::vector<std::string> parts;
};
using PlanCuts = std::map<std::string, PlanCut, std::less<>>;  // by file id

// The send plan of the set: every file whose sending copy exceeds one mail's budget is
// split into <workDir>/<id>/parts, then files go first-fit largest first into mails.
// A mail's budget is the limit on the link less the mail's own text: `ownText` bytes of
// headers and typed text (subject, recipients, body) and the list of its items and join
// note its draft adds, so the pre-check of that text finds no planned mail over the limit.
// With `cuts`, a file whose sending copy and part size are those of its entry keeps the parts
// that entry names (a plan made again after a change elsewhere in the set cuts only what
// changed), and every cut made is entered. Writes only part files; fails with a split's error.
[[nodiscard]] Result<Plan> MakePlan(const std::vector<AttFile>& set, int limitKB, int kbps,
                                    const std::string& workDir, double tariffPerMB,
                                    int64_t ownText = 0, PlanCuts* cuts = nullptr);

}  // namespace brinmar
