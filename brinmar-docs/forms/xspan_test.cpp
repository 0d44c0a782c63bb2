#include "forms/xspan.h"

#include <gtest/gtest.h>

namespace brinmar::docs {
namespace {

TEST(XSpan, KeepsExactOffsetsAndTexts) {
  const std::string src = R"(<a x="1"><b/>t<c>u</c>v</a>)";
  auto t = parseXSpan(src);
  ASSERT_TRUE(t) << t.error().text();
  const XNode& root = t->root();
  EXPECT_EQ(root.name, "#doc");
  EXPECT_EQ(root.e, src.size());
  ASSERT_EQ(root.kids.size(), 1u);
  const XNode& a = *root.kids[0];
  EXPECT_EQ(a.name, "a");
  EXPECT_EQ(a.attr("x"), "1");
  EXPECT_EQ(a.s, 0u);
  EXPECT_EQ(a.se, 9u);
  EXPECT_EQ(a.es, 23u);
  EXPECT_EQ(a.e, 27u);
  const XNode& b = *a.kids[0];
  EXPECT_TRUE(b.self);
  EXPECT_EQ(b.s, 9u);
  EXPECT_EQ(b.se, 13u);
  EXPECT_EQ(b.es, 13u);
  EXPECT_EQ(b.e, 13u);
  EXPECT_EQ(a.text, "tv");
  EXPECT_EQ(a.kids[1]->text, "u");
  EXPECT_EQ(a.allText(), "tvu");
  EXPECT_EQ(a.kids[1]->raw(src), "<c>u</c>");
  EXPECT_EQ(a.inner(src), "<b/>t<c>u</c>v");
  EXPECT_EQ(a.kids[1]->parent, &a);
  EXPECT_EQ(a.find("a"), nullptr);  // the node itself is not searched
  EXPECT_EQ(root.find("c"), a.kids[1]);
  EXPECT_EQ(a.child("c"), a.kids[1]);
  EXPECT_EQ(root.child("c"), nullptr);  // direct children only
}

TEST(XSpan, DecodesAndToleratesAsItShould) {
  struct Case {
    std::string src;
    std::string wantText;  // text of the first element
    std::string wantAttr;  // its first attribute's value
  };
  const Case cases[] = {
      {R"(<w:t xml:space="preserve"> x </w:t>)", " x ", "preserve"},
      {"<a>&amp;lt;</a>", "&lt;", ""},
      {"<a v='&#65;&#x42;\tc'>&quot;&apos;&gt;</a>", "\"'>", "AB\tc"},
      {"<a v=\"1\r\n2\">x\r\ny\rz</a>", "x\ny\nz", "1\n2"},
      {"<a><![CDATA[<b>&amp;]]></a>", "<b>&amp;", ""},
      {"<a>x&amp;<b/>y<![CDATA[z]]>w&lt;</a>", "x&yzw<", ""},  // pieces joined
      {"<a>p<b>q&amp;</b>r&gt;</a>", "pr>", ""},               // resumed after a child's
      {"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<a>k</a>", "k", ""},
      {"<!DOCTYPE a [<!ENTITY e \"boom\"> <!-- > -->]><a>q</a>", "q", ""},
      {"<!-- c --><?pi x?><a>q<!-- skipped --></a>", "q", ""},
      {"\xEF\xBB\xBF<a>bom</a>", "bom", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src);
    auto t = parseXSpan(c.src);
    ASSERT_TRUE(t) << t.error().text();
    ASSERT_FALSE(t->root().kids.empty());
    const XNode& n = *t->root().kids[0];
    EXPECT_EQ(n.text, c.wantText);
    if (!c.wantAttr.empty()) {
      ASSERT_FALSE(n.attrs.empty());
      EXPECT_EQ(n.attrs[0].value, c.wantAttr);
    }
  }
}

TEST(XSpan, ToleratesUnclosedAndStrayEndTags) {
  auto t = parseXSpan("<a><b></a>");
  ASSERT_TRUE(t) << t.error().text();
  const XNode& a = *t->root().kids[0];
  const XNode& b = *a.kids[0];
  EXPECT_EQ(b.es, 6u);  // closed by a's end tag
  EXPECT_EQ(b.e, 10u);
  EXPECT_EQ(a.es, 0u);  // still open when the bytes end
  EXPECT_EQ(a.e, 0u);
  auto stray = parseXSpan("</x><a/></y>tail");
  ASSERT_TRUE(stray);
  EXPECT_EQ(stray->root().kids.size(), 1u);
  EXPECT_EQ(stray->root().text, "tail");
}

TEST(XSpan, RejectsBadInput) {
  const std::string_view cases[] = {
      "<a>&nbsp;</a>",                               // undefined entity
      "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>",  // declared entities are never expanded
      "<a>\xff</a>",                                 // invalid UTF-8
      "<a>\x01</a>",                                 // not an XML character
      "<a>&#1;</a>",                                 // reference to one
      "<?xml version=\"1.1\"?><a/>",                 // XML 1.1
      "<?xml version=\"1.0\" encoding=\"windows-1251\"?><a/>",
      "<a x=1/>",      // unquoted attribute
      "<a x=\"<\"/>",  // < inside a value
      "<a",            // cut inside a tag
      "<a>&amp</a>",   // no semicolon
      "<1a/>",         // bad name
      "<a><!-- open",  // unterminated comment
  };
  for (std::string_view c : cases) {
    SCOPED_TRACE(c);
    auto t = parseXSpan(c);
    ASSERT_FALSE(t);
    EXPECT_FALSE(t.error().detail.empty());
  }
  // A bad character is the error even where a syntax error comes before it.
  auto late = parseXSpan("<a>x<1b/>\x01</a>");
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().detail, "illegal character U+0001 at byte 9");
}

TEST(XSpan, BoundsNesting) {
  auto nested = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "<a>";
    for (int i = 0; i < n; ++i) s += "</a>";
    return s;
  };
  EXPECT_TRUE(parseXSpan(nested(1000)));
  auto deep = parseXSpan(nested(1001));
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().code, "bad_xml");
  EXPECT_NE(deep.error().detail.find("nested deeper than 1000"), std::string::npos);
  // Closed elements give their level back; self-closing ones never take one.
  std::string wide;
  for (int i = 0; i < 3000; ++i) wide += "<b><c/></b>";
  EXPECT_TRUE(parseXSpan("<a>" + wide + "</a>"));
  // Elements beyond the limit stop the parse; names and values point into the input.
  const std::string many = "<a x=\"1\" y=\"&lt;\">" + wide + "</a>";
  EXPECT_TRUE(parseXSpan(many, 6001));
  auto over = parseXSpan(many, 6000);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().code, "too_big");
  EXPECT_NE(over.error().detail.find("more than 6000 elements"), std::string::npos);
  auto t = parseXSpan(many);
  ASSERT_TRUE(t);
  const XNode& a = *t->root().kids[0];
  EXPECT_EQ(a.attr("x").data(), many.data() + 6);
  EXPECT_EQ(a.attr("y"), "<");
  EXPECT_EQ(a.name.data(), many.data() + 1);
}

