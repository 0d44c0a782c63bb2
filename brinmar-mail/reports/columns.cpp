#include "reports/columns.h"

#include <algorithm>
#include <set>
#include <vector>

#include "core/words.h"
#include "platform/text.h"
#include "reports/docdates.h"

namespace brinmar {
namespace {

const RuleRegex srcNonWordRe("srcNonWordRe", R"([^\p{L}\p{N}]+)", kRE2);

// Header words that name a date: a header holding one outside the name it matched goes only to
// a date field ("Passport issue date" is no passport number).
bool namesDate(std::string_view head, std::string_view syn) {
  static const char* kStems[] = {"date", "issue", "expir", "valid", "дата", "срок"};
  const auto has = [](std::string_view text, std::string_view stem) {
    for (size_t at = text.find(stem); at != std::string_view::npos; at = text.find(stem, at + 1))
      if (at == 0 || text[at - 1] == ' ') return true;  // a word that begins with the stem
    return false;
  };
  for (const char* stem : kStems)
    if (has(head, stem) && !has(syn, stem)) return true;
  return false;
}

// The fields that hold dates (the survey window's dates as written).
bool isDateKey(std::string_view key) {
  static const std::set<std::string, std::less<>> keys = {"dob",    "docExp",  "sbExp",  "cocExp",
                                                          "issued", "expires", "expiry", "due",
                                                          "last",   "date",    "survey"};
  return keys.contains(key);
}

}  // namespace

std::vector<std::string> wsWords(std::string_view s) {
  std::vector<std::string> out;
  std::string cur;
  for (size_t i = 0; i < s.size();) {
    const size_t at = i;
    const char32_t c = nextRune(s, i);
    if (isUnicodeSpace(c)) {
      if (!cur.empty()) out.push_back(std::move(cur)), cur.clear();
    } else {
      cur.append(s.substr(at, i - at));
    }
  }
  if (!cur.empty()) out.push_back(std::move(cur));
  return out;
}

std::string normHead(std::string_view s) {
  const std::string low = toLower(trimSpace(s));
  std::string out;
  bool gap = false;
  for (size_t i = 0; i < low.size();) {
    const size_t at = i;
    const char32_t c = nextRune(low, i);
    const bool keep =
        (c >= 'a' && c <= 'z') || (c >= U'а' && c <= U'я') || (c >= '0' && c <= '9') || c == '\'';
    if (!keep) {
      gap = true;
      continue;
    }
    if (gap && !out.empty()) out += ' ';
    gap = false;
    out.append(low, at, i - at);
  }
  return out;
}

std::vector<std::string> srcMatch(const std::vector<std::string>& headers,
                                  const std::vector<srcField>& defs) {
  std::vector<std::string> norm, out(headers.size());
  for (const std::string& h : headers) norm.push_back(normHead(h));
  std::vector<bool> used(headers.size(), false), taken(defs.size(), false);
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t d = 0; d < defs.size(); ++d) {
      if (taken[d]) continue;
      std::vector<std::string> syn;
      for (const std::string& s : defs[d].head)
        if (pass == 0 || s.size() > 5) syn.push_back(normHead(s));
      for (size_t i = 0; i < headers.size() && !taken[d]; ++i) {
        if (used[i] || norm[i].empty()) continue;
        for (const std::string& s : syn) {
          if (s.empty()) continue;
          const bool hit = pass == 0 ? norm[i] == s
                                     : norm[i].find(s) != std::string::npos &&
                                           (isDateKey(defs[d].key) || !namesDate(norm[i], s));
          if (hit) {
            used[i] = taken[d] = true;
            out[i] = defs[d].key;
            break;
          }
        }
      }
    }
  }
  return out;
}

std::string keyNorm(std::string_view s) { return toLower(srcNonWordRe.replaceAll(s, "")); }

std::string docKey(std::string_view s) {
  static const char* kPlaceholders[] = {"nil", "tba",     "tbc",           "none",       "null",
                                        "нет", "unknown", "notapplicable", "отсутствует"};
  const std::string k = keyNorm(s);
  if (runeCount(k) <= 3 || k.find_first_not_of('0') == std::string::npos) return "";
  for (const char* p : kPlaceholders)
    if (k == p) return "";
  // A date in a number column (a mapped issue date) must not join two people. Every date
  // layout has a separator, so a plain run of letters and digits is read no further.
  if (s.find_first_of("./-, ") != std::string_view::npos && parseAnyDateOrd(s, "")) return "";
  return k;
}

std::string nameSetKey(std::string_view family, std::string_view given) {
  std::vector<std::string> w;
  for (std::string_view part : {family, given})
    for (const std::string& x : wsWords(part))
      if (std::string k = keyNorm(x); !k.empty()) w.push_back(std::move(k));
  std::sort(w.begin(), w.end());
  return joined(w, " ");
}

}  // namespace brinmar
