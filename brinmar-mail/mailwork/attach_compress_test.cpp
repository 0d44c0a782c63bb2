/*
 * Checks the picture and compression steps from single pixels up to the write-back into the set.
 * Pictures are drawn in code or made by ImageMagick, and results are read back with our own
 * decoder or with outside programs, so convert, identify, exiftool, unzip, qpdf and pdftotext must
 * be installed. CompressTest builds records on disk in the layout attCompress uses, so
 * CompressFile can run on them directly, and the last test goes through attCompress and
 * attTakeCompressed.
 */
#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <array>
#include <filesystem>
#include <functional>

#include "core/test_app.h"
#include "mailwork/attach.h"
#include "mailwork/mailwork_state.h"
#include "platform/files.h"
#include "platform/image_bmp.h"
#include "platform/jpeg.h"
#include "platform/process.h"
#include "platform/test_dir.h"
#include "reports/pdfgen.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;

// A w × h RGB picture: red in its top-left 10 % corner, the rest a soft gradient.
std::string photo(int w, int h, int quality = 90) {
  std::string px(size_t(w) * h * 3, '\0');
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      char* p = px.data() + (size_t(y) * w + x) * 3;
      // The corner shows which way a picture was turned: 3000 × 4000 gets a red block of 300 × 400
      // at the top left.
      const bool mark = x < w / 10 && y < h / 10;
      // x * 100 / w stays below 100, so red runs from 40 to at most 139 and green from 60 to at
      // most 159, far from the mark's 255, 0, 0.
      p[0] = char(mark ? 255 : 40 + x * 100 / w);
      p[1] = char(mark ? 0 : 60 + y * 100 / h);
      p[2] = char(mark ? 0 : 200);
    }
  auto j = encodeJPEG(px, w, h, quality);
  EXPECT_TRUE(j);
  return j ? *j : std::string();
}

// The RGB of pixel (x, y) of image bytes, read through a JPEG of them (so through the
// colour, depth and transparency conversion of the writer).
std::array<int, 3> pixelAt(std::string_view bytes, int x, int y) {
  auto src = decodeImage(bytes);
  EXPECT_TRUE(src) << src.error().text();
  if (!src) return {};
  // Quality 99 keeps the loss of this extra JPEG step small beside the tolerance of near().
  auto j = writeJPEG(*src, 99);
  EXPECT_TRUE(j) << j.error().text();
  if (!j) return {};
  auto img = decodeImage(*j);
  EXPECT_TRUE(img);
  if (!img) return {};
  auto px = imagePixels(*img);
  EXPECT_TRUE(px);
  // `at` is the byte offset of the pixel: rows of width × bands bytes, with no padding.
  const size_t b = size_t(img->bands()), at = (size_t(y) * img->width() + x) * b;
  // A picture of fewer than three bands gives its first band three times, so grey compares as RGB.
  // The uint8_t cast matters where char is signed: 200 would otherwise read as -56.
  const auto u = [&](size_t i) { return int(uint8_t((*px)[at + (b >= 3 ? i : 0)])); };
  return {u(0), u(1), u(2)};
}

// The margin of 24 for each channel absorbs JPEG loss: 231 still passes for 255, 230 does not.
bool near(std::array<int, 3> got, std::array<int, 3> want) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(got[i] - want[i]) > 24) return false;
  return true;
}

// A picture made by ImageMagick, for formats our own code does not write: `out` is
// "format:name", the file lands in `dir` and its bytes come back.
std::string magick(const TestDir& dir, const std::vector<std::string>& args,
                   const std::string& out) {
  // "png:a.png" splits at the colon into the prefix "png:" and the file name "a.png". The prefix
  // goes back in front of the full path, so it, not the extension, picks ImageMagick's writer.
  const size_t colon = out.find(':');
  const std::string path = (dir / out.substr(colon + 1)).string();
  std::vector<std::string> argv = {"convert"};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.push_back(out.substr(0, colon + 1) + path);
  EXPECT_TRUE(runOutput(argv, 1 << 16)) << out;
  // Empty when the file was not made; callers that need the bytes check for that.
  auto data = readFile(path);
  return data ? *data : std::string();
}