// Names, values and texts long enough to be read in blocks: what ends them, or makes them
// decode or fail, is found at every position within a block.
TEST(XSpan, ReadsLongNamesValuesAndTextsAtEveryPosition) {
  const std::string tail = "<z" + std::string(40, 'z') + "/>";  // room past each item
  for (size_t at = 0; at < 40; ++at) {
    SCOPED_TRACE(at);
    const std::string pad(at, 'n');
    // A name ends at its first byte that cannot stand in one; every class that can is kept.
    const std::string name = "w:" + pad + "Az09-._\xD0\x96";
    const std::string named = "<" + name + " " + name + "='v'>" + tail + "</" + name + ">";
    auto t = parseXSpan(named);
    ASSERT_TRUE(t) << t.error().text();
    const XNode& e = *t->root().kids[0];
    EXPECT_EQ(e.name, name);
    EXPECT_EQ(e.attr(name), "v");
    EXPECT_FALSE(parseXSpan("<a" + pad + "!b/>" + tail));
    EXPECT_FALSE(parseXSpan("<a x" + pad + "/='1'/>" + tail));
    // A value ends at its own quote; entities and CRs before it decode, a '<' fails, and
    // the other quote, or anything after the end, is kept or left alone.
    const std::string v = pad + "\"";
    const std::string src =
        "<a x='" + v + "' y=\"" + pad + "&amp;\r\n1\" c='&lt;'>" + tail + "</a>";
    auto q = parseXSpan(src);
    ASSERT_TRUE(q) << q.error().text();
    const XNode& a = *q->root().kids[0];
    EXPECT_EQ(a.attr("x"), v);
    EXPECT_EQ(a.attr("x").data(), src.data() + 6);  // needing no decoding, it stays a view
    EXPECT_EQ(a.attr("y"), pad + "&\n1");
    EXPECT_EQ(a.attr("c"), "<");
    EXPECT_FALSE(parseXSpan("<a x='" + pad + "<'/>" + tail));
    EXPECT_FALSE(parseXSpan("<a x='" + pad + "&bad;'/>" + tail));
    EXPECT_FALSE(parseXSpan("<a x='" + pad + tail));  // no closing quote
    // Texts: one control byte or bad UTF-8 anywhere fails; valid multibyte text is read.
    EXPECT_FALSE(parseXSpan("<a>" + pad + "\x01" + tail + "</a>"));
    EXPECT_FALSE(parseXSpan("<a>" + pad + "\xC0\x80" + tail + "</a>"));
    const std::string text = "<a>" + pad + "\xD1\x8F&amp;\t" + tail + "</a>";
    auto r = parseXSpan(text);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->root().kids[0]->text, pad + "\xD1\x8F&\t");
  }
}

