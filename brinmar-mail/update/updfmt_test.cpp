/*
 * Tests the update package code against outside references and deliberate damage: published
 * Ed25519 vectors, archives made by the zip program, patches made by bsdiff, and small patches put
 * together byte by byte. The manifest and patch tables start from one good sample and spoil copies
 * of it. They compare exact error texts, with an empty string for success, so a change to the
 * wording or to the order of the checks shows up here.
 */
#include "update/updfmt.h"

#include <bzlib.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/test_dir.h"
#include "update/upd_test_util.h"
#include "update/update.h"

namespace brinmar {
namespace {

// Turns two hex digits at a time into one byte, so "af82" gives 0xaf and 0x82. An odd last digit
// is dropped, and std::stoi throws on a pair such as "zz".
std::string unhex(std::string_view h) {
  std::string out;
  for (size_t i = 0; i + 1 < h.size(); i += 2)
    out += char(std::stoi(std::string(h.substr(i, 2)), nullptr, 16));
  return out;
}

TEST(Ed25519, PassesTheRfcVectorsAndRejectsAChangedMessage) {
  struct Case {
    std::string_view pub, msg, sig;
  };
  const Case cases[] = {
      {"d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
       "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39"
       "701cf9b46bd25bf5f0595bbe24655141438e7a100b"},
      {"3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
       "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f36"
       "13d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
      {"fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
       "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f7"
       "60984dc6594a7c15e9716ed28dc027beceea1ec40a"},
      // TEST SHA(abc): the message is the SHA-512 of "abc", signed as bytes (no pre-hashing).
      {"ec172b93ad5e563bf4932c70e1245034c35467ef2efd4d64ebf819683467e2bf",
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c"
       "23a3feebbd454d4423643ce80e2a9ac94fa54ca49f",
       "dc2a4459e7369633a52b1bf277839a00201009a3efbf3ecb69bea2186c26b58909351fc9ac90b3ecfdfbc7"
       "c66431e0303dca179c138ac17ad9bef1177331a704"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pub);
    EXPECT_TRUE(Ed25519Verify(unhex(c.pub), unhex(c.sig), unhex(c.msg)));
    EXPECT_FALSE(Ed25519Verify(unhex(c.pub), unhex(c.sig), unhex(c.msg) + "x"));
  }
}

TEST(Ed25519, PassesEveryLineOfTheDebianVectorsFile) {
  const char* path =
      "/usr/lib/python3/dist-packages/cryptography_vectors/asymmetric/Ed25519/sign.input";
  std::ifstream in(path);
  if (!in) GTEST_SKIP() << "python3-cryptography-vectors is not installed (scripts/install-deps)";
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    // secret+public : public : message : signature+message :
    std::vector<std::string> f;
    for (size_t at = 0, c; (c = line.find(':', at)) != std::string::npos; at = c + 1)
      f.push_back(line.substr(at, c - at));
    ASSERT_EQ(f.size(), 4u) << line;
    // The fourth field is the signature with the message behind it; 64 bytes are 128 hex digits,
    // so the cut leaves the signature alone.
    EXPECT_TRUE(Ed25519Verify(unhex(f[1]), unhex(f[3].substr(0, 128)), unhex(f[2]))) << n;
    ++n;
  }
  // The count catches a shortened or empty file, which would otherwise pass with few checks or
  // none.
  EXPECT_EQ(n, 1024);
}

TEST(ManifestVerify, TellsEachFaultByItsText) {
  PKey own = testKey();
  ASSERT_TRUE(own);
  const std::string key = pubKeyOf(own.get());
  const std::string exe = "MZ the executable";
  const Manifest good = signedManifest("1.6.4", exe, "Brinmar-1.6.4.exe");
  // Verify looks at the signature before the content, so a spoiled manifest must be signed again
  // to get as far as "bad manifest"; otherwise it would stop at "signature mismatch".
  auto resigned = [&](Manifest m) {
    m.sig = signBytes(own.get(), m.Signed());
    return m;
  };
  struct Case {
    std::string what;
    Manifest m;
    std::string key;
    std::string want;  // "" verifies
  };
  std::vector<Case> cases;
  cases.push_back({"several lines of notes", good, key, ""});
  Manifest crlf = good;
  crlf.notesEn = "Fixes\r\nand improvements";
  cases.push_back({"LF turned into CR LF", crlf, key, "signature mismatch"});
  // Signed() writes the digest in lower case, so the capitals stored here do not alter the text
  // that was signed.
  Manifest upper = good;
  for (char& c : upper.sha256) c = char(std::toupper(c));
  cases.push_back({"digest in capitals, signed in lower case", upper, key, ""});
  Manifest signedUpper = upper;
  // Signed() has already lowered the digest, so the capitals are put back by hand before signing.
  // Verify rebuilds the text in lower case, and the two no longer agree.
  std::string text = upper.Signed();
  text.replace(text.find(good.sha256), 64, upper.sha256);
  signedUpper.sig = signBytes(own.get(), text);
  cases.push_back({"signature over the capitals", signedUpper, key, "signature mismatch"});
  // Patch entries are outside the nine signed lines, so the list can change without a new
  // signature.
  Manifest patched = good;
  patched.patches.push_back(Patch{.from = "1.6.3", .url = "p", .size = 3});
  cases.push_back({"patches edited after signing", patched, key, ""});
  Manifest zero = good;
  zero.size = 0;
  cases.push_back({"size 0", resigned(zero), key, "bad manifest"});
  Manifest onePart = good;
  onePart.version = "1";
  cases.push_back({"one-part version", resigned(onePart), key, "bad manifest"});
  Manifest shortSum = good;
  shortSum.sha256.pop_back();
  cases.push_back({"63-character sha256", resigned(shortSum), key, "bad manifest"});
  Manifest product = good;
  product.product = "Other";
  cases.push_back({"another product", resigned(product), key, "bad manifest"});
  Manifest noSig = good;
  noSig.sig = "";
  cases.push_back({"empty sig", noSig, key, "no signature"});
  // Base64 of 32 bytes is 44 characters with one "=" at the end; the cut removes that padding, and
  // the key is refused rather than completed.
  cases.push_back({"43-character key", good, key.substr(0, 43), "bad public key"});
  Manifest spaced = good;
  spaced.sig = "  " + good.sig + "\n";
  cases.push_back({"white space around sig", spaced, key, ""});
  PKey other = otherKey();
  cases.push_back({"another key", good, pubKeyOf(other.get()), "signature mismatch"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto v = c.m.Verify(c.key);
    EXPECT_EQ(v ? std::string() : v.error(), c.want);
  }
}

TEST(ManifestVerify, SignedTextIsNineLinesAndJsonRoundTrips) {
  Manifest m{.product = "Brinmar",
             .version = "1.7",
             .url = "u",
             .size = -5,
             .sha256 = "AB",
             .date = "d",
             .notesRu = "р",
             .notesEn = "e\n"};
  // A negative size keeps its sign, "AB" comes out as "ab", and the final line feed belongs to the
  // notes: the join adds none after the last line.
  EXPECT_EQ(m.Signed(), std::string(updLabel) + "\nBrinmar\n1.7\nu\n-5\nab\nd\nр\ne\n");
  EXPECT_EQ(updLabel.size(), 17u);
  const Json j = m;
  EXPECT_FALSE(j.contains("patches"));
  m.patches.push_back(Patch{.from = "1.6"});
  Json k = m;
  k["extra"] = 1;
  EXPECT_EQ(k.get<Manifest>().patches.size(), 1u);
}

TEST(Versions, ParseAndOrder) {
  // Blanks around the version are trimmed but one inside a part is refused, a plus sign passes
  // where a minus does not, and a twenty-digit part does not fit in int64_t.
  EXPECT_EQ(ParseVersion("1.6"), (std::array<int64_t, 4>{1, 6, 0, 0}));
  EXPECT_EQ(ParseVersion(" v2.0.1 "), (std::array<int64_t, 4>{2, 0, 1, 0}));
  EXPECT_EQ(ParseVersion("1.+2"), (std::array<int64_t, 4>{1, 2, 0, 0}));
  for (const char* bad :
       {"1", "1.2.3.4.5", "1.x", "V1.2", "", "1..2", "1.-2", "1. 2", "1.99999999999999999999"})
    EXPECT_FALSE(ParseVersion(bad)) << bad;
  struct Case {
    const char *a, *b;
    bool newer;
  };
  // Parts compare as numbers, so 1.6.10 beats 1.6.9 although it sorts lower as text. Missing parts
  // make 1.6 equal to 1.6.0. An unreadable version on either side gives false, so false alone does
  // not prove that b is as new as a.
  const Case cases[] = {
      {"1.6.10", "1.6.9", true},  {"1.7", "1.6.9", true},     {"1.6.9", "1.6.10", false},
      {"1.6.3", "v1.6.3", false}, {"v1.6.3", "1.6.3", false}, {"1.6", "1.6.0", false},
      {"1.6.x", "1.0", false},    {"2.0", "1.6.x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(Newer(c.a, c.b), c.newer) << c.a << " vs " << c.b;
}

// Builds archives with the zip program and passes them to ReadPack. Each archive gets its own
// numbered folder, because zip adds to an archive that already exists and entries of an earlier
// case would stay in it.
class PackTest : public ::testing::Test {
 protected:
  // A ZIP made by Debian's zip from files written into the folder (paths may hold folders).
  std::string zip(const std::vector<std::pair<std::string, std::string>>& files) {
    const auto d = dir.path() / ("z" + std::to_string(n++));
    const std::string archive = (d / "pack.bxupdate").string();
    for (const auto& [name, body] : files) {
      std::filesystem::create_directories((d / name).parent_path());
      EXPECT_TRUE(writeSync((d / name).string(), body));
      // A name with a folder keeps its whole path; the others go to the root.
      std::vector<std::string> argv{"zip", "-q", archive, (d / name).string()};
      // Position 2 puts the option before the archive name; -j stores the bare file name. Without
      // it "x/Brinmar.exe" keeps its folder and so is not a root entry.
      if (name.find('/') == std::string::npos) argv.insert(argv.begin() + 2, "-j");
      auto r = runOutput(argv, 1 << 16);
      EXPECT_TRUE(r) << (r ? "" : r.error().text());
    }
    return archive;
  }
  std::string read(const std::string& path) {
    auto p = ReadPack(path, int64_t(std::filesystem::file_size(path)));
    return p ? "" : p.error();
  }
  TestDir dir{"pack"};
  int n = 0;
  const std::string exe = std::string(1000, 'x');
};

TEST_F(PackTest, ReadsTheRootEntriesAndTellsWhatIsWrong) {
  const std::string json = Json(signedManifest("1.6.4", exe, "u")).dump();
  EXPECT_EQ(read(zip({{"Brinmar.exe", exe}, {"brinmar.json", "\n " + json + "\n"}})), "");
  EXPECT_EQ(read(zip({{"x/Brinmar.exe", exe}, {"brinmar.json", json}})), "not an update file");
  EXPECT_EQ(read(zip({{"Brinmar.exe", exe}})), "not an update file");
  // The added blanks keep the JSON valid, so the refusal comes from the entry's size alone.
  EXPECT_EQ(read(zip({{"Brinmar.exe", exe}, {"brinmar.json", json + std::string(2 << 20, ' ')}})),
            "manifest too large");
  const std::string offByOne = Json(signedManifest("1.6.4", exe + "y", "u")).dump();
  EXPECT_EQ(read(zip({{"Brinmar.exe", exe}, {"brinmar.json", offByOne}})), "size mismatch");
  const std::string notZip = (dir.path() / "plain").string();
  ASSERT_TRUE(writeSync(notZip, "plain text, not an archive"));
  EXPECT_TRUE(read(notZip).starts_with("not an update file: ")) << read(notZip);
}

// The patch header with the three lengths, and bzip2 blocks.
std::string bz(std::string_view raw) {
  // bzlib asks for room of 1% above the input plus 600 bytes, which is enough for an empty input
  // too. len holds the capacity going in and the used length coming back, hence the resize.
  unsigned len = unsigned(raw.size() * 1.01 + 600);
  std::string out(len, '\0');
  BZ2_bzBuffToBuffCompress(out.data(), &len, const_cast<char*>(raw.data()), unsigned(raw.size()), 9,
                           0, 0);
  out.resize(len);
  return out;
}
// Writes a number the way BSDIFF40 does: eight bytes, lowest first, with the sign in the top bit
// of the last byte instead of two's complement. So -2 is 02 00 00 00 00 00 00 80.
std::string num(int64_t v) {
  uint64_t m = uint64_t(v < 0 ? -v : v);
  if (v < 0) m |= 1ULL << 63;
  std::string s(8, '\0');
  for (int i = 0; i < 8; ++i) s[size_t(i)] = char((m >> (8 * i)) & 0xff);
  return s;
}
// The 32-byte header holds the magic at 0, the compressed lengths of control at 8 and diff at 16,
// and the new file's length at 24; the extra block has no length and takes the rest. ctrl is a row
// of triples x, y, z: add x diff bytes to old bytes, copy y extra bytes, move the old position by
// z.
std::string patchOf(std::string ctrl, std::string diff, std::string extra, int64_t newLen) {
  const std::string c = bz(ctrl), d = bz(diff), e = bz(extra);
  return "BSDIFF40" + num(int64_t(c.size())) + num(int64_t(d.size())) + num(newLen) + c + d + e;
}

TEST(Bspatch, RebuildsDebianBsdiffOutputByteForByte) {
  if (findProgram("bsdiff").empty())
    GTEST_SKIP() << "bsdiff is not installed (scripts/install-deps)";
  TestDir d("bsdiff");
  // The heads of two executables of this tree, built from the same library: the patch carries
  // real copies, moves and extras. bsdiff's time grows faster than its input, so a whole
  // executable (50 MB in a sanitizer build) would take minutes.
  auto oldExe = readFile(BRINMAR_BINARY_DIR "/upd_standin");
  auto newExe = readFile(BRINMAR_BINARY_DIR "/mailgen");
  if (!oldExe || !newExe) GTEST_SKIP() << "the tree's upd_standin and mailgen are not built";
  constexpr size_t kHead = size_t(4) << 20;
  const std::string older = oldExe->substr(0, kHead), newer = newExe->substr(0, kHead);
  const std::string a = (d / "a").string(), b = (d / "b").string(), p = (d / "p").string();
  ASSERT_TRUE(writeSync(a, older));
  ASSERT_TRUE(writeSync(b, newer));
  ASSERT_TRUE(runOutput({"bsdiff", a, b, p}, 1 << 16, std::chrono::seconds(60)));
  auto out = Bspatch(older, *readFile(p));
  ASSERT_TRUE(out) << out.error();
  // Compared inside EXPECT_TRUE so that a failure does not print megabytes of binary.
  EXPECT_TRUE(*out == newer);
}

TEST(Bspatch, RefusesBrokenPatchesAndBoundsTheNewLength) {
  const std::string old = "abcdefgh";
  struct Case {
    std::string what, patch, want;  // want "" : succeeds
  };
  // One triple: x = 4 turns "abcd" into "bcde" by adding 1 to each byte, and y = 2 appends "XY",
  // which makes the 6 bytes announced. z = -2 then moves the old position from 4 to 2, which is
  // allowed though nothing more is read.
  const std::string good = patchOf(num(4) + num(2) + num(-2), std::string(4, '\1'), "XY", 6);
  std::string badMagic = good.substr(0, 32);
  badMagic[7] = '1';
  std::string huge = good;
  huge.replace(24, 8, num(kMaxPatchedSize + 1));
  std::string negLen = good;
  negLen.replace(24, 8, num(-1));
  std::string bigCtrl = good;
  bigCtrl.replace(8, 8, num(int64_t(good.size())));
  // An x of 7 would overrun the 6-byte result. The short control stream holds 16 of a triple's 24
  // bytes; the one that ends early has a whole triple but yields 4 of 6 bytes, so the next read
  // finds nothing.
  const Case cases[] = {
      {"valid, z negative", good, ""},
      {"31 bytes", good.substr(0, 31), "not a bsdiff patch"},
      {"magic's last character", badMagic, "not a bsdiff patch"},
      {"new length 512 MiB + 1", huge, "corrupt patch header"},
      {"sign bit on the new length", negLen, "corrupt patch header"},
      {"control longer than the file", bigCtrl, "corrupt patch header"},
      {"negative x", patchOf(num(-1) + num(0) + num(0), "", "", 6), "corrupt patch"},
      {"negative y", patchOf(num(0) + num(-1) + num(0), "", "", 6), "corrupt patch"},
      {"x past the end", patchOf(num(7) + num(0) + num(0), std::string(7, '\0'), "", 6),
       "corrupt patch"},
      {"short control stream", patchOf(num(4) + num(0), std::string(4, '\0'), "", 6),
       "corrupt patch control"},
      {"control ends early", patchOf(num(4) + num(0) + num(0), std::string(4, '\0'), "", 6),
       "corrupt patch control"},
      {"diff stream short", patchOf(num(4) + num(2) + num(0), "ab", "XY", 6), "corrupt patch diff"},
      {"extra stream short", patchOf(num(4) + num(2) + num(0), std::string(4, '\0'), "X", 6),
       "corrupt patch extra"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = Bspatch(old, c.patch);
    EXPECT_EQ(r ? std::string() : r.error(), c.want);
  }
  // Old bytes plus one, then the extra; z = -2 moves back inside the old file.
  EXPECT_EQ(*Bspatch(old, good), "bcdeXY");
  // A second triple reading from before the old file's start takes the diff bytes unchanged.
  const std::string back = patchOf(num(2) + num(0) + num(-10) + num(2) + num(0) + num(0),
                                   std::string("\1\1\7\7"), "", 4);
  // The first triple makes "bc" from "ab" and moves the old position from 2 to -8. The second
  // reads at -8 and -7, where there is no old byte to add, so both 7s stay.
  EXPECT_EQ(*Bspatch(old, back), std::string("bc\7\7"));
}

TEST(Bspatch, ZeroLengthReadsNoBlockAndTheLimitItselfPasses) {
  // Garbage after the header: never read for an empty result.
  const std::string empty = "BSDIFF40" + num(4) + num(4) + num(0) + "junkjunkjunk";
  // The two block lengths of 4 fit in the 12 bytes of junk, so the header passes; a new length of
  // 0 then needs no triple.
  auto r = Bspatch("old", empty);
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->empty());
  // 512 MiB exactly passes the header check; the blocks are what fail.
  const std::string limit = "BSDIFF40" + num(0) + num(0) + num(kMaxPatchedSize);
  EXPECT_EQ(Bspatch("", limit).error(), "corrupt patch control");
}

TEST(Sha256, StreamsAFileAndReportsOpenErrors) {
  TestDir d("sha");
  const std::string p = (d / "f").string();
  // 200000 bytes make three full blocks of 65536 and a last one of 3392, so the digest must carry
  // over between reads and take in a partial block.
  ASSERT_TRUE(writeSync(p, std::string(200000, 'a')));  // more than one 64 KiB block
  EXPECT_EQ(*SHA256File(p), sha256Of(std::string(200000, 'a')));
  // A known digest checks the helper itself; the comparison above only shows that the two agree.
  EXPECT_EQ(sha256Of("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_FALSE(SHA256File((d / "missing").string()));
}

}  // namespace
}  // namespace brinmar
