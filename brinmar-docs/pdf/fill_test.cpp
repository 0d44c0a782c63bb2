#include "pdf/fill.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <qpdf/QPDF.hh>

#include "fill/table.h"
#include "pdf/content.h"
#include "pdf/pdffonts.h"
#include "pdf/testpdf.h"
#include "platform/files.h"
#include "platform/json.h"
#include "platform/process.h"
#include "platform/test_dir.h"
#include "platform/test_log.h"

namespace brinmar::docs {
namespace {

using namespace std::chrono_literals;

Field value(std::string v, std::string kind = "text", std::string conf = "green") {
  Field f;
  f.value = std::move(v);
  f.kind = std::move(kind);
  f.conf = std::move(conf);
  return f;
}

// A form of its own making: a text field with MaxLen 8 (read-only), a box whose on-state is
// "On" under a parent "box" that alone holds its FT, a radio group "hold" of Yes and No, a
// radio group "solo" of one widget (a box to the reading), a text field "port" of two
// widgets, and a Helvetica field font.
std::string ownForm() {
  return makePDF(
      {.contents = {"BT /F1 10 Tf 50 750 Td (Call sign) Tj ET"},
       .more = acroForm([](QPDF& q, const std::vector<QPDFObjectHandle>& pages) {
         const std::string on =
             "/AP << /N << /On << >> /Off << >> >> >> /AS /Off /Subtype /Widget /Rect [0 0 9 9]";
         QPDFObjectHandle call =
             widget(q, pages[0],
                    "<< /T (call) /FT /Tx /Ff 1 /MaxLen 8 /DA (/Helv 0 Tf 0 g) /Subtype /Widget "
                    "/Rect [100 740 300 760] /AP << /N << >> >> >>");
         QPDFObjectHandle box =
             q.makeIndirectObject(QPDFObjectHandle::parse(&q, "<< /T (box) /FT /Btn /Kids [] >>"));
         QPDFObjectHandle landed = widget(q, pages[0], "<< /T (landed) " + on + " >>");
         landed.replaceKey("/Parent", box);
         box.getKey("/Kids").appendItem(landed);
         QPDFObjectHandle hold = q.makeIndirectObject(
             QPDFObjectHandle::parse(&q, "<< /T (hold) /FT /Btn /Ff 49152 /Kids [] >>"));
         for (const char* s : {"Yes", "No"}) {
           QPDFObjectHandle w = widget(q, pages[0],
                                       std::string("<< /Subtype /Widget /Rect [0 0 9 9] /AS "
                                                   "/Off /AP << /N << /") +
                                           s + " << >> /Off << >> >> >> >>");
           w.replaceKey("/Parent", hold);
           hold.getKey("/Kids").appendItem(w);
         }
         QPDFObjectHandle solo = widget(q, pages[0],
                                        "<< /T (solo) /FT /Btn /Ff 49152 /Subtype /Widget "
                                        "/Rect [0 0 9 9] /AS /Off /AP << /N << /Landed << >> "
                                        "/Off << >> >> >> >>");
         QPDFObjectHandle port = q.makeIndirectObject(
             QPDFObjectHandle::parse(&q, "<< /T (port) /FT /Tx /DA (/Helv 9 Tf 0 g) /Kids [] >>"));
         for (const char* r : {"[100 700 300 712]", "[100 600 300 612]"}) {
           QPDFObjectHandle w =
               widget(q, pages[0], std::string("<< /Subtype /Widget /Rect ") + r + " >>");
           w.replaceKey("/Parent", port);
           port.getKey("/Kids").appendItem(w);
         }
         q.getRoot().replaceKey(
             "/AcroForm", q.makeIndirectObject(QPDFObjectHandle::parse(
                              &q,
                              "<< /Fields [] /DR << /Font << /Helv << /Type /Font /Subtype /Type1 "
                              "/BaseFont /Helvetica /Encoding /WinAnsiEncoding >> >> >> >>")));
         QPDFObjectHandle fields = QPDFObjectHandle::newArray();
         for (auto f : {call, box, hold, solo, port}) fields.appendItem(f);
         return fields;
       })});
}

// The same file with its cross-reference offset broken: only a reader that recovers reads it.
std::string damaged(std::string pdf) {
  const size_t at = pdf.rfind("startxref\n");
  EXPECT_NE(at, std::string::npos);
  const size_t num = at + 10, end = pdf.find('\n', num);
  return pdf.replace(num, end - num, "999");
}

// What a filled file holds, field by field, through qpdf.
struct Read {
  QPDF q;
  explicit Read(const std::string& pdf) {
    q.setSuppressWarnings(true);
    q.processMemoryFile("out.pdf", pdf.data(), pdf.size());
  }
  QPDFObjectHandle form() { return q.getRoot().getKey("/AcroForm"); }
  QPDFObjectHandle field(size_t i) { return form().getKey("/Fields").getArrayItem(int(i)); }
};

TEST(PdfFill, Values) {
  PdfDoc doc;
  doc.fields = {
      {.Full = "call", .FT = "Tx", .MaxLen = 8},
      {.Full = "port", .FT = "Tx", .MaxLen = 3},
      {.Full = "box", .FT = "Btn", .OnState = "On"},
      {.Full = "hold", .FT = "Btn", .Opts = {"Yes", "No"}},
      {.Full = "note", .FT = "Tx"},
      {.Full = "signed", .FT = "Sig"},
      {.Full = "level", .FT = "Btn", .Opts = {"L1", "L2"}, .States = {"L1", "L2"}},
      {.Full = "clean", .FT = "Btn", .Opts = {"Yes", "No"}, .States = {"0", "1"}},
  };
  for (int i = 0; i < 8; ++i) doc.anchors["p" + std::to_string(i + 1)] = {.field = i};
  doc.anchors["ai1"] = {};  // no field behind it
  struct Case {
    std::string id;
    Field v;
    std::string want;  // "" when nothing is written
  };
  const Case cases[] = {
      {"p1", value("ABCDEFGHIJ"), "ABCDEFGH"},
      {"p2", value("Москва"), "Мос"},  // characters, not bytes
      {"p3", value("Yes", "check"), "true"},
      {"p3", value("On", "check"), "true"},
      {"p3", value("no", "check"), "false"},
      {"p4", value("yes", "choice"), "Yes"},
      {"p4", value("Maybe", "choice"), ""},  // no state of the group
      {"p7", value("1", "choice"), ""},
      {"p7", value("l2", "choice"), "L2"},
      {"p8", value("no", "choice"), "1"},  // the state of the option chosen
      {"p8", value("0", "choice"), ""},    // a state's number is no option
      {"p5", value("  padded "), "  padded "},
      {"p5", value("x", "text", "skip"), ""},
      {"p5", value(" \t", "text", "red"), ""},
      {"ai1", value("x"), ""},
      {"p6", value("Ivanov"), ""},
  };
  for (const Case& c : cases) {
    const pFillMap m = fillValues(doc, {{c.id, c.v}});
    if (c.want.empty()) {
      EXPECT_TRUE(m.empty()) << c.id << " " << c.v.value;
      continue;
    }
    ASSERT_EQ(m.size(), 1u) << c.id;
    EXPECT_EQ(m.begin()->first, doc.fields[size_t(doc.anchors[c.id].field)].Full);
    EXPECT_EQ(m.begin()->second, c.want) << c.id << " " << c.v.value;
  }
}

TEST(PdfFill, NothingToWriteOrUnreadable) {
  auto doc = openPDF(ownForm());
  ASSERT_TRUE(doc);
  ASSERT_FALSE(doc->flat);
  for (const auto& values : std::vector<std::map<std::string, Field>>{
           {}, {{"p1", value("x", "text", "skip")}}, {{"p1", value("", "text", "red")}}}) {
    auto out = doc->write(values, {}, "");
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, doc->raw);
  }
  // Neither writer reads it: the error comes back and the document is as it was.
  const std::string raw = doc->raw;
  doc->raw = "not a pdf";
  LogCapture log;
  auto bad = doc->write({{"p1", value("x")}}, {}, "");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().code, "bad_file");
  EXPECT_EQ(doc->raw, "not a pdf");
  ASSERT_EQ(log.take().size(), 1u);
  auto none = fillManual(makePDF({.contents = {""}}), {{"a", "b"}});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().code, "bad_file");
  EXPECT_EQ(none.error().detail, "no AcroForm");
}

