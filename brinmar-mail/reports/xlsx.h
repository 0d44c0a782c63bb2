#pragma once
// The program's own XLSX writer (text and number cells, widths, one bold style) and the reader
// of CSV, text and XLSX tables.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/regex.h"
#include "platform/result.h"

namespace brinmar {

// One worksheet to write.
struct Sheet {
  std::string Name;                            // tab name, cut to 31 characters
  std::vector<std::vector<std::string>> Rows;  // cell texts from A1
  std::vector<double> Widths;                  // column widths in characters from column A
  std::map<int, bool> Bold;                    // 0-based rows whose cells are bold
};

// The bytes of a workbook of the sheets in order. A text cell that reads as a plain decimal
// number shorter than 16 bytes is written as a number.
std::string WriteXLSX(const std::vector<Sheet>& sheets);

// The bytes of a ZIP archive of the named parts in order, each deflated at zlib's level 9 and
// without an entry time; a part the archive refuses (a repeated name) is left out, and empty
// when packing fails as a whole. Parts are deflated on several threads; an archive that is not
// plain (names beyond printable ASCII, sizes near 4 GiB) is written by libzip.
std::string zipParts(const std::vector<std::pair<std::string, std::string>>& parts);
// The same archive as libzip writes it, part after part.
std::string zipPartsLibzip(const std::vector<std::pair<std::string, std::string>>& parts);
// The DOS time and date fields of a ZIP entry.
struct ZipTime {
  uint16_t time = 0;
  uint16_t date = 0;
};
// The archive of zipParts with every entry dated `at`; "write_fail" when the archive refuses a
// part or cannot be packed, so no archive with a part missing is returned.
[[nodiscard]] Result<std::string> zipPartsAt(
    const std::vector<std::pair<std::string, std::string>>& parts, ZipTime at);

// The encoding of a delimited text file as office programs save one: "utf-16le" or "utf-16be"
// by its byte-order mark, "utf-8" when the bytes are UTF-8, else "windows-1251" (a Russian
// Windows' "CSV").
std::string_view tableTextEncoding(std::string_view data);
// The text of such a file as UTF-8, without its byte-order mark.
std::string tableText(std::string_view data);

// The rows of a table file: ".csv" and ".txt" (any case) as delimited text in the encoding
// tableTextEncoding finds, anything else as an XLSX workbook (its first sheet). Fails with
// "table_bad" and the reason.
[[nodiscard]] Result<std::vector<std::vector<std::string>>> ReadTable(std::string_view name,
                                                                      std::string_view data);

// Delimited text split on `sep` as Go's CSV reader with lazy quotes and records of any length
// reads it (a stray quote stays text, an open quote runs to the end); LF or CR LF line ends, a
// leading byte-order mark dropped, empty lines skipped.
std::vector<std::vector<std::string>> ReadDelimited(std::string_view text, char sep);

// s for XML text and attribute values; characters XML does not allow become U+FFFD.
std::string xmlEsc(std::string_view s);
// The column letters of the 0-based column i: 0 "A", 25 "Z", 26 "AA".
std::string colName(int i);
// Whether a cell text is written as a number.
bool xlsxNumber(std::string_view v);
// The form of a number text, without the writer's length rule.
const Regex& xlsxNumRe();

}  // namespace brinmar
