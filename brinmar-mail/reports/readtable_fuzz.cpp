// libFuzzer target: the table reader on any bytes as a workbook. It must give rows or
// "table_bad", and never crash. Run it with fuzz/run readtable_fuzz (seeds: the workbook
// fixtures).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "reports/xlsx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto rows = brinmar::ReadTable("t.xlsx", std::string_view(reinterpret_cast<const char*>(data), size));
  if (!rows && rows.error().code != "table_bad") std::abort();
  return 0;
}