// The library fill and, on a file only a recovering reader opens, the fallback: both tick the
// box in its own on-state, set the radio option, cut to MaxLen, clear read-only and ask for
// appearances.
TEST(PdfFill, LibraryAndFallback) {
  const std::string good = ownForm();
  for (bool broken : {false, true}) {
    SCOPED_TRACE(broken ? "fallback" : "library");
    auto doc = openPDF(broken ? damaged(good) : good);
    ASSERT_TRUE(doc) << doc.error().detail;
    ASSERT_EQ(doc->fspecs.size(), 5u);
    std::map<std::string, Field> values;
    for (const FieldSpec& s : doc->fspecs) {
      const std::string full = doc->fields[size_t(doc->anchors[s.id].field)].Full;
      values[s.id] = full == "call"   ? value("ABCDEFGHIJ")
                     : full == "port" ? value("Sète")
                     : full == "hold" ? value("no", "choice")
                                      : value("Yes", "check");
    }
    LogCapture log;
    auto out = doc->write(values, {}, "");
    ASSERT_TRUE(out) << out.error().detail;
    const auto lines = log.take();
    ASSERT_EQ(lines.size(), broken ? 1u : 0u);
    if (broken) EXPECT_NE(lines[0].find("panic: "), std::string::npos) << lines[0];

    Read r(*out);
    EXPECT_TRUE(r.form().getKey("/NeedAppearances").getBoolValue());
    QPDFObjectHandle call = r.field(0), landed = r.field(1).getKey("/Kids").getArrayItem(0);
    QPDFObjectHandle hold = r.field(2);
    EXPECT_EQ(call.getKey("/V").getUTF8Value(), "ABCDEFGH");
    EXPECT_EQ(call.getKey("/Ff").getIntValue() & 1, 0);
    EXPECT_EQ(landed.getKey("/V").getName(), "/On");
    EXPECT_EQ(landed.getKey("/AS").getName(), "/On");
    EXPECT_EQ(hold.getKey("/V").getName(), "/No");
    EXPECT_EQ(hold.getKey("/Kids").getArrayItem(0).getKey("/AS").getName(), "/Off");
    EXPECT_EQ(hold.getKey("/Kids").getArrayItem(1).getKey("/AS").getName(), "/No");
    EXPECT_EQ(r.field(3).getKey("/V").getName(), "/Landed");
    EXPECT_EQ(r.field(3).getKey("/AS").getName(), "/Landed");
    QPDFObjectHandle port = r.field(4);
    EXPECT_EQ(port.getKey("/V").getUTF8Value(), "Sète");
    for (int k = 0; k < 2; ++k) {
      QPDFObjectHandle w = port.getKey("/Kids").getArrayItem(k);
      EXPECT_FALSE(w.hasKey("/V"));
      EXPECT_EQ(w.getKey("/AP").getKey("/N").isStream(), !broken) << k;
    }
    if (broken) {
      EXPECT_EQ(call.getKey("/V").getStringValue().substr(0, 2), "\xFE\xFF");
      EXPECT_FALSE(call.hasKey("/AP"));
    } else {
      EXPECT_TRUE(call.getKey("/AP").getKey("/N").isStream());
    }
    EXPECT_EQ(doc->raw, broken ? damaged(good) : good);
    TestDir dir("pdffill");
    ASSERT_TRUE(writeSync((dir / "out.pdf").string(), *out));
    EXPECT_TRUE(runOutput({"qpdf", "--check", (dir / "out.pdf").string()}, 1 << 16));

    // Unticking: /Off in the value and on the widget.
    for (auto& [id, v] : values)
      if (v.kind == "check") v.value = "no";
    auto off = doc->write(values, {}, "");
    ASSERT_TRUE(off);
    Read ro(*off);
    landed = ro.field(1).getKey("/Kids").getArrayItem(0);
    EXPECT_EQ(landed.getKey("/V").getName(), "/Off");
    EXPECT_EQ(landed.getKey("/AS").getName(), "/Off");
  }
}