TEST(ImageOrient, MovesEveryPixelAsTheExifValueSays) {
  // 2 columns × 3 rows, one grey band holding 1 … 6.
  const std::string px = {1, 2, 3, 4, 5, 6};
  struct Case {
    int o, w, h;
    std::string want;
  };
  // `want` lists the result row by row. For value 6 the rows 1 2 / 3 4 / 5 6 turn clockwise into 5
  // 3 1 / 6 4 2. Values 5 to 8 swap width and height, so 2 × 3 becomes 3 × 2.
  const Case cases[] = {
      {1, 2, 3, {1, 2, 3, 4, 5, 6}}, {2, 2, 3, {2, 1, 4, 3, 6, 5}},
      {3, 2, 3, {6, 5, 4, 3, 2, 1}}, {4, 2, 3, {5, 6, 3, 4, 1, 2}},
      {5, 3, 2, {1, 3, 5, 2, 4, 6}}, {6, 3, 2, {5, 3, 1, 6, 4, 2}},
      {7, 3, 2, {6, 4, 2, 5, 3, 1}}, {8, 3, 2, {2, 4, 6, 1, 3, 5}},
      {9, 2, 3, {1, 2, 3, 4, 5, 6}},  // not an orientation: unchanged
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.o);
    auto img = imageFromPixels(px, 2, 3, 1);
    ASSERT_TRUE(img) << img.error().text();
    auto up = orient(std::move(*img), c.o);
    ASSERT_TRUE(up) << up.error().text();
    EXPECT_EQ(up->width(), c.w);
    EXPECT_EQ(up->height(), c.h);
    auto got = imagePixels(*up);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, c.want);
  }
}

TEST(ExifOrientation, ReadsTheTagAndFallsBackToOne) {
  // A JPEG without an orientation of its own, as the case "none" shows; the others put a segment
  // in front of its data. The byte strings below give their length, because they hold zero bytes
  // at which a plain literal would end.
  const std::string j = photo(16, 8);
  // The same segment in big-endian order, orientation 8.
  const std::string mm = std::string(
                             "\xFF\xD8\xFF\xE1\x00\x22"
                             "Exif\0\0MM\0\x2A\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01"
                             "\0\x08\0\0\0\0\0\0",
                             38) +
                         j.substr(2);
  // Puts a short segment before the Exif one, so the reader has to step over it by its length.
  // substr(2) drops the second start marker, since the literal brings one.
  const std::string app0 =
      std::string("\xFF\xD8\xFF\xE0\x00\x04\x00\x00", 8) + withExifOrientation(j, 3).substr(2);
  struct Case {
    std::string name, data;
    int want;
  };
  // Whatever cannot be read as an orientation gives 1, upright. In "segment past the end" the data
  // stops at 30 bytes while the segment runs to byte 38.
  const Case cases[] = {
      {"written 6", withExifOrientation(j, 6), 6},
      {"written 1", withExifOrientation(j, 1), 1},
      {"big-endian 8", mm, 8},
      {"after another segment", app0, 3},
      {"value 9", withExifOrientation(j, 9), 1},
      {"none", j, 1},
      {"not FF-led after the start", std::string("\xFF\xD8\x00\xE1", 4) + j.substr(4), 1},
      {"no start marker", withExifOrientation(j, 6).substr(2), 1},
      {"too short", "\xFF\xD8\xFF", 1},
      {"segment past the end", withExifOrientation(j, 6).substr(0, 30), 1},
  };
  for (const Case& c : cases) EXPECT_EQ(exifOrientation(c.data), c.want) << c.name;
  // The added segment is 36 bytes: 2 for its marker and 34 for the length it states, 0x22.
  EXPECT_EQ(withExifOrientation(j, 6).size(), j.size() + 36);
}

