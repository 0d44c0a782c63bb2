/*
 * Checks encodeJPEG from outside: the markers and repeatability of its output, and its refusal of
 * sizes and qualities that do not fit.
 */
#include "platform/jpeg.h"

#include <gtest/gtest.h>

#include <string>

namespace brinmar {
namespace {

// At the 40 by 30 used below the largest value is 39 * 4 = 156, so no channel wraps.
std::string gradient(int w, int h) {
  std::string px;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) px += {char(x * 4), char(y * 4), char((x + y) * 2)};
  return px;
}

TEST(EncodeJPEG, BaselineWithoutMarkersAndTheSameBytesAgain) {
  const std::string px = gradient(40, 30);
  auto a = encodeJPEG(px, 40, 30, 88), b = encodeJPEG(px, 40, 30, 88);
  ASSERT_TRUE(a) << a.error().text();
  ASSERT_TRUE(b);
  EXPECT_EQ(*a, *b);
  // SOI, then the quantisation tables at once: no JFIF or other application marker.
  EXPECT_EQ(a->substr(0, 4), "\xFF\xD8\xFF\xDB");
  EXPECT_NE(a->find("\xFF\xC0"), std::string::npos);  // baseline frame
  EXPECT_EQ(a->substr(a->size() - 2), "\xFF\xD9");
  // A smaller file at quality 20 shows that the quality reaches the encoder.
  EXPECT_LT(encodeJPEG(px, 40, 30, 20)->size(), a->size());
}

TEST(EncodeJPEG, SizesThatDoNotFitAreRefused) {
  const std::string px = gradient(4, 4);
  // 4 by 5 needs 60 bytes where `px` holds 48.
  for (auto [w, h, q] : {std::tuple{4, 5, 88}, {0, 4, 88}, {4, -4, 88}, {4, 4, 0}, {4, 4, 101}}) {
    auto r = encodeJPEG(px, w, h, q);
    ASSERT_FALSE(r) << w << "x" << h << " q" << q;
    EXPECT_EQ(r.error().code, "bad_request");
  }
}

}  // namespace
}  // namespace brinmar