// A field without /DA or /DR still takes its value, Latin or Cyrillic, into a sound file.
TEST(PdfFill, FieldWithoutDefaultAppearance) {
  TestDir dir("pdffill");
  preparePDFFonts(dir.path().string());
  auto doc = openPDF(makePDF(
      {.contents = {""}, .more = acroForm([](QPDF& q, const std::vector<QPDFObjectHandle>& p) {
                           QPDFObjectHandle list = QPDFObjectHandle::newArray();
                           list.appendItem(widget(
                               q, p[0], "<< /T (Master) /FT /Tx /Rect [300 700 400 712] >>"));
                           return list;
                         })}));
  ASSERT_TRUE(doc) << doc.error().detail;
  for (const char* v : {"Ivanov", "Иванов"}) {
    LogCapture log;
    auto out = doc->write({{"p1", value(v)}}, {}, "");
    ASSERT_TRUE(out) << out.error().detail;
    EXPECT_TRUE(log.take().empty()) << v;
    Read r(*out);
    EXPECT_EQ(r.field(0).getKey("/V").getUTF8Value(), v);
    EXPECT_TRUE(r.field(0).getKey("/AP").getKey("/N").isStream()) << v;
    const std::string path = (dir / "out.pdf").string();
    ASSERT_TRUE(writeSync(path, *out));
    EXPECT_TRUE(runOutput({"qpdf", "--check", path}, 1 << 16)) << v;
  }
}