TEST(DecodeImage, SixFormatsEachByItsLoaderAndNothingElse) {
  TestDir dir("img");
  // The part before the colon is ImageMagick's format, the rest the file name. g.tif is made from
  // a fully transparent colour in the loop below.
  const std::pair<std::string, ImageFormat> made[] = {
      {"jpg:a.jpg", ImageFormat::jpeg},  {"png:a.png", ImageFormat::png},
      {"gif:a.gif", ImageFormat::gif},   {"tiff:a.tif", ImageFormat::tiff},
      {"bmp3:a.bmp", ImageFormat::bmp},  {"webp:a.webp", ImageFormat::webp},
      {"png48:b.png", ImageFormat::png},  // 16 bits a channel
      {"tiff:g.tif", ImageFormat::tiff},  // with transparency
  };
  for (const auto& [out, want] : made) {
    SCOPED_TRACE(out);
    std::vector<std::string> args = {"-size", "30x20", "xc:#2060C0"};
    if (out == "tiff:g.tif") args = {"-size", "30x20", "xc:#2060C000"};
    const std::string bytes = magick(dir, args, out);
    ASSERT_FALSE(bytes.empty());
    ImageFormat got = ImageFormat::none;
    auto img = decodeImage(bytes, &got);
    EXPECT_EQ(got, want);
    ASSERT_TRUE(img) << img.error().text();
    EXPECT_EQ(img->width(), 30);
    EXPECT_EQ(img->height(), 20);
    // The transparent picture must come out white, not in the colour stored beneath the
    // transparency.
    const std::array<int, 3> colour = out == "tiff:g.tif" ? std::array<int, 3>{255, 255, 255}
                                                          : std::array<int, 3>{0x20, 0x60, 0xC0};
    // (29, 19) is the last pixel of 30 × 20, so a row or column lost at the end would show here.
    EXPECT_TRUE(near(pixelAt(bytes, 29, 19), colour));
  }
  // Formats libvips could read but no outside file may reach.
  const std::string others[] = {
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="30" height="20"/>)",
      "%PDF-1.4\n1 0 obj << >> endobj\n",
      std::string("\0\0\0\x18"
                  "ftypheic\0\0\0\0mif1heic",
                  24),
      "P6 30 20 255\n" + std::string(1800, '\x40'),
      "",
  };
  for (const std::string& b : others) {
    // Starts as jpeg so that the check proves decodeImage sets the format to none itself when it
    // refuses.
    ImageFormat got = ImageFormat::jpeg;
    auto img = decodeImage(b, &got);
    EXPECT_EQ(got, ImageFormat::none) << b.substr(0, 8);
    ASSERT_FALSE(img);
    EXPECT_EQ(img.error().code, "image_bad");
  }
  // A PNG header claiming 20,000 × 20,000 pixels: refused before any pixel is made.
  std::string huge = magick(dir, {"-size", "2x2", "xc:red"}, "png:h.png");
  ASSERT_GT(huge.size(), 24u);
  // Width and height are two big-endian 4-byte numbers at offset 16, after the 8-byte signature,
  // the chunk length and the chunk type. 0x4E20 is 20,000.
  huge.replace(16, 8, std::string("\0\0\x4E\x20\0\0\x4E\x20", 8));
  // The header chunk's checksum covers its type and 13 data bytes, 17 in all from offset 12, and
  // is stored at offset 29, high byte first. Without a matching one the file could be refused as
  // damaged and the size limit would go untested.
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(huge.data() + 12), 17);
  for (int i = 0; i < 4; ++i) huge[29 + i] = char(crc >> (24 - 8 * i));
  auto refused = decodeImage(huge);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().detail, "image too large");
  // Damage in the pixels shows when they are read.
  const std::string j = photo(64, 64);
  EXPECT_FALSE(compressImageQ(j.substr(0, j.size() / 2), 75, 0));
}

