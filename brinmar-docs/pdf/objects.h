#pragma once
// The PDF reader's thin layer over qpdf: numbers, names and stream data within a document's
// work budget. qpdf resolves indirect objects itself; its exceptions stop here.

#include <cstdint>
#include <map>
#include <optional>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brinmar::docs {

// The work one document may ask of the reader: tokens and operators, and decoded stream
// bytes. What lies beyond is skipped, so a small file cannot ask for endless runs of its
// form objects or for a decompression bomb.
struct pBudget {
  static constexpr int64_t kOps = 4'000'000;
  static constexpr int64_t kBytes = 64 << 20;
  int64_t ops = kOps;
  int64_t bytes = kBytes;
  bool spent() const { return ops <= 0 || bytes <= 0; }
  // A form object's decoded content, decoded once per document and its bytes taken from the
  // budget at every use; none when it does not decode or the budget runs out.
  const std::string* formContent(QPDFObjectHandle form);
  std::map<QPDFObjGen, std::optional<std::string>> forms;  // formContent's store
  // Type 1 font programs' own encodings (code, glyph name), read once per program.
  std::map<QPDFObjGen, std::vector<std::pair<uint8_t, std::string>>> builtinEncodings;
};

// A stream's content through its filters (Flate, LZW, ASCII85, ASCIIHex, RunLength), its
// bytes taken from the budget; none when `h` is no stream, a filter fails or the budget runs
// out on the way.
std::optional<std::string> pdfStreamData(QPDFObjectHandle h, pBudget& budget);

// The object as a number (integer or real), resolved; none otherwise.
std::optional<double> pdfNumber(QPDFObjectHandle h);
// A number, 0 when it is none.
double pdfNum0(QPDFObjectHandle h);
// The name's text without the slash; empty when `h` is no name.
std::string pdfName(QPDFObjectHandle h);
// The entry of a dictionary, resolved or not; a null object when `h` is no dictionary.
QPDFObjectHandle pdfKey(QPDFObjectHandle h, std::string_view key);

}  // namespace brinmar::docs
