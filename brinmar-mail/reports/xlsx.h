#pragma once
// Writing a plain XLSX workbook: worksheets of inline text cells, no styles.

#include <string>
#include <vector>

namespace brinmar {

// One worksheet: its tab name and its rows, each cell a text.
struct XlsxSheet {
  std::string name;
  std::vector<std::vector<std::string>> rows;
};

// The bytes of a workbook of the sheets in order; empty when the archive cannot be packed.
std::string xlsxWorkbook(const std::vector<XlsxSheet>& sheets);

}  // namespace brinmar