TEST(DecodeBMP, ReadsTheVariantsAsImageMagickDoes) {
  TestDir dir("bmp");
  // A 7 × 5 picture, odd so that rows are padded, with four colours.
  const std::vector<std::string> src = {
      "-size",   "7x5",   "xc:white",  "-fill", "#C03010", "-draw", "point 0,0", "-fill",
      "#1040F0", "-draw", "point 6,4", "-fill", "#30A050", "-draw", "point 3,2"};
  // Each entry holds the extra arguments and the output, covering 24-bit, palette, 32-bit with
  // alpha, 16-bit and the old short header. At 24 bits a row of 7 pixels is 21 bytes, padded to
  // 24.
  const std::pair<std::vector<std::string>, std::string> variants[] = {
      {{}, "bmp3:24.bmp"},
      {{"-type", "palette"}, "bmp3:8.bmp"},
      {{"-define", "bmp:format=bmp4", "-alpha", "on"}, "bmp:32.bmp"},
      {{"-define", "bmp:subtype=RGB565"}, "bmp:16.bmp"},
      {{"-flip", "-define", "bmp:format=bmp2"}, "bmp2:core.bmp"},
  };
  for (const auto& [extra, out] : variants) {
    SCOPED_TRACE(out);
    std::vector<std::string> args = src;
    args.insert(args.end(), extra.begin(), extra.end());
    const std::string bytes = magick(dir, args, out);
    const std::string file = (dir / out.substr(out.find(':') + 1)).string();
    // ImageMagick reads its own file back as plain 8-bit RGB, and that is the reference. So the
    // comparison covers what the variant really stored, not the colours asked for.
    auto want = runOutput({"convert", file, "-alpha", "off", "-depth", "8", "rgb:-"}, 1 << 16);
    ASSERT_TRUE(want);
    auto got = decodeBMP(bytes);
    ASSERT_TRUE(got) << got.error().text();
    ASSERT_EQ(got->width, 7);
    ASSERT_EQ(got->height, 5);
    std::string rgb;
    // Steps by the number of bands but copies three bytes, which drops a fourth band: bytes 0 to
    // 2, then 4 to 6.
    for (size_t i = 0; i < got->pixels.size(); i += size_t(got->bands))
      rgb.append(got->pixels, i, 3);
    // Five bits give steps of about 8 (255 / 31), and two decoders may widen them differently,
    // hence the margin of 8 below.
    if (out.starts_with("bmp:16")) {  // five or six bits a channel: compare loosely
      ASSERT_EQ(rgb.size(), want->size());
      for (size_t i = 0; i < rgb.size(); ++i)
        EXPECT_LE(std::abs(int(uint8_t(rgb[i])) - int(uint8_t((*want)[i]))), 8) << i;
    } else {
      EXPECT_EQ(rgb, *want);
    }
  }
  const std::pair<std::string_view, std::string_view> broken[] = {
      {"BM", "no header"},
      {"BM\x3A\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x02\0\0\0\x02\0\0\0\x01\0\x18\0\0\0\0\0",
       "truncated"},
  };
  for (const auto& [data, what] : broken) {
    auto r = decodeBMP(data);
    ASSERT_FALSE(r) << what;
    EXPECT_EQ(r.error().code, "image_bad");
  }
}

class CompressTest : public FreshAppTest {
 protected:
  // A record of the working copy `name` holding `data`, as the set makes it.
  AttFile add(const std::string& name, const std::string& data) {
    // Fourteen fixed characters and a two-digit number make ids of 16 characters: the first ends
    // in 10, the next in 11. The counter gives each record a folder of its own.
    const std::string id = "0123456789abcd" + std::to_string(10 + n++);
    const std::string dirPath = mailworkOf(*a).attDir + "/" + id + "/orig";
    EXPECT_TRUE(makeDirs(dirPath, 0700));
    EXPECT_TRUE(writeSync(dirPath + "/" + name, data));
    return AttFile{.id = id,
                   .name = name,
                   .size = int64_t(data.size()),
                   .path = dirPath + "/" + name,
                   .kind = kindOf(name)};
  }
  // The same folder that attCompress and attSettle pass to CompressFile.
  std::string outDir(const AttFile& f) { return mailworkOf(*a).attDir + "/" + f.id + "/out"; }
  int n = 0;
};

