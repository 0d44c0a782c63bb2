#pragma once
// Outlook item files for both parts: the walk over an OLE compound file (through libgsf),
// UTF-16LE strings, fixed properties and the code page that decodes a message's 8-bit strings.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace brinmar {

// One directory entry of a compound file as the walk meets it.
struct CfbEntry {
  std::vector<std::string> parents;  // the storages above it, outermost first (not the root)
  std::string name;
  bool storage = false;
  int64_t size = 0;  // a stream's byte count
};
// What a visitor asks of the walk after an entry.
enum class CfbNext { kSkip, kEnter, kFail };
// Reads at most `cap` bytes of the visited stream; nullopt when the file breaks.
using CfbRead = std::function<std::optional<std::string>(size_t cap)>;

// Visits every entry of the compound file in `bytes`, each storage's entries in
// directory-tree order, a storage before its children (entered only when the
// visitor answers kEnter). Fails "cfb_open" with the reader's text when the bytes
// are no compound file, "cfb_corrupt" ("corrupt file") when an entry cannot be
// opened or the visitor answers kFail.
[[nodiscard]] Status cfbWalk(std::string_view bytes,
                             const std::function<CfbNext(const CfbEntry&, const CfbRead&)>& visit);

// Whether `name` is a property stream "__substg1.0_IIIITTTT…"; gives its id and type.
bool msgPropName(std::string_view name, uint16_t& id, uint16_t& type);

// UTF-16LE bytes as UTF-8: surrogate pairs joined, lone surrogates replaced, a
// last odd byte and trailing NUL characters dropped.
std::string utf16le(std::string_view bytes);
// `s` without its trailing NUL bytes.
std::string_view trimNULs(std::string_view s);

// One fixed-size property of a property stream.
struct MsgFixed {
  uint16_t id = 0, type = 0;
  uint64_t value = 0;
};
// The fixed properties of a property stream whose entries of 16 bytes follow a
// header of `headerSize` bytes (32 for the top-level message).
std::vector<MsgFixed> msgFixedProps(std::string_view stream, size_t headerSize);

// How a message's 8-bit strings are decoded. The message's code page first
// (the HTML body: the internet code page first); a code page that says UTF-8
// over bytes that are not UTF-8 is passed over, and an internet code page of
// UTF-8 over UTF-8 bytes is taken. Then the locale's code page:
// Cyrillic as it stands, any other only for bytes that are not UTF-8. Then the
// internet code page, then UTF-8 when valid, else windows-1252.
struct MsgCodePages {
  uint32_t message = 0, internet = 0, locale = 0;
  // The code pages named by the message's fixed properties.
  static MsgCodePages of(const std::vector<MsgFixed>& fixed);
  std::string decode(std::string_view bytes, bool html = false) const;
};

}  // namespace brinmar