TEST(XStore, KeepsOrderAndPlacePastItsReservedBlock) {
  for (const size_t reserved : {0, 5, 10}) {
    SCOPED_TRACE(reserved);
    XStore<std::string, 4> st;
    st.reserve(reserved);
    std::vector<const std::string*> at;
    for (int i = 0; i < 23; ++i) {
      st.emplace_back() = std::to_string(i);
      at.push_back(&st[size_t(i)]);
    }
    ASSERT_EQ(st.size(), 23u);
    for (size_t i = 0; i < st.size(); ++i) {
      EXPECT_EQ(st[i], std::to_string(i));
      EXPECT_EQ(&st[i], at[i]);  // nothing moved as the store grew
    }
    XStore<std::string, 4> moved = std::move(st);
    EXPECT_EQ(&moved[22], at[22]);
    EXPECT_EQ(st.size(), 0u);
  }
  // A parse's nodes come in document order, however its stores were sized.
  std::string many;
  for (int i = 0; i < 600; ++i) many += "<a x=\"" + std::to_string(i) + "\"/>";
  many = "<r>" + many + "</r>";
  auto t = parseXSpan(many);
  ASSERT_TRUE(t);
  ASSERT_EQ(t->nodes.size(), 602u);
  for (size_t i = 2; i < t->nodes.size(); ++i)
    ASSERT_EQ(t->nodes[i].attr("x"), std::to_string(i - 2));
}

TEST(XSpan, NotesTheNamedElementsInDocumentOrder) {
  const std::string src = R"(<r><a i="1"><b><a i="2"/></b></a><!-- <a i="c"/> --><ab/><x:a/>)"
                          R"(<![CDATA[<a i="d"/>]]><c v="a"/><a i="3"><c i="4"/></a></r>)";
  const std::string_view names[] = {"a", "c"};
  auto t = parseXSpan(src, kMaxElements, names);
  ASSERT_TRUE(t) << t.error().text();
  std::vector<std::string> got;
  for (const XNode* n : t->noted) got.push_back(std::string(n->name) + std::string(n->attr("i")));
  EXPECT_EQ(got, (std::vector<std::string>{"a1", "a2", "c", "a3", "c4"}));
  for (const XNode* n : t->noted) EXPECT_EQ(n->raw(src).substr(1, n->name.size()), n->name);
  auto plain = parseXSpan(src);
  ASSERT_TRUE(plain);
  EXPECT_TRUE(plain->noted.empty());
}

// Two trees alike in every element, attribute, offset, text and link to the parent.
void expectSameTree(const XNode& a, const XNode& b) {
  ASSERT_EQ(a.name, b.name);
  EXPECT_EQ(a.s, b.s) << a.name;
  EXPECT_EQ(a.se, b.se) << a.name;
  EXPECT_EQ(a.es, b.es) << a.name;
  EXPECT_EQ(a.e, b.e) << a.name;
  EXPECT_EQ(a.self, b.self) << a.name;
  EXPECT_EQ(a.text, b.text) << a.name << " at " << a.s;
  ASSERT_EQ(a.attrs.size(), b.attrs.size()) << a.name << " at " << a.s;
  for (size_t i = 0; i < a.attrs.size(); ++i) {
    EXPECT_EQ(a.attrs[i].name, b.attrs[i].name);
    EXPECT_EQ(a.attrs[i].value, b.attrs[i].value);
  }
  ASSERT_EQ(a.kids.size(), b.kids.size()) << a.name << " at " << a.s;
  for (size_t i = 0; i < a.kids.size(); ++i) {
    EXPECT_EQ(a.kids[i]->parent, &a);
    expectSameTree(*a.kids[i], *b.kids[i]);
  }
}

