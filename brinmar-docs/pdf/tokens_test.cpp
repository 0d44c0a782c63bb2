#include "pdf/tokens.h"

#include <gtest/gtest.h>

#include <string>

namespace brinmar::docs {
namespace {

// A compact picture of tokens: (bytes) <hexbytes> /name 1.5 op [..] <<..>>; bytes outside
// printable ASCII as \xNN.
std::string show(const std::vector<ptok>& ts);
std::string bytes(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7F) {
      out += char(c);
    } else {
      char b[8];
      snprintf(b, sizeof b, "\\x%02X", c);
      out += b;
    }
  }
  return out;
}
std::string show1(const ptok& t) {
  switch (t.kind) {
    case '(':
      return "(" + bytes(t.s) + ")";
    case 'h':
      return "<" + bytes(t.s) + ">";
    case '/':
      return "/" + t.s;
    case 'n': {
      char b[32];
      snprintf(b, sizeof b, "%g", t.f);
      return b;
    }
    case '[':
      return "[" + show(t.arr) + "]";
    case 'd':
      return "<<" + show(t.arr) + ">>";
    default:
      return bytes(t.s);
  }
}
std::string show(const std::vector<ptok>& ts) {
  std::string out;
  for (const ptok& t : ts) out += (out.empty() ? "" : " ") + show1(t);
  return out;
}

TEST(PdfTokens, Table) {
  struct Case {
    std::string in, want;
  };
  const Case cases[] = {
      {"(a(b)c)", "(a(b)c)"},
      {R"((a\)b))", "(a)b)"},
      {R"((\101\0053))", R"((A\x053))"},
      {R"((\n\r\t\b\f\(\\\q))", R"((\x0A\x0D\x09\x08\x0C(\q))"},
      {"(a\\\nb\\\r\nc\\\rd)", "(abcd)"},
      {R"((\400))", R"((\x00))"},
      {"(ab\\", R"((ab\))"},
      {"(never closed", "(never closed)"},
      {"<48 65 6C6C 6F>", "<Hello>"},
      {"<414>", "<A@>"},
      {"<41", "<A>"},
      {"[1 [2 3] /N]", "[1 [2 3] /N]"},
      {"<< /A 1 /B [2] >>", "<</A 1 /B [2]>>"},
      {"[1 2>>", "<<1 2>>"},
      {"<< /A 1 ] x", "[/A 1] x"},
      {"/A#20B /", "/A#20B /"},
      {"/F1 12 Tf", "/F1 12 Tf"},
      {"true null 1.2.3 -3.5 .5 4. +2 - 1e2", "true null 1.2.3 -3.5 0.5 4 2 - 100"},
      {"] } { ) > 1 Tj", "1 Tj"},
      {"% comment\r1 %x\n2", "1 2"},
      {"BI /W 2 /H 1 ID \x01"
       "EIx yEI\x02 EI Q",
       "BI /W 2 /H 1 ID Q"},
      {"BI ID EI", "BI ID"},
      {"BI ID abc", "BI ID"},
      {"[1 [2", ""},
      {"a\x0B"
       "b \x80\xFF",
       R"(a\x0Bb \x80\xFF)"},
  };
  for (const Case& c : cases) EXPECT_EQ(show(pdfTokens(c.in)), c.want) << c.in;
}

}  // namespace
}  // namespace brinmar::docs