// The form LibreOffice makes (testdata/make_acroform.sh), filled with Cyrillic, read back by
// qpdf, pdftk and pdftotext.
TEST(PdfFill, LibreOfficeForm) {
  TestDir dir("pdffill");
  preparePDFFonts(dir.path().string());
  ASSERT_TRUE(pdfUserFont("Roboto-Regular"));
  auto src = readFile(std::string(BRINMAR_SOURCE_DIR) + "/brinmar-docs/pdf/testdata/acroform.pdf");
  ASSERT_TRUE(src);
  auto doc = openPDF(*src);
  ASSERT_TRUE(doc);
  const std::map<std::string, std::string> want = {{"VesselName", "Москва"},
                                                   {"PortOfCall", "Sète"},
                                                   {"CallSign", "ABCDEFGHIJ"},
                                                   {"Garbage", "Yes"},
                                                   {"Cleaned", "yes"}};
  std::map<std::string, Field> values;
  for (const FieldSpec& s : doc->fspecs) {
    const std::string& full = doc->fields[size_t(doc->anchors[s.id].field)].Full;
    ASSERT_TRUE(want.contains(full)) << full;
    values[s.id] = value(want.at(full), s.kind);
  }
  ASSERT_EQ(values.size(), want.size());
  LogCapture log;
  auto out = doc->write(values, {}, "");
  ASSERT_TRUE(out) << out.error().detail;
  EXPECT_TRUE(log.take().empty());
  const std::string path = (dir / "filled.pdf").string();
  ASSERT_TRUE(writeSync(path, *out));

  auto check = runOutput({"qpdf", "--check", path}, 1 << 16);
  EXPECT_TRUE(check) << (check ? "" : check.error().detail);

  auto js = runOutput({"qpdf", "--json", "--json-key=acroform", path}, 1 << 20);
  ASSERT_TRUE(js);
  const Json form = Json::parse(*js)["acroform"];
  EXPECT_TRUE(form["needappearances"].get<bool>());
  std::map<std::string, Json> byName;
  for (const Json& f : form["fields"]) byName[f["fullname"].get<std::string>()] = f;
  EXPECT_EQ(byName["VesselName"]["value"], "u:Москва");
  EXPECT_EQ(byName["CallSign"]["value"], "u:ABCDEFGH");
  EXPECT_EQ(byName["CallSign"]["fieldflags"], 0);
  EXPECT_EQ(byName["Garbage"]["value"], "/On");
  EXPECT_EQ(byName["Garbage"]["annotation"]["appearancestate"], "/On");
  EXPECT_EQ(byName["Cleaned"]["value"], "/Yes");
  std::vector<std::string> states;
  for (const Json& f : form["fields"])
    if (f["fullname"] == "Cleaned")
      states.push_back(f["annotation"]["appearancestate"].get<std::string>());
  EXPECT_EQ(states, (std::vector<std::string>{"/Yes", "/Off"}));

  auto dump = runOutput({"pdftk", path, "dump_data_fields_utf8"}, 1 << 16, 120s);
  ASSERT_TRUE(dump) << dump.error().detail;
  for (const char* s : {"FieldName: VesselName\nFieldFlags: 0\nFieldValue: Москва\n",
                        "FieldName: CallSign\nFieldFlags: 0\nFieldValue: ABCDEFGH\n",
                        "FieldName: Garbage\nFieldFlags: 0\nFieldValue: On\n", "FieldValue: Yes\n"})
    EXPECT_NE(dump->find(s), std::string::npos) << s << "\n" << *dump;

  auto text = runOutput({"pdftotext", path, "-"}, 1 << 16);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("Москва"), std::string::npos) << *text;
  EXPECT_NE(text->find("Sète"), std::string::npos) << *text;

  // The Cyrillic value: UTF-16BE, drawn in the embedded user font that /DA and /DR name.
  Read r(*out);
  QPDFObjectHandle vessel;
  for (int i = 0; i < r.form().getKey("/Fields").getArrayNItems(); ++i)
    if (r.field(size_t(i)).getKey("/T").getUTF8Value() == "VesselName") vessel = r.field(size_t(i));
  ASSERT_TRUE(vessel.isDictionary());
  EXPECT_EQ(vessel.getKey("/V").getStringValue().substr(0, 2), "\xFE\xFF");
  EXPECT_TRUE(vessel.getKey("/DA").getUTF8Value().starts_with("/BKRoboto 8 Tf"))
      << vessel.getKey("/DA").getUTF8Value();
  QPDFObjectHandle font = r.form().getKey("/DR").getKey("/Font").getKey("/BKRoboto");
  EXPECT_EQ(font.getKey("/Subtype").getName(), "/Type0");
  EXPECT_EQ(font.getKey("/Encoding").getName(), "/Identity-H");
  EXPECT_EQ(font.getKey("/BaseFont").getName(), "/Roboto-Regular");
  EXPECT_TRUE(font.getKey("/ToUnicode").isStream());
  QPDFObjectHandle cid = font.getKey("/DescendantFonts").getArrayItem(0);
  // The program keeps the outlines drawn, under their own glyph ids, and sheds the rest.
  QPDFObjectHandle file = cid.getKey("/FontDescriptor").getKey("/FontFile2");
  ASSERT_TRUE(file.isStream());
  const auto data = file.getStreamData();
  const std::string program(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
  EXPECT_EQ(file.getDict().getKey("/Length1").getIntValue(), int64_t(program.size()));
  const auto full = pdfUserFont("Roboto-Regular");
  EXPECT_LT(program.size(), full->program.size() / 2);
  auto sub = parseTrueType("sub", program);
  ASSERT_TRUE(sub) << sub.error().detail;
  EXPECT_EQ(sub->glyph(U'М'), full->glyph(U'М'));
  EXPECT_EQ(sub->width(sub->glyph(U'М')), full->width(full->glyph(U'М')));
  EXPECT_TRUE(cid.getKey("/W").isArray());

  // Our reader reads each drawn appearance back, inside its box: the Cyrillic one through the
  // ToUnicode map, the WinAnsi one in the field's own font.
  for (int i = 0; i < r.form().getKey("/Fields").getArrayNItems(); ++i) {
    QPDFObjectHandle f = r.field(size_t(i));
    const std::string name = f.getKey("/T").getUTF8Value();
    if (name != "VesselName" && name != "PortOfCall") continue;
    QPDFObjectHandle ap = f.getKey("/AP").getKey("/N");
    pBudget budget;
    auto content = pdfStreamData(ap, budget);
    ASSERT_TRUE(content) << name;
    pPageInfo box;
    runContent(*content, ap.getDict().getKey("/Resources"), box, 0, identMat, budget);
    ASSERT_EQ(box.Items.size(), 1u) << name;
    EXPECT_EQ(box.Items[0].S, want.at(name));
    const double w = ap.getDict().getKey("/BBox").getArrayItem(2).getNumericValue();
    EXPECT_GT(box.Items[0].X, 0) << name;
    EXPECT_LT(box.Items[0].X + box.Items[0].W, w) << name;
  }
}