// The body read in pieces gives the whole parse's tree, noted elements and errors, and is read
// whole again wherever a cut falls inside something the marks miscount.
TEST(XSpanSplit, GivesTheWholeParseWhereverItCuts) {
  auto para = [](int i) {
    return "<w:p><w:pPr><w:jc w:val=\"left\"/></w:pPr><w:r><w:t xml:space=\"preserve\">Label " +
           std::to_string(i) + " &amp; more</w:t></w:r></w:p>";
  };
  auto cell = [](const std::string& inner) { return "<w:tc><w:tcPr/>" + inner + "</w:tc>"; };
  auto body = [&](const std::string& each, int n) {
    std::string b;
    for (int i = 0; i < n; ++i) b += para(i) + each;
    return b;
  };
  auto doc = [](const std::string& b) {
    return "<?xml version=\"1.0\"?>\n<w:document x=\"1\"><w:body>" + b +
           "<w:sectPr><w:pgSz w:w=\"11906\"/></w:sectPr></w:body></w:document>";
  };
  const std::string table =
      "<w:tbl><w:tr>" + cell("<w:p/><w:p><w:r><w:t>a</w:t></w:r></w:p>") + cell("<w:p/>") +
      "</w:tr></w:tbl>";
  const std::string nested = "<w:tbl><w:tr>" + cell(table + "<w:p/>") + "</w:tr></w:tbl>";
  struct Case {
    std::string what, src;
    bool split;  // read in pieces rather than whole again
    size_t maxElements = kMaxElements;
  };
  const Case cases[] = {
      {"paragraphs and tables", doc(body(table, 60)), true},
      {"nested tables", doc(body(nested, 60)), true},
      {"text between the body's children", doc(body("\n  ", 60) + "tail&lt;"), true},
      {"a tag inside a comment", doc(body("<!-- <w:p/> -->", 60)), false},
      {"a tag inside a section", doc(body("<![CDATA[<w:p/>]]>", 60)), false},
      {"a '/>' in text", doc(body("<w:t>a/>b</w:t>", 60)), false},
      {"a stray end tag", doc(body("", 30) + "</w:x>" + body("", 30)), false},
      {"an element left open", doc(body("", 30) + "<w:p>" + body("", 30)), false},
      {"the body left open", "<w:document><w:body>" + body(table, 60), false},
      {"a bad character", doc(body("", 50) + "<w:t>\x01</w:t>" + body("", 5)), false},
      {"an undefined entity", doc(body("", 50) + "<w:t>&nbsp;</w:t>"), false},
      {"elements past the limit", doc(body(table, 60)), false, 900},
      {"elements at the limit", doc(body("", 60)), true, 60 * 5 + 4},
      {"one element past it", doc(body("", 60)), false, 60 * 5 + 3},
      {"a bad character outside the body", doc(body("", 60)) + "\x02", false},
  };
  const std::string_view names[] = {"w:jc", "w:pgSz", "w:tc"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto whole = parseXSpan(c.src, c.maxElements, names);
    auto split = parseXSpanSplit(c.src, "w:body", c.maxElements, names, 0);
    ASSERT_EQ(bool(whole), bool(split));
    if (!whole) {
      EXPECT_EQ(whole.error().code, split.error().code);
      EXPECT_EQ(whole.error().detail, split.error().detail);
      continue;
    }
    EXPECT_EQ(split->parts.empty(), !c.split);
    expectSameTree(whole->root(), split->root());
    ASSERT_EQ(whole->noted.size(), split->noted.size());
    for (size_t i = 0; i < whole->noted.size(); ++i) {
      EXPECT_EQ(whole->noted[i]->s, split->noted[i]->s);
      EXPECT_EQ(whole->noted[i]->parent->s, split->noted[i]->parent->s);
    }
  }
}

TEST(ApplyEdits, OrdersAndDropsAsSpecified) {
  const std::string ten = "0123456789";
  struct Case {
    std::vector<XEdit> edits;
    std::string want;
  };
  const Case cases[] = {
      {{}, ten},
      {{{5, 5, "X", 1}, {5, 5, "Y", 0}, {5, 8, "Z", 0}}, "01234YXZ89"},
      {{{2, 6, "A"}, {4, 8, "B"}}, "01A6789"},   // overlapping: only the first
      {{{6, 6, "I"}, {2, 6, "R"}}, "01RI6789"},  // insertion at a replacement's end follows it
      {{{2, 4, "P", 1}, {2, 5, "Q", 0}}, "01Q56789"},  // same start: smaller ord wins
      {{{3, 11, "x"}}, ten},                           // beyond the end
      {{{5, 3, "x"}}, ten},                            // reversed
      {{{10, 10, "!"}}, ten + "!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(applyEdits(ten, c.edits), c.want);
  }
}

TEST(Xesc, EscapesMarkupControlAndInvalid) {
  EXPECT_EQ(xesc("a<b & \"c\""), "a&lt;b &amp; &#34;c&#34;");
  EXPECT_EQ(xesc("\n"), "&#xA;");
  EXPECT_EQ(xesc("'>\t\r"), "&#39;&gt;&#x9;&#xD;");
  EXPECT_EQ(xesc("ok\xff\x01й"), "ok\xEF\xBF\xBD\xEF\xBF\xBDй");
}

}  // namespace
}  // namespace brinmar::docs
