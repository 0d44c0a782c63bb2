// libFuzzer target: the Word form reader (package, XML tree, reading model, place
// detection) on arbitrary input. The first byte chooses what the rest is:
//   0: a whole package, as a mail attachment would bring it;
//   1: word/document.xml, stored in a package made here (so the XML is reached
//      without the fuzzer having to forge checksums);
//   2: word/document.xml and, after the first NUL byte, word/styles.xml; a header
//      part references a part of the same text.
// Run it with docx_fuzz.sh.

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fill/table.h"
#include "forms/docx.h"

namespace {

void put16(std::string& o, uint32_t v) {
  o += char(v & 0xff);
  o += char((v >> 8) & 0xff);
}
void put32(std::string& o, uint32_t v) {
  put16(o, v & 0xffff);
  put16(o, v >> 16);
}

struct Part {
  std::string name;
  std::string_view data;
};

// A ZIP of stored entries.
std::string storedZip(const std::vector<Part>& parts) {
  std::string out, central;
  for (const Part& p : parts) {
    const uint32_t crc =
        crc32(0, reinterpret_cast<const Bytef*>(p.data.data()), uInt(p.data.size()));
    const uint32_t off = uint32_t(out.size());
    auto header = [&](std::string& o, bool isCentral) {
      put32(o, isCentral ? 0x02014b50 : 0x04034b50);
      if (isCentral) put16(o, 20);
      put16(o, 20);
      put16(o, 0);  // flags
      put16(o, 0);  // stored
      put16(o, 0);
      put16(o, 0x21);
      put32(o, crc);
      put32(o, uint32_t(p.data.size()));
      put32(o, uint32_t(p.data.size()));
      put16(o, uint32_t(p.name.size()));
      put16(o, 0);
      if (isCentral) {
        put16(o, 0);
        put16(o, 0);
        put16(o, 0);
        put32(o, 0);
        put32(o, off);
      }
      o += p.name;
    };
    header(out, false);
    out += p.data;
    header(central, true);
  }
  const uint32_t cdOff = uint32_t(out.size());
  out += central;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, uint32_t(parts.size()));
  put16(out, uint32_t(parts.size()));
  put32(out, uint32_t(central.size()));
  put32(out, cdOff);
  put16(out, 0);
  return out;
}

constexpr std::string_view kRels =
    R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="r">)"
    R"(<Relationship Id="rId1" Target="header1.xml"/><Relationship Id="rId2" Target="media/i.png"/>)"
    R"(</Relationships>)";

// Touches everything the reader made, so that a dangling pointer shows.
size_t walk(const brinmar::docs::DocxDoc& d) {
  size_t n = d.title().size() + d.dateSamples().size();
  const auto specs = d.specs();
  for (const auto& f : specs.fields) n += f.id.size() + f.label.size() + f.opts.size();
  for (const auto& t : specs.tables) n += t.headers.size() + size_t(t.rows);
  for (const auto& [id, a] : d.anchors) {
    n += size_t(a.s + a.e) + a.boxes.size();
    if (a.cell) n += a.cell->text.size();
    if (a.sdt) n += a.sdt->name.size();
    if (a.ff) n += a.ff->name.size();
  }
  for (const auto* p : d.paras) {
    for (const auto& a : p->atoms) n += a.text.size() + (a.node ? a.node->name.size() : 0);
  }
  for (const auto& b : d.header) n += b.para ? b.para->runes.size() : 0;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view in(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string pkg;
  switch (data[0] % 3) {
    case 0:
      pkg = std::string(in);
      break;
    case 1:
      pkg = storedZip({{"word/document.xml", in}});
      break;
    default: {
      const size_t nul = in.find('\0');
      const std::string_view doc = in.substr(0, nul);
      const std::string_view styles = nul == std::string_view::npos ? "" : in.substr(nul + 1);
      pkg = storedZip({{"word/document.xml", doc},
                       {"word/styles.xml", styles},
                       {"word/_rels/document.xml.rels", kRels},
                       {"word/header1.xml", doc}});
    }
  }
  auto d = brinmar::docs::openDOCX(std::move(pkg));
  if (d) {
    volatile size_t sink = walk(**d);
    (void)sink;
    // Every place filled with a value that spans lines and needs escaping, every list
    // table with more rows than the form has.
    std::map<std::string, brinmar::docs::Field> fields;
    for (const auto& f : (*d)->fspecs) {
      brinmar::docs::Field v;
      static_cast<brinmar::docs::FieldSpec&>(v) = f;
      v.value = "Yes <&>\nno";
      v.conf = "green";
      fields.emplace(f.id, std::move(v));
    }
    std::map<std::string, brinmar::docs::Table> tables;
    for (const auto& t : (*d)->tspecs) {
      brinmar::docs::Table v;
      static_cast<brinmar::docs::TableSpec&>(v) = t;
      v.data.assign(size_t(t.rows) + 2, std::vector<std::string>(t.headers.size() + 1, "1\n2"));
      tables.emplace(t.id, std::move(v));
    }
    auto out = (*d)->write(fields, tables, "");
    sink = out ? out->size() : 0;
  }
  return 0;
}