// A form a PDF library writes: radio groups whose states number the widgets ("/0", "/1") and
// whose /Opt names the options, or whose states are named ("L1"…).
std::string libraryRadios() {
  return makePDF(
      {.contents = {"BT /F1 10 Tf 50 750 Td (Cargo hold cleaned:) Tj ET "
                    "BT /F1 10 Tf 50 700 Td (Security level:) Tj ET"},
       .more = acroForm([](QPDF& q, const std::vector<QPDFObjectHandle>& pages) {
         QPDFObjectHandle fields = QPDFObjectHandle::newArray();
         auto group = [&](const std::string& dict, const std::vector<std::string>& states,
                          double y) {
           QPDFObjectHandle g = q.makeIndirectObject(QPDFObjectHandle::parse(&q, dict));
           g.replaceKey("/Kids", QPDFObjectHandle::newArray());
           for (size_t k = 0; k < states.size(); ++k) {
             const double x = 150 + 60 * double(k);
             QPDFObjectHandle w = widget(
                 q, pages[0],
                 fmt::format("<< /Subtype /Widget /Rect [{} {} {} {}] /AS /Off /AP << /N << /{} "
                             "<< >> /Off << >> >> >> >>",
                             x, y, x + 9, y + 9, states[k]));
             w.replaceKey("/Parent", g);
             g.getKey("/Kids").appendItem(w);
           }
           fields.appendItem(g);
         };
         group("<< /T (hold) /FT /Btn /Ff 49152 /V /Off /Opt [(Yes) (No) (N/A)] >>",
               {"0", "1", "2"}, 748);
         group("<< /T (level) /FT /Btn /Ff 49152 /V /L1 >>", {"L1", "L2", "L3"}, 698);
         return fields;
       })});
}

