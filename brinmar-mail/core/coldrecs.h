#pragma once
// Records a store leaves in its data file: one run of the file's top-level array or of an array
// member of its top-level object, indexed by where each record's text lies in the file. A window
// over them reads them from there; a save copies their text into the new file byte for byte.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"
#include "platform/result.h"

namespace brinmar {

// The texts of the items of the array member `member` of the top-level object in `text` (the
// top-level array for an empty member), each a view into `text`; none when the text has no
// such member or it is no array.
std::optional<std::vector<std::string_view>> memberItems(std::string_view text,
                                                         std::string_view member);

// The texts of the items of the top-level array that is the whole of `text` (null is an empty
// one), each a view into `text`; none when the text is anything else.
std::optional<std::vector<std::string_view>> wholeArrayItems(std::string_view text);

class ColdRecs {
 public:
  struct Item {
    uint64_t off = 0;
    uint32_t len = 0;
    std::string date;  // the record's date, its first 10 characters
    std::string id;
  };

  // Leaves the items [first, first + n) of `items` (views into `text`, the file's text as
  // loaded) in the data file `name`; `dates` and `ids` hold their dates and ids. The run is the
  // head (`front`) or the tail of the array.
  void keep(std::string_view name, std::string_view text,
            const std::vector<std::string_view>& items, size_t first, bool front,
            std::vector<std::string> dates, std::vector<std::string> ids);
  void clear() { items_.clear(); }

  bool empty() const { return items_.empty(); }
  size_t size() const { return items_.size(); }
  const std::vector<Item>& items() const { return items_; }
  // The position of the record with this id; none when it is not left in the file.
  std::optional<size_t> find(std::string_view id) const;

  // The records at the positions given, decoded in that order; "read_fail" when the file no
  // longer holds them as indexed. Takes storeMu.
  template <typename T>
  [[nodiscard]] Result<std::vector<T>> read(const std::vector<size_t>& at) const {
    auto texts = texts_(at);
    if (!texts) return std::unexpected(texts.error());
    std::vector<T> out;
    out.reserve(at.size());
    try {
      for (const std::string& t : *texts) out.push_back(jsonParse(t).value().get<T>());
    } catch (const std::exception& e) {
      return fail("read_fail", name_ + ": " + e.what());
    }
    return out;
  }
  // Every record left in the file, in file order.
  template <typename T>
  [[nodiscard]] Result<std::vector<T>> readAll() const {
    std::vector<size_t> at(items_.size());
    for (size_t i = 0; i < at.size(); ++i) at[i] = i;
    return read<T>(at);
  }
  // The positions of the records whose date lies in from..to (ISO dates, an empty end open).
  std::vector<size_t> inDays(std::string_view from, std::string_view to) const;

  // Saves as the data file `name` `value` (the store's value with its held records in the array
  // `member`) as the file, the records left in the file put back at the head or the tail of that
  // array (the value itself for an empty member) byte for byte, and indexes them in the new file.
  // "write_fail" as a save fails; "read_fail" when the old file no longer holds them.
  [[nodiscard]] Status save(std::string_view name, Json value, std::string_view member);

 private:
  [[nodiscard]] Result<std::vector<std::string>> texts_(const std::vector<size_t>& at) const;

  std::string name_;
  bool front_ = false;
  std::vector<Item> items_;
};

}  // namespace brinmar
