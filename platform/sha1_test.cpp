#include "platform/sha1.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <string>

namespace brinmar {
namespace {

Sha1Digest openssl(std::string_view s) {
  Sha1Digest md{};
  unsigned len = 0;
  EXPECT_TRUE(EVP_Digest(s.data(), s.size(), md.data(), &len, EVP_sha1(), nullptr));
  return md;
}

// Every length over the block and padding edges, and long inputs, with both ways of
// reading a block.
TEST(Sha1, AsOpenSSLForEveryLengthOnBothPaths) {
  std::mt19937 rng(7);
  std::string s;
  for (size_t len = 0; len <= 300; ++len) {
    s.resize(len);
    for (char& c : s) c = char(rng());
    const Sha1Digest want = openssl(s);
    EXPECT_EQ(sha1(s), want) << len;
    EXPECT_EQ(sha1Portable(s), want) << len;
  }
  for (size_t len : {4095u, 65536u, 1000003u}) {
    s.assign(len, '\0');
    for (char& c : s) c = char(rng());
    EXPECT_EQ(sha1(s), openssl(s)) << len;
    EXPECT_EQ(sha1Portable(s), openssl(s)) << len;
  }
}

}  // namespace
}  // namespace brinmar
