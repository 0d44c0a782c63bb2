#pragma once
// Records a store leaves in its data file: one run of the file's top-level array or of an array
// member of its top-level object, indexed by where each record's text lies in the file. A window
// over them reads them from there; a save copies their text into the new file byte for byte.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

// The members of the object that is the whole of `text`, each as (its key's text with the
// quotes, its value's text), views into `text`, in text order; none when the text is anything
// else.
std::optional<std::vector<std::pair<std::string_view, std::string_view>>> objectMembers(
    std::string_view text);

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

// Members a store leaves in its data file, nested two objects down: for each group (a member of
// the object `member` of the file's top-level object, such as a seafarer) the run at the head of
// its object of members keyed by dates ("YYYY-MM-DD") before a bound, each indexed by where its
// text lies in the file. Reads take what a window reaches; a save copies their text into the new
// file byte for byte.
class ColdMembers {
 public:
  struct Item {
    uint64_t off = 0;  // the member's text, key and value, in the file
    uint32_t len = 0;
    std::array<char, 10> date{};
    std::string_view key() const { return {date.data(), date.size()}; }
  };
  struct Group {
    std::string key;
    std::vector<Item> items;  // in file order, dates ascending
  };

  // Indexes, in `text` (the data file `name` as loaded), the head run of each group's object
  // whose keys are dates before `before`, and returns the text without them for the store to
  // decode; none (and nothing indexed) when no member is left or the text is not laid out so
  // (keys out of order or repeated, no such object): the store then decodes the whole text.
  std::optional<std::string> leave(std::string_view name, std::string_view text,
                                   std::string_view member, std::string_view before);
  void clear() {
    groups_.clear();
    bound_.clear();
  }
  bool empty() const { return groups_.empty(); }
  size_t size() const;
  const std::vector<Group>& groups() const { return groups_; }
  const Group* group(std::string_view key) const;
  // Whether a date lies where members may be left in the file (before every held one).
  bool reaches(std::string_view date) const { return !groups_.empty() && date < bound_; }
  // The value's text of a member's text; none when it is no key and value.
  static std::optional<std::string_view> valueOf(std::string_view member);

  // The members dated from..to (an empty end open), decoded, by group: {group: {date: T}};
  // "read_fail" when the file no longer holds them as indexed or one does not decode. Takes
  // storeMu.
  template <typename T>
  [[nodiscard]] Result<std::map<std::string, std::map<std::string, T>>> read(
      std::string_view from, std::string_view to = {}) const {
    auto texts = texts_(from, to);
    if (!texts) return std::unexpected(texts.error());
    std::map<std::string, std::map<std::string, T>> out;
    try {
      for (auto& [g, members] : *texts) {
        auto& to = out[g];
        for (auto& [key, text] : members)
          to.emplace(key, jsonParse(text).value().template get<T>());
      }
    } catch (const std::exception& e) {
      return fail("read_fail", name_ + ": " + e.what());
    }
    return out;
  }
  // Forgets the members dated from `from` on, once the store holds them; later members of a
  // group are never left while earlier ones are, so the bound moves to `from`.
  void drop(std::string_view from);

  // Saves as the data file `name` `value` (the store's value with its held members), the members
  // left in the file put back at the head of their groups' objects in `member` byte for byte (a
  // group the value lacks is added in key order), and indexes them in the new file. "write_fail"
  // as a save fails; "read_fail" when the old file no longer holds them. The index is unchanged
  // on failure.
  [[nodiscard]] Status save(std::string_view name, Json value, std::string_view member);

 private:
  // By group, (date, value text) of the members dated from..to.
  using Texts =
      std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>;
  [[nodiscard]] Result<Texts> texts_(std::string_view from, std::string_view to) const;
  // Each group's whole run as it lies in the file, in group order.
  [[nodiscard]] Result<std::vector<std::string>> runs_() const;

  std::string name_;
  std::string bound_;  // every held member's date is at least this
  std::vector<Group> groups_;
};

}  // namespace brinmar
