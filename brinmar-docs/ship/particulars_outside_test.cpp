/*
 * Checks that one particulars sheet yields the same field values whichever form it arrives in. The
 * DOCX, XLSX and PDF files go through partExtract, while the scan enters as saved recogniser
 * output handed to partOCR. Both candidate lists are reduced to key-to-value maps and compared
 * with one expected map.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "app/ocr.h"
#include "app/testroot.h"
#include "ship/particulars.h"

namespace brinmar::docs {
namespace {

// A file of ship/testdata, made by its make_outside.sh from particulars_sheet.html.
std::string outside(std::string_view name) {
  // Binary mode keeps the DOCX, XLSX and PDF bytes unchanged. A file that can't be opened comes
  // back as an empty string, which the ASSERT_FALSE checks catch before anything is parsed.
  std::ifstream in(
      std::string(BRINMAR_SOURCE_DIR) + "/brinmar-docs/ship/testdata/" + std::string(name),
      std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A repeated key keeps its last value. Comparing whole maps means an extra key fails the test just
// as a missing one does.
std::map<std::string, std::string> values(const std::vector<PartField>& cands) {
  std::map<std::string, std::string> out;
  for (const PartField& c : cands) out[c.Key] = c.V;
  return out;
}

// One typed sheet as LibreOffice writes it (DOCX, XLSX, PDF) and as tesseract reads its scan:
// the same keys and values each time.
TEST(PartOutside, WritersAndTheScanGiveTheSameValues) {
  const std::map<std::string, std::string> want = {
      {"vessel.name", "SEA BREEZE"},   {"vessel.imo", "9876543"},
      {"vessel.callsign", "9V2AB"},    {"vessel.flag", "Malta"},
      {"vessel.port_reg", "Valletta"}, {"vessel.gt", "23,456"},
      {"vessel.nt", "12,345"},         {"vessel.dwt", "38,500"},
      {"vessel.loa", "199.9"},         {"vessel.breadth", "32.26"},
      {"vessel.year", "2009"},         {"owner.name", "Sea Breeze Shipping Ltd"},
  };
  for (const char* name :
       {"particulars_sheet.docx", "particulars_sheet.xlsx", "particulars_sheet.pdf"}) {
    SCOPED_TRACE(name);
    const std::string data = outside(name);
    ASSERT_FALSE(data.empty());
    const PartRead r = partExtract(name, data);
    EXPECT_EQ(r.file.Err, "");
    EXPECT_EQ(r.file.Via, "text");
    EXPECT_EQ(r.file.DocKind, "particulars");
    EXPECT_EQ(values(r.cands), want);
  }
  const std::string root = freshTestRoot();
  App a;
  PartImport imp{.ID = "scan", .Source = "upload"};
  imp.Files.push_back({.N = 1, .Name = "particulars_scan.pdf", .Kind = "pdf", .NeedOCR = true});
  const std::string tsv = outside("particulars_scan.tsv");
  ASSERT_FALSE(tsv.empty());
  // partOCR reports through imp, so the route and the candidates are read back from it.
  ASSERT_TRUE(partOCR(a, imp, 1, {OCRPage{.page = 1, .tsv = tsv}}, ""));
  EXPECT_EQ(imp.Files[0].Via, "ocr");
  EXPECT_EQ(values(imp.Cands), want);
}

}  // namespace
}  // namespace brinmar::docs
