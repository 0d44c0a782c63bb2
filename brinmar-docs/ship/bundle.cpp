#include <algorithm>
#include <array>
#include <utility>

#include "app/clock.h"
#include "app/names.h"
#include "forms/datefmt.h"
#include "platform/text.h"
#include "ship/shipfile.h"

namespace brinmar::docs {
namespace {

using brinmar::Json;
using Row = std::map<std::string, std::string>;

constexpr size_t kMaxBundle = 64u << 20;  // the import routes' body limit

constexpr std::array<std::pair<std::string_view, std::string_view>, 46> kNationality{{
    {"russian", "Russia"},         {"ukrainian", "Ukraine"},      {"filipino", "Philippines"},
    {"philippine", "Philippines"}, {"indian", "India"},           {"polish", "Poland"},
    {"latvian", "Latvia"},         {"lithuanian", "Lithuania"},   {"estonian", "Estonia"},
    {"georgian", "Georgia"},       {"chinese", "China"},          {"indonesian", "Indonesia"},
    {"burmese", "Myanmar"},        {"myanmar", "Myanmar"},        {"turkish", "Turkey"},
    {"greek", "Greece"},           {"romanian", "Romania"},       {"bulgarian", "Bulgaria"},
    {"croatian", "Croatia"},       {"montenegrin", "Montenegro"}, {"serbian", "Serbia"},
    {"belarusian", "Belarus"},     {"azerbaijani", "Azerbaijan"}, {"vietnamese", "Vietnam"},
    {"sri lankan", "Sri Lanka"},   {"bangladeshi", "Bangladesh"}, {"pakistani", "Pakistan"},
    {"egyptian", "Egypt"},         {"german", "Germany"},         {"british", "United Kingdom"},
    {"norwegian", "Norway"},       {"danish", "Denmark"},         {"dutch", "Netherlands"},
    {"italian", "Italy"},          {"spanish", "Spain"},          {"portuguese", "Portugal"},
    {"french", "France"},          {"korean", "Korea"},           {"japanese", "Japan"},
    {"thai", "Thailand"},          {"malaysian", "Malaysia"},     {"ghanaian", "Ghana"},
    {"nigerian", "Nigeria"},       {"kazakh", "Kazakhstan"},      {"moldovan", "Moldova"},
    {"armenian", "Armenia"},
}};

std::string trimmed(std::string_view s) { return std::string(trimSpace(s)); }

Row crewRow(const CrewMember& c) {
  std::string dobPob = fmtDateStyle(c.dob, "dd Mmm yyyy");
  if (!c.pob.empty()) dobPob += (dobPob.empty() ? "" : ", ") + c.pob;
  return {{"crew.family", c.family},
          {"crew.given", c.given},
          {"crew.full_name", trimmed(toUpper(c.family) + " " + c.given)},
          {"crew.rank", c.rank},
          {"crew.nationality", c.nationality},
          {"crew.dob", c.dob},
          {"crew.pob", c.pob},
          {"crew.dob_pob", std::move(dobPob)},
          {"crew.sex", c.sex},
          {"crew.doc_type", c.docType},
          {"crew.doc_no", c.docNo},
          {"crew.doc_type_no", trimmed(c.docType + " " + c.docNo)},
          {"crew.doc_state", c.docState.empty() ? countryOfNationality(c.nationality) : c.docState},
          {"crew.doc_exp", c.docExp},
          {"crew.sb_no", c.seamanBook},
          {"crew.sb_exp", c.sbExp},
          {"crew.coc", c.coc},
          {"crew.coc_exp", c.cocExp},
          {"crew.embark_date", c.embarkDate},
          {"crew.embark_port", c.embarkPort},
          {"crew.effects", c.effects}};
}

Row portRow(const PortRow& p) {
  return {{"port.name", p.port},
          {"port.country", p.country},
          {"port.port_country", portCountry(p)},
          {"port.locode", p.locode},
          {"port.arr", p.arr},
          {"port.dep", p.dep},
          {"port.level", p.level},
          {"port.facility", p.facility},
          {"port.measures", p.measures}};
}

Row certRow(const Cert& c) {
  return {{"certrow.name", c.name},
          {"certrow.number", c.number},
          {"certrow.issuer", c.issuer},
          {"certrow.issued", c.issued},
          {"certrow.expires", c.expires}};
}

Row storeRow(const StoreRow& s) {
  return {{"store.item", s.item}, {"store.qty", s.qty}, {"store.location", s.location}};
}

// The rows of a list, numbered from 1 in the column `no`.
template <typename R, typename F>
ShipRows numbered(const std::vector<R>& rows, std::string src, const char* no, F toRow,
                  size_t max = SIZE_MAX) {
  ShipRows out{.src = std::move(src)};
  for (size_t i = 0; i < rows.size() && i < max; ++i) {
    Row r = toRow(rows[i]);
    r[no] = std::to_string(i + 1);
    out.rows.push_back(std::move(r));
  }
  return out;
}

}  // namespace

std::string countryOfNationality(std::string_view text) {
  const std::string t = trimmed(text), lower = toLower(t);
  for (const auto& [n, country] : kNationality)
    if (n == lower) return std::string(country);
  return t;
}

ShipRows ShipFile::TableRows(std::string_view kind) const {
  if (kind == "crew") {
    auto l = CrewList();
    return numbered(l.rows, l.src, "crew.no", crewRow);
  }
  if (kind == "ports") {
    auto l = PortList();
    return numbered(l.rows, l.src, "port.no", portRow, 10);
  }
  if (kind == "certs") {
    auto l = CertList();
    return numbered(l.rows, l.src, "certrow.no", certRow);
  }
  if (kind == "stores") return numbered(stores, "manual", "store.no", storeRow);
  return {};
}

void to_json(Json& j, const ShipBundle& b) {
  j = Json::object();
  j["app"] = b.app;
  j["kind"] = b.kind;
  j["format"] = b.format;
  j["exported"] = b.exported;
  if (b.ship) j["ship"] = *b.ship;
  if (b.learn) j["learn"] = *b.learn;
}

void from_json(const Json& j, ShipBundle& b) {
  if (!j.is_object()) throw Json::type_error::create(302, "a bundle is a JSON object", &j);
  brinmar::jread(j, "app", b.app);
  brinmar::jread(j, "kind", b.kind);
  brinmar::jread(j, "format", b.format);
  brinmar::jread(j, "exported", b.exported);
  brinmar::jread(j, "ship", b.ship);
  brinmar::jread(j, "learn", b.learn);
}

Result<ShipBundle> readBundle(std::istream& in) {
  std::string text;
  char buf[1 << 16];
  while (text.size() < kMaxBundle && in) {
    in.read(buf, std::streamsize(std::min(sizeof buf, kMaxBundle - text.size())));
    text.append(buf, size_t(in.gcount()));
  }
  std::string err;
  auto j = jsonParse(text, &err);
  if (!j) return brinmar::fail("import_bad", err);
  ShipBundle b;
  try {
    from_json(*j, b);
  } catch (const Json::exception& e) {
    return brinmar::fail("import_bad", e.what());
  }
  if (b.app != "Brinmar Docs" || b.format != 1)
    return brinmar::fail("import_bad", "not a Brinmar Docs file");
  if (!b.ship && !b.learn) return brinmar::fail("import_empty", "");
  return b;
}

ShipExport exportShip(const ShipFile& ship) {
  const ShipBundle b{
      .app = "Brinmar Docs", .kind = "shipfile", .format = 1, .exported = now(), .ship = ship};
  std::string vessel = toUpper(ship.rawV("vessel.name"));
  if (trimSpace(vessel).empty()) vessel = "ship";
  return {"Brinmar Docs - Ship file - " + safeName(vessel) + ".json", jsonText(Json(b), 2)};
}

}  // namespace brinmar::docs