TEST_F(CompressTest, AnUprightPhotoAtSixteenHundredWithoutOrientation) {
  // Orientation 6 turns 3000 × 4000 into 4000 × 3000, and the limit of 1600 scales that by 0.4 to
  // 1600 × 1200. The red block ends up 160 × 120 at the top right, so the point 20 pixels in from
  // that corner lies well inside it.
  AttFile f = add("Photo.JPG", withExifOrientation(photo(3000, 4000), 6));
  CompressFile(f, outDir(f));
  EXPECT_EQ(f.action, "resized");
  EXPECT_TRUE(f.done);
  EXPECT_EQ(f.outName, "Photo.jpg");
  ASSERT_TRUE(f.sendsOut());
  auto out = readFile(f.outPath);
  ASSERT_TRUE(out);
  EXPECT_EQ(int64_t(out->size()), f.outSize);
  // The red corner was top left as stored; turned clockwise it stands top right.
  EXPECT_TRUE(near(pixelAt(*out, 1599 - 20, 20), {255, 0, 0}));
  // Red at the top left would mean that the picture was scaled but not turned.
  EXPECT_FALSE(near(pixelAt(*out, 20, 20), {255, 0, 0}));
  EXPECT_EQ(exifOrientation(*out), 1);

  // Other programs must find no orientation either: a tag left in the file would make a viewer
  // turn the upright picture once more.
  auto id = runOutput({"identify", "-format", "%w %h %[orientation]", f.outPath}, 1024);
  ASSERT_TRUE(id);
  EXPECT_EQ(*id, "1600 1200 Undefined");
  auto tags = runOutput({"exiftool", "-s", "-Orientation", "-EXIF:all", f.outPath}, 1 << 16);
  ASSERT_TRUE(tags);
  EXPECT_EQ(*tags, "");
}

TEST_F(CompressTest, OutcomeByKindAndSize) {
  TestDir tmp("kinds");
  PDFDoc doc = NewPDF(595, 842);
  // The rows repeat after 50 lines, so y stays between 40 and 775 on the page of 842.
  for (int i = 0; i < 400; ++i)
    doc.Text(40, 40 + (i % 50) * 15, 10, "Class survey report line", false);
  const std::string pdf = doc.Bytes();
  // GIF bytes, used under two names below to show what the extension decides.
  const std::string gifInPng = magick(tmp, {"-size", "40x40", "xc:red"}, "gif:g.gif");
  const std::string transparent = magick(tmp,
                                         {"-size", "1000x800", "xc:none", "-fill", "#0000FF",
                                          "-draw", "rectangle 0,0 499,399", "+noise", "Random"},
                                         "png:t.png");
  std::string notes;
  for (int i = 0; i < 2000; ++i) notes += "Noon position and ROB, line " + std::to_string(i) + "\n";
  struct Case {
    std::string name, data, action, note, outName;
  };
  // anim.gif and gif.png hold the same bytes: the first is kept as "packed" by its extension, the
  // second goes to the image step and is kept without a note. form.docx holds the text that
  // shrinks as notes.txt, so there too the extension decides, not the content.
  const Case cases[] = {
      {"notes.txt", notes, "zip", "", "notes.txt.zip"},
      {"anim.gif", gifInPng, "kept", "packed", ""},
      {"shot.heic", "not decoded", "kept", "packed", ""},
      {"shot.webp", "not decoded", "kept", "packed", ""},
      {"form.docx", notes, "kept", "packed", ""},
      {"broken.pdf", "%PDF-1.4 nothing else", "kept", "pdf", ""},
      {"survey.pdf", pdf, "pdf", "", "survey.pdf"},
      {"gif.png", gifInPng, "kept", "", ""},
      {"scan.png", transparent, "jpeg", "", "scan.jpg"},
      {"garbage.jpg", "not a picture at all", "kept", "decode", ""},
      {"small.jpg", photo(800, 600, 75), "kept", "", ""},  // re-encoded: not smaller
      {"tiny.bin", "x", "kept", "", ""},                   // the archive outgrows it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AttFile f = add(c.name, c.data);
    CompressFile(f, outDir(f));
    EXPECT_TRUE(f.done);
    EXPECT_EQ(f.action, c.action);
    EXPECT_EQ(f.note, c.note);
    EXPECT_EQ(f.outName, c.outName);
    EXPECT_EQ(f.sendsOut(), !c.outName.empty());
    if (c.outName.empty()) {
      // A file that is kept must leave no size behind, and there is no output to check further.
      EXPECT_EQ(f.outSize, 0);
      continue;
    }
    EXPECT_LT(f.outSize, f.size * 97 / 100);
    EXPECT_EQ(fs::path(f.outPath), fs::path(outDir(f)) / c.outName);
  }
}

