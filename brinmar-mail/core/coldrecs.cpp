#include "core/coldrecs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "core/store.h"
#include "platform/store.h"

namespace brinmar {
namespace {

size_t blank(std::string_view s, size_t i) {
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')) ++i;
  return i;
}

// The end of the string whose opening quote is at i; npos when it does not end.
size_t stringEnd(std::string_view s, size_t i) {
  for (++i; i < s.size(); ++i) {
    if (s[i] == '\\')
      ++i;
    else if (s[i] == '"')
      return i + 1;
  }
  return std::string_view::npos;
}

// The end of the value starting at i; npos when it does not end.
size_t valueEnd(std::string_view s, size_t i) {
  if (i >= s.size()) return std::string_view::npos;
  if (s[i] == '"') return stringEnd(s, i);
  if (s[i] != '{' && s[i] != '[') {
    while (i < s.size() && std::strchr(",]} \t\r\n", s[i]) == nullptr) ++i;
    return i;
  }
  int depth = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"') {
      i = stringEnd(s, i);
      if (i == std::string_view::npos) return i;
      --i;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if ((c == '}' || c == ']') && --depth == 0) {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

// The items of the array starting at i; none when it does not end.
std::optional<std::vector<std::string_view>> arrayAt(std::string_view s, size_t i) {
  if (i >= s.size() || s[i] != '[') return std::nullopt;
  std::vector<std::string_view> out;
  i = blank(s, i + 1);
  if (i < s.size() && s[i] == ']') return out;
  while (i < s.size()) {
    const size_t end = valueEnd(s, i);
    if (end == std::string_view::npos) return std::nullopt;
    out.push_back(s.substr(i, end - i));
    i = blank(s, end);
    if (i < s.size() && s[i] == ']') return out;
    if (i >= s.size() || s[i] != ',') return std::nullopt;
    i = blank(s, i + 1);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::string_view>> memberItems(std::string_view s,
                                                         std::string_view member) {
  constexpr size_t npos = std::string_view::npos;
  size_t i = blank(s, 0);
  if (member.empty()) return arrayAt(s, i);
  if (i >= s.size() || s[i] != '{') return std::nullopt;
  i = blank(s, i + 1);
  while (i < s.size() && s[i] == '"') {
    const size_t keyEnd = stringEnd(s, i);
    if (keyEnd == npos) return std::nullopt;
    const std::optional<Json> key = jsonParse(s.substr(i, keyEnd - i));
    i = blank(s, keyEnd);
    if (i >= s.size() || s[i] != ':') return std::nullopt;
    i = blank(s, i + 1);
    if (key && key->is_string() && key->get<std::string>() == member) return arrayAt(s, i);
    i = valueEnd(s, i);
    if (i == npos) return std::nullopt;
    i = blank(s, i);
    if (i < s.size() && s[i] == ',') i = blank(s, i + 1);
  }
  return std::nullopt;
}

std::optional<std::vector<std::string_view>> wholeArrayItems(std::string_view s) {
  size_t i = blank(s, 0);
  if (s.substr(i, 4) == "null" && blank(s, i + 4) == s.size())
    return std::vector<std::string_view>();
  auto items = arrayAt(s, i);
  if (!items) return std::nullopt;
  i = items->empty() ? blank(s, i + 1) : size_t(items->back().data() + items->back().size() - s.data());
  i = blank(s, i);
  if (i >= s.size() || s[i] != ']' || blank(s, i + 1) != s.size()) return std::nullopt;
  return items;
}

void ColdRecs::keep(std::string_view name, std::string_view text,
                    const std::vector<std::string_view>& items, size_t first, bool front,
                    std::vector<std::string> dates, std::vector<std::string> ids) {
  name_ = std::string(name);
  front_ = front;
  items_.clear();
  items_.reserve(dates.size());
  for (size_t k = 0; k < dates.size(); ++k) {
    const std::string_view t = items[first + k];
    items_.push_back({.off = uint64_t(t.data() - text.data()),
                      .len = uint32_t(t.size()),
                      .date = dates[k].substr(0, 10),
                      .id = std::move(ids[k])});
  }
}

std::optional<size_t> ColdRecs::find(std::string_view id) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].id == id) return i;
  return std::nullopt;
}

std::vector<size_t> ColdRecs::inDays(std::string_view from, std::string_view to) const {
  std::vector<size_t> out;
  for (size_t i = 0; i < items_.size(); ++i) {
    const std::string& d = items_[i].date;
    if ((from.empty() || d >= from) && (to.empty() || d <= to)) out.push_back(i);
  }
  return out;
}

Result<std::vector<std::string>> ColdRecs::texts_(const std::vector<size_t>& at) const {
  std::vector<std::string> out;
  if (at.empty()) return out;
  std::lock_guard lock(storeMu);
  const std::string path = dataDir() + "/" + name_;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail("read_fail", name_ + ": " + std::strerror(errno));
  out.reserve(at.size());
  for (size_t k : at) {
    const Item& it = items_.at(k);
    std::string t(it.len, '\0');
    size_t got = 0;
    while (got < t.size()) {
      const ssize_t n = ::pread(fd, t.data() + got, t.size() - got, off_t(it.off + got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += size_t(n);
    }
    // A record's text is one object; anything else means the file was changed under us.
    if (got != t.size() || t.empty() || t.front() != '{' || t.back() != '}' ||
        (!it.id.empty() && t.find(jsonText(Json(it.id))) == std::string::npos)) {
      ::close(fd);
      return fail("read_fail", name_ + ": a record left in the file is no longer there");
    }
    out.push_back(std::move(t));
  }
  ::close(fd);
  return out;
}

Status ColdRecs::save(std::string_view name, Json value, std::string_view member) {
  if (items_.empty()) {
    auto text = storeText(value);
    if (!text) return std::unexpected(text.error());
    return store_detail::saveText(name, *text);
  }
  // A mark stands where the records left in the file go; it is replaced by their texts.
  static const std::string kMark = "\x01records left in the file\x01";
  Json& arr = member.empty() ? value : value[std::string(member)];
  if (!arr.is_array()) arr = Json::array();
  if (front_)
    arr.insert(arr.begin(), kMark);
  else
    arr.push_back(kMark);
  auto text = storeText(value);
  if (!text) return std::unexpected(text.error());
  const std::string mark = jsonText(Json(kMark));
  const size_t at = text->find(mark);
  if (at == std::string::npos || text->rfind(mark) != at)
    return fail("write_fail", name_ + ": records left in the file cannot be placed");
  const size_t line = text->rfind('\n', at);
  const std::string sep =
      ",\n" + (line == std::string::npos ? std::string() : text->substr(line + 1, at - line - 1));
  std::vector<size_t> all(items_.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = i;
  auto old = texts_(all);
  if (!old) return std::unexpected(old.error());
  std::string out;
  size_t total = text->size();
  for (const std::string& t : *old) total += t.size() + sep.size();
  out.reserve(total);
  out.append(*text, 0, at);
  std::vector<uint64_t> offs(old->size());
  for (size_t i = 0; i < old->size(); ++i) {
    if (i) out += sep;
    offs[i] = out.size();
    out += (*old)[i];
  }
  out.append(*text, at + mark.size());
  text->clear();
  text->shrink_to_fit();
  if (auto st = store_detail::saveText(name_, out); !st) return st;
  for (size_t i = 0; i < offs.size(); ++i) items_[i].off = offs[i];
  return {};
}

}  // namespace brinmar
