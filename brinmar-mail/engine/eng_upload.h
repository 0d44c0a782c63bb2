#pragma once
// The rows of an uploaded table of the engine pages (the upload itself: core/upload.h).

#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace brinmar {

// The rows of an uploaded table: ".csv" and ".txt" (any case) as delimited text, its
// separator ";" when any of the first 16 lines holds one, else TAB when one does, else ",";
// anything else through the workbook reader.
[[nodiscard]] Result<std::vector<std::vector<std::string>>> engReadTable(std::string_view name,
                                                                         std::string_view data);

}  // namespace brinmar
