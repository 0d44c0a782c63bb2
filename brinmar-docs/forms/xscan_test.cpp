#include "forms/xscan.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace brinmar::docs {
namespace {

// One element as a reader saw it, the document itself first; parent is an index.
struct Elem {
  std::string name;
  uint32_t s = 0, se = 0, es = 0, e = 0;
  bool self = false;
  std::vector<std::pair<std::string, std::string>> attrs;
  std::string text;
  int parent = -1;
  bool operator==(const Elem&) const = default;
};

// The elements of a parse, or its error as "code: detail".
struct Read {
  std::vector<Elem> elems;
  std::string error;
  bool operator==(const Read&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Read& r) {
  if (!r.error.empty()) return os << "error " << r.error;
  for (const Elem& e : r.elems) {
    os << "\n  " << e.parent << " <" << e.name << "> " << e.s << ' ' << e.se << ' ' << e.es << ' '
       << e.e << (e.self ? " self" : "") << " text=[" << e.text << "]";
    for (const auto& [k, v] : e.attrs) os << ' ' << k << "=[" << v << ']';
  }
  return os;
}

Read byTree(std::string_view src, size_t maxElements) {
  auto t = parseXSpan(src, maxElements);
  if (!t) return {{}, t.error().text()};
  Read r;
  std::unordered_map<const XNode*, int> index;
  for (size_t i = 0; i < t->nodes.size(); ++i) {
    const XNode& n = t->nodes[i];
    index[&n] = int(i);
    Elem e{std::string(n.name), n.s, n.se, n.es, n.e, n.self, {}, std::string(n.text)};
    if (i == 0) e.s = e.se = e.es = e.e = 0;  // the document's own span is the tree's alone
    for (const XAttr& a : n.attrs) e.attrs.emplace_back(a.name, a.value);
    e.parent = n.parent ? index.at(n.parent) : -1;
    r.elems.push_back(std::move(e));
  }
  return r;
}

// With shortcuts, each of plainStart (for a few names), plainLeaf and plainEnd is tried before
// every next(), and what it takes is recorded as the tokens next() would have given.
Read byScan(std::string_view src, size_t maxElements, bool shortcuts = false) {
  XScan in(src, maxElements);
  Read r;
  r.elems.push_back({"#doc"});
  std::vector<int> open = {0};
  auto shortcut = [&] {
    for (const std::string_view n : {"a", "b", "c", "w:t"}) {
      if (!in.plainStart(n)) continue;
      EXPECT_EQ(in.name(), n);
      EXPECT_TRUE(in.attrs().empty());
      r.elems.push_back({std::string(n), in.s(), in.se(), 0, 0, false, {}, {}, open.back()});
      open.push_back(int(r.elems.size() - 1));
      return true;
    }
    std::string_view text;
    const bool leaf = in.plainLeaf(text);
    if (!leaf && !in.plainEnd()) return false;
    Elem& e = r.elems[size_t(open.back())];
    if (leaf) e.text += text;
    e.es = in.s();
    e.e = in.e();
    open.pop_back();
    return true;
  };
  for (;;) {
    if (shortcuts && shortcut()) {
      EXPECT_EQ(in.depth(), int(open.size()) - 1);
      continue;
    }
    const XScan::Tok tok = in.next();
    if (tok == XScan::Tok::error) return {{}, in.error().text()};
    if (tok == XScan::Tok::done) break;
    if (tok == XScan::Tok::text) {
      r.elems[size_t(open.back())].text += in.text();
    } else if (tok == XScan::Tok::end) {
      Elem& e = r.elems[size_t(open.back())];
      e.es = in.s();
      e.e = in.e();
      open.pop_back();
    } else {
      Elem e{std::string(in.name()), in.s(), in.se(), 0, 0, in.self()};
      if (e.self) e.es = e.e = e.se;
      for (const XAttr& a : in.attrs()) e.attrs.emplace_back(a.name, a.value);
      e.parent = open.back();
      r.elems.push_back(std::move(e));
      if (!in.self()) open.push_back(int(r.elems.size() - 1));
    }
    EXPECT_EQ(in.depth(), int(open.size()) - 1);
  }
  return r;
}

void expectSame(std::string_view src, size_t maxElements = kMaxElements) {
  const Read tree = byTree(src, maxElements), scan = byScan(src, maxElements);
  EXPECT_EQ(scan, tree) << "input: " << src;
  EXPECT_EQ(byScan(src, maxElements, true), tree) << "input, with shortcuts: " << src;
}

std::string nested(int n, std::string_view inner = "") {
  std::string s;
  for (int i = 0; i < n; ++i) s += "<a>";
  s += inner;
  for (int i = 0; i < n; ++i) s += "</a>";
  return s;
}

// The pull reader and the tree agree on every input: what each accepts, the elements with
// their offsets, attributes and texts, and the error where both refuse.
TEST(XScan, ReadsAndRefusesAsTheTreeDoes) {
  const std::string cases[] = {
      // Well formed, and what decoding changes.
      R"(<a x="1"><b/>t<c>u</c>v</a>)",
      "<a><b>1</b><c></c><b>x</b  ><c>y</a></a>",
      "<a><b>&amp;</b><c>\r</c><b>t<!-- c --></b><c><![CDATA[z]]></c><b>u<?p?></b></a>",
      "<a><b>x</ b></a>",
      "<a><b>x</b",
      "<ab><a >x</a><a/><b x='1'>y</b></ab>",
      "<a>&amp;lt;</a>",
      "<a v='&#65;&#x42;\tc'>&quot;&apos;&gt;</a>",
      "<a v=\"1\r\n2\" w='\r'>x\r\ny\rz\r</a>",
      "<a b='x\"y' c=\"it's\"/>",
      "<w:t xml:space=\"preserve\"> x </w:t>",
      "<x:a xmlns:x=\"urn:u\" xmlns=\"urn:v\"><x:b x:c=\"1\"/><d/></x:a>",
      "",
      "just text",
      // Unclosed, mismatched and stray end tags; text and elements after the root.
      "<a><b>",
      "<a><b></a></b>",
      "</x><a/></y>tail",
      "<a></b  ></c>",
      "<a/>tail &amp; more<b>again</b>",
      "<a/>&bad;",
      // Attributes twice, entities and character references, good and bad.
      R"(<a x="1" x="2"/>)",
      "<a>&foo;</a>",
      "<a>&nbsp;</a>",
      "<a>&#0;</a>",
      "<a>&#1;</a>",
      "<a>&#x110000;</a>",
      "<a>&#xD800;</a>",
      "<a>&#;</a>",
      "<a>&#x;</a>",
      "<a>&#xZZ;</a>",
      "<a>&#12a;</a>",
      "<a>&amp</a>",
      "<a>&averyveryverylongname;</a>",
      "<a>&#x1F600;&#128512;</a>",
      "<a b=\"&bogus;\"/>",
      "<a b=\"x&#65;y\"/>",
      "<a b=\"&#0;\"/>",
      // Truncated data.
      "<a b=\"1",
      "<a b=",
      "<a b",
      "<a",
      "<a/",
      "</a",
      "<",
      "<a><b c='1'/",
      "<a>text",
      // Broken tags.
      "<a b=\"<\"/>",
      "<a b=\"1\"c=\"2\"/>",
      "<a b=1/>",
      "<a b/>",
      "<a/ >",
      "< a/>",
      "<1a/>",
      "</ a>",
      "<a></a b>",
      "<a !/>",
      // Byte order marks.
      "\xEF\xBB\xBF<a/>",
      "<a>\xEF\xBB\xBF</a>",
      "\xEF\xBB\xBF\xEF\xBB\xBF<a/>",
      // CDATA sections.
      "<a><![CDATA[<x>&amp;\r\n]]>tail</a>",
      "<a><![CDATA[]]></a>",
      "<a>x<![CDATA[\ry]]></a>",
      "<a><![CDATA[x",
      // Comments, processing instructions and declarations.
      "<a><!-- c --></a>",
      "<a><!-- c",
      "<!-- c --><?pi x?><a>q<!-- skipped --></a>",
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<a>k</a>",
      "<?xml version=\"1.1\"?><a/>",
      "<?xml version='1.0' encoding='latin1'?><a/>",
      "<?xml encoding=\"utf8\"?><a/>",
      "<? ?><a/>",
      "<?pi",
      "<a><?pi inside?></a>",
      "<!DOCTYPE a [<!ENTITY e \"boom\"> <!-- > -->]><a>q</a>",
      "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>",
      "<!DOCTYPE a [",
      "<a><!bogus></a>",
      // Characters outside XML and bad UTF-8, before or after a syntax error.
      "<a>\xC3</a>",
      "<a>\xff</a>",
      "<a>\x01</a>",
      "<a>\xEF\xBF\xBE</a>",
      "<a>\xC0\x80</a>",
      "<a>x<1b/>\x01</a>",
      "<a b=\"\xD1\x8F\">\xD1\x8F</a>",
  };
  for (const std::string& c : cases) expectSame(c);
}

TEST(XScan, BoundsNestingAndElementsAsTheTreeDoes) {
  expectSame(nested(1000, "<b/>text"));
  expectSame(nested(1001));
  expectSame(nested(999, "<c>") + "</a>");
  std::string wide;
  for (int i = 0; i < 300; ++i) wide += "<b><c/></b>";
  const std::string many = "<a x=\"1\" y=\"&lt;\">" + wide + "</a>";
  for (size_t limit : {600, 601, 602, 1}) expectSame(many, limit);
}

// Names, values and texts read one byte at a time and in blocks: whatever ends them, or
// makes them decode or fail, is found at every position.
TEST(XScan, AgreesOnLongNamesValuesAndTextsAtEveryPosition) {
  const std::string tail = "<z" + std::string(40, 'z') + "/>";
  for (size_t at = 0; at < 40; ++at) {
    SCOPED_TRACE(at);
    const std::string pad(at, 'n');
    const std::string name = "w:" + pad + "Az09-._\xD0\x96";
    expectSame("<" + name + " " + name + "='v'>" + tail + "</" + name + ">");
    expectSame("<a" + pad + "!b/>" + tail);
    expectSame("<a x" + pad + "/='1'/>" + tail);
    expectSame("<a x='" + pad + "\"' y=\"" + pad + "&amp;\r\n1\" c='&lt;'>" + tail + "</a>");
    expectSame("<a x='" + pad + "<'/>" + tail);
    expectSame("<a x='" + pad + "&bad;'/>" + tail);
    expectSame("<a x='" + pad + "&amp;" + pad + "<'/>" + tail);
    expectSame("<a x='" + pad + tail);
    expectSame("<a>" + pad + "\x01" + tail + "</a>");
    expectSame("<a>" + pad + "\xC0\x80" + tail + "</a>");
    expectSame("<a>" + pad + "\xD1\x8F&amp;\t\r" + tail + "</a>");
    expectSame("<a>" + pad + "</a" + pad + " >");
  }
}

TEST(XScan, KeepsRawValuesAsViewsOfTheInput) {
  const std::string src = R"(<a x="1" y="&lt;">t&amp;</a>)";
  XScan in(src);
  ASSERT_EQ(in.next(), XScan::Tok::start);
  EXPECT_EQ(in.attr("x").data(), src.data() + 6);
  EXPECT_EQ(in.attr("y"), "<");
  EXPECT_EQ(in.attr("z"), "");
  EXPECT_EQ(in.name().data(), src.data() + 1);
  ASSERT_EQ(in.next(), XScan::Tok::text);
  EXPECT_EQ(in.text(), "t&");
  ASSERT_EQ(in.next(), XScan::Tok::end);
  EXPECT_EQ(in.next(), XScan::Tok::done);
  XScan bad("<a>&x;</a>");
  EXPECT_EQ(bad.next(), XScan::Tok::start);
  EXPECT_EQ(bad.next(), XScan::Tok::error);
  EXPECT_EQ(bad.next(), XScan::Tok::error);  // and stays refused
  EXPECT_EQ(bad.error().code, "bad_xml");
}

}  // namespace
}  // namespace brinmar::docs