TEST_F(CompressTest, ResultsCheckOutWithTheSystemTools) {
  // One repeated letter deflates to far below the 97 % bound, so the outcome is sure to be "zip".
  std::string notes(300'000, 'a');
  AttFile txt = add("notes.txt", notes);
  CompressFile(txt, outDir(txt));
  ASSERT_EQ(txt.action, "zip");
  // Asks for the entry by the file's own name: only the archive gets the added ".zip", not what
  // the recipient unpacks.
  auto back = runOutput({"unzip", "-p", txt.outPath, "notes.txt"}, 1 << 20);
  ASSERT_TRUE(back);
  // Compared inside EXPECT_TRUE, so a mismatch does not print both 300,000-character strings.
  EXPECT_TRUE(*back == notes);

  PDFDoc doc = NewPDF(595, 842);
  for (int i = 0; i < 300; ++i) doc.Text(40, 40 + (i % 50) * 15, 10, "Class survey report", false);
  AttFile pdf = add("survey.pdf", doc.Bytes());
  CompressFile(pdf, outDir(pdf));
  ASSERT_EQ(pdf.action, "pdf");
  EXPECT_TRUE(runOutput({"qpdf", "--check", pdf.outPath}, 1 << 16));
  EXPECT_EQ(pdfPageCount(*readFile(pdf.outPath)), 1);
  // Four photos take a second page, which shows that the count is read from the document and not
  // simply 1.
  EXPECT_EQ(pdfPageCount(SimplePDF("Survey", {"a"},
                                   {photo(64, 48), photo(64, 48), photo(64, 48), photo(64, 48)})),
            2);
  EXPECT_EQ(pdfPageCount("%PDF-1.4 nothing else"), 0);
  EXPECT_EQ(pdfPageCount(""), 0);
  // A file can pass the structure check and still have lost its content, so the text is read back
  // too.
  auto text = runOutput({"pdftotext", pdf.outPath, "-"}, 1 << 20);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("Class survey report"), std::string::npos);
}

