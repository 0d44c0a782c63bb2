#include "engine/eng_upload.h"

#include "platform/text.h"
#include "reports/xlsx.h"

namespace brinmar {

Result<std::vector<std::vector<std::string>>> engReadTable(std::string_view name,
                                                           std::string_view data) {
  const std::string low = toLower(name);
  if (!low.ends_with(".csv") && !low.ends_with(".txt")) return ReadTable(name, data);
  const std::string text = tableText(data);
  data = text;
  size_t end = 0;
  for (int line = 0; line < 16 && end != std::string_view::npos; line++) {
    end = data.find('\n', end);
    if (end != std::string_view::npos) end++;
  }
  const std::string_view head = data.substr(0, end);
  const char sep = head.find(';') != std::string_view::npos    ? ';'
                   : head.find('\t') != std::string_view::npos ? '\t'
                                                               : ',';
  return ReadDelimited(data, sep);
}

}  // namespace brinmar