// Radio groups from LibreOffice (numbered states, captions printed beside the buttons), from
// a library (numbered states named by /Opt) and with named states: each offers its options'
// texts, takes only a value that selects one of them, in that option's own state, and an
// outside reader sees it so.
TEST(PdfFill, RadioGroupsTakeOnlyTheirOwnStates) {
  auto lo = readFile(std::string(BRINMAR_SOURCE_DIR) + "/brinmar-docs/pdf/testdata/radio_lo.pdf");
  ASSERT_TRUE(lo);
  struct Case {
    std::string name, pdf, field;
    std::vector<std::string> opts;
    std::string value, state;   // state "": nothing written
    std::string reads = state;  // the value pdftk reads (the option text through /Opt)
  };
  const std::string lib = libraryRadios();
  const Case cases[] = {
      {"libreoffice", *lo, "Cleaned", {"Yes", "No"}, "no", "2"},
      {"libreoffice", *lo, "Security", {"Level 1", "Level 2", "Level 3"}, "1", "1"},
      {"libreoffice", *lo, "Security", {"Level 1", "Level 2", "Level 3"}, "Level 3", "3"},
      {"libreoffice", *lo, "Cleaned", {"Yes", "No"}, "1", ""},  // a number, no option
      {"library", lib, "hold", {"Yes", "No", "N/A"}, "n/a", "2", "N/A"},
      {"library", lib, "hold", {"Yes", "No", "N/A"}, "да", "0", "Yes"},
      {"library", lib, "hold", {"Yes", "No", "N/A"}, "Maybe", ""},
      {"named", lib, "level", {"L1", "L2", "L3"}, "L2", "L2"},
      {"named", lib, "level", {"L1", "L2", "L3"}, "1", ""},  // written "1" before
  };
  TestDir dir("pdfradio");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " " + c.field + " " + c.value);
    auto doc = openPDF(c.pdf);
    ASSERT_TRUE(doc) << doc.error().detail;
    const FieldSpec* spec = nullptr;
    for (const FieldSpec& s : doc->fspecs)
      if (doc->fields[size_t(doc->anchors.at(s.id).field)].Full == c.field) spec = &s;
    ASSERT_TRUE(spec);
    EXPECT_EQ(spec->kind, "choice");
    EXPECT_EQ(spec->opts, c.opts);
    auto out = doc->write({{spec->id, value(c.value, "choice")}}, {}, "");
    ASSERT_TRUE(out) << out.error().detail;
    if (c.state.empty()) {
      EXPECT_EQ(*out, doc->raw);
      continue;
    }
    const std::string path = (dir / "radio.pdf").string();
    ASSERT_TRUE(writeSync(path, *out));
    auto dump = runOutput({"pdftk", path, "dump_data_fields_utf8"}, 1 << 16, 120s);
    ASSERT_TRUE(dump) << dump.error().detail;
    const std::string block = "FieldName: " + c.field + "\n";
    const size_t at = dump->find(block);
    ASSERT_NE(at, std::string::npos) << *dump;
    const std::string rest = dump->substr(at, dump->find("---", at) - at);
    EXPECT_NE(rest.find("FieldValue: " + c.reads + "\n"), std::string::npos) << rest;
    auto js = runOutput({"qpdf", "--json", "--json-key=acroform", path}, 1 << 20);
    ASSERT_TRUE(js);
    const Json form = Json::parse(*js)["acroform"];
    std::vector<std::string> shown;  // the widgets' appearance states
    for (const Json& f : form["fields"])
      if (f["fullname"] == c.field)
        shown.push_back(f["annotation"]["appearancestate"].get<std::string>());
    ASSERT_EQ(shown.size(), c.opts.size());
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "/" + c.state), 1);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "/Off"), int(shown.size()) - 1);
  }
}

}  // namespace
}  // namespace brinmar::docs