TEST_F(CompressTest, TheWorkingCopyGoneOrTheOutputUnwritable) {
  AttFile gone = add("notes.txt", std::string(10'000, 'n'));
  // The record still names the path, so the read at the start of CompressFile fails and its text
  // becomes the note.
  fs::remove(gone.path);
  CompressFile(gone, outDir(gone));
  EXPECT_EQ(gone.action, "error");
  EXPECT_NE(gone.note.find("No such file"), std::string::npos) << gone.note;
  EXPECT_TRUE(gone.done);

  AttFile blocked = add("notes.txt", std::string(10'000, 'n'));
  // With a plain file where the out folder belongs, makeDirs cannot make it. CompressFile ignores
  // that result, so the error has to come from the write that follows.
  ASSERT_TRUE(writeSync(outDir(blocked), "a file where the folder goes"));
  CompressFile(blocked, outDir(blocked));
  EXPECT_EQ(blocked.action, "error");
  EXPECT_FALSE(blocked.note.empty());
  // The error must leave no output to send, so the working copy remains what goes out.
  EXPECT_FALSE(blocked.sendsOut());
}

TEST_F(CompressTest, PhotoLimitsAndQuality) {
  const std::string big = photo(2000, 1000);
  struct Case {
    int quality, maxSide, w, h;
    std::string action;
  };
  // The source is 2000 × 1000. A maxSide of 0 means the default of 1600, which gives 1600 × 800.
  // For a maxSide of 3 the short side is 1000 × 3 / 2000 = 1.5, stored as 2.
  const Case cases[] = {
      {0, 0, 1600, 800, "resized"},   {100, 500, 500, 250, "resized"},  // 100 means 75
      {30, -1, 2000, 1000, "jpeg"},                                     // no limit
      {75, 2000, 2000, 1000, "jpeg"},  // the longest side as allowed
      {75, 3, 3, 2, "resized"},        // 1.5 rounds away from zero
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxSide);
    auto r = compressImageQ(big, c.quality, c.maxSide);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->action, c.action);
    auto img = decodeImage(r->jpeg);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width(), c.w);
    EXPECT_EQ(img->height(), c.h);
  }
  // Without a size limit the three results have equal dimensions, so their sizes differ by quality
  // alone.
  auto q30 = compressImageQ(big, 30, -1), q100 = compressImageQ(big, 100, -1),
       q75 = compressImageQ(big, 75, -1);
  ASSERT_TRUE(q30 && q100 && q75);
  EXPECT_LT(q30->jpeg.size(), q75->jpeg.size());
  // Equal to the byte, since a quality of 100 is replaced by 75 before encoding.
  EXPECT_EQ(q100->jpeg, q75->jpeg);
}

TEST_F(CompressTest, TheRouteStepCompressesOnceUndoesAndKeepsAnEditMadeMeanwhile) {
  std::string notes;
  for (int i = 0; i < 3000; ++i) notes += "line " + std::to_string(i) + "\n";
  mailworkOf(*a).att.push_back(add("notes.txt", notes));
  mailworkOf(*a).att.push_back(add("other.txt", notes));
  const std::string id = mailworkOf(*a).att[0].id;
  // An empty plan stands in the state so that the checks below can see attCompress clear it; it is
  // set again before the second call.
  mailworkOf(*a).plan = Plan{};

  ASSERT_FALSE(attCompress(*a, "feedfeedfeedfeed", false));
  EXPECT_EQ(attCompress(*a, "feedfeedfeedfeed", false).error().code, "item_gone");

  ASSERT_TRUE(attCompress(*a, id, false));
  EXPECT_FALSE(mailworkOf(*a).plan);
  EXPECT_EQ(mailworkOf(*a).att[0].action, "zip");
  EXPECT_LT(mailworkOf(*a).att[0].sendSize(), mailworkOf(*a).att[0].size);
  const std::string out = mailworkOf(*a).att[0].outPath;

  fs::remove(out);  // a second compression would write it again
  mailworkOf(*a).plan = Plan{};
  ASSERT_TRUE(attCompress(*a, id, false));
  // The missing file proves that the second call returned early because the record was done; the
  // plan is cleared even so.
  EXPECT_FALSE(fs::exists(out));
  EXPECT_FALSE(mailworkOf(*a).plan);

  ASSERT_TRUE(attCompress(*a, id, true));
  EXPECT_EQ(mailworkOf(*a).att[0].sendSize(),
            mailworkOf(*a).att[0].size);  // undo counts the full size
  EXPECT_FALSE(mailworkOf(*a).att[0].done);
  EXPECT_EQ(mailworkOf(*a).att[0].action, "");

  // A copy compressed while the record was edited, renamed or compressed is dropped.
  struct Case {
    std::string name;
    std::function<void(AttFile&)> meanwhile;
    bool taken;
  };
  // Each entry changes one thing that attTakeCompressed compares: ver, path or done. The first
  // changes nothing and is the only one whose result is taken.
  const Case cases[] = {
      {"untouched", [](AttFile&) {}, true},
      {"edited", [](AttFile& f) { ++f.ver; }, false},
      {"renamed", [](AttFile& f) { f.path += ".renamed"; }, false},
      {"compressed", [](AttFile& f) { f.done = true; }, false},
  };
  // Each case starts from this untouched copy, because a taken result or a change would otherwise
  // carry over to the next.
  const AttFile orig = mailworkOf(*a).att[1];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A reference to the set's own record, so the change made below is what attTakeCompressed
    // finds when it looks up the id.
    AttFile& rec = mailworkOf(*a).att[1];
    rec = orig;
    AttFile work = rec;
    CompressFile(work, outDir(work));
    // Runs after the copy was compressed and before it is handed back, as an edit would while a.mu
    // is free.
    c.meanwhile(rec);
    // Marks the record: a taken result overwrites the note with its own empty one, a refused one
    // must leave it standing.
    rec.note = "kept by the edit";
    const AttFile before = rec;
    EXPECT_EQ(attTakeCompressed(*a, work), c.taken);
    if (c.taken) {
      EXPECT_EQ(rec.action, "zip");
      EXPECT_EQ(rec.note, "");
    } else {
      // Compares what to_json writes, so a refused result may not change even one of those
      // members.
      EXPECT_EQ(Json(rec), Json(before));
    }
  }
}

}  // namespace
}  // namespace brinmar
