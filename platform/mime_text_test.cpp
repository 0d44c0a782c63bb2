#include "platform/mime_text.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/json.h"
#include "platform/mail_file.h"
#include "platform/process.h"

namespace brinmar {
namespace {

// The labels python3-webencodings puts together name one encoding here too, and a text
// Python's codec writes in it reads back.
TEST(CharsetReader, EveryWebLabelAsWebencodingsNamesIt) {
  auto py = runOutput({"/usr/bin/python3", "-c", R"(
import json, webencodings
out = {}
samples = ['\u041f\u0440\u0438 ok', '\u00dcn\u00efc\u00f6d\u00e9 ok', '\u65e5\u672c ok',
           '\u0391\u03b8 ok', '\u05e9 ok', '\u0e01 ok', 'ok']
for label, name in webencodings.LABELS.items():
    out[label] = [name, None, None]
    for t in samples:
        try:
            out[label] = [name, t, t.encode(webencodings.lookup(label).codec_info.name).hex()]
            break
        except Exception: pass
print(json.dumps(out))
)"},
                      1 << 20);
  if (!py && py.error().code == "spawn_fail") GTEST_SKIP() << "python3 is not installed";
  ASSERT_TRUE(py) << py.error().text();
  auto j = jsonParse(*py);
  ASSERT_TRUE(j && j->size() > 200);
  int decoded = 0;
  std::map<std::string, std::string> byName;  // webencodings' name → the encoding here
  for (const auto& [label, v] : j->items()) {
    SCOPED_TRACE(label);
    const std::string name = v[0].get<std::string>();
    auto e = encodingForLabel(label);
    // utf-16 and x-user-defined are no mail charsets; ICU has no iso-8859-16 table.
    if (name.starts_with("utf-16") || name == "x-user-defined" || name == "iso-8859-16") continue;
    if (!e) {
      ADD_FAILURE() << "unknown label";
      continue;
    }
    auto [it, fresh] = byName.emplace(name, std::string(*e));
    EXPECT_EQ(it->second, *e) << name;
    // us-ascii passes the bytes; the standard now reads hz-gb-2312 and iso-2022-kr as the
    // replacement encoding, which Python's older list still decodes.
    if (v[1].is_null() || label == "us-ascii" || *e == "replacement") continue;
    std::string bytes;
    const std::string hex = v[2].get<std::string>();
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
      bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    EXPECT_EQ(charsetReader(bytes, label), v[1].get<std::string>());
    ++decoded;
  }
  EXPECT_GT(decoded, 50);
}

TEST(SplitAddrs, FirstSpellingOfEachAddress) {
  EXPECT_EQ(splitAddrs("Ops <OPS@line.example>; ops@LINE.example, agent@port.example"),
            (std::vector<std::string>{"OPS@line.example", "agent@port.example"}));
  EXPECT_TRUE(splitAddrs("Master, Chief Officer").empty());
}

TEST(ParseMediaType, LongSectionNumbersArePassedOver) {
  const MediaType t = parseMediaType("application/pdf; name*99999999999999=x; name=crew.pdf");
  EXPECT_EQ(t.type, "application/pdf");
  EXPECT_EQ(t.params.at("name"), "crew.pdf");
}

}  // namespace
}  // namespace brinmar
