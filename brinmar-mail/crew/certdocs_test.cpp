/*
 * Checks the regime of a title and which certificate a longer text is taken to be.
 */
#include "crew/certdocs.h"

#include <gtest/gtest.h>

namespace brinmar {
namespace {

TEST(CertTitles, KindTableAndRegimes) {
  EXPECT_EQ(certRegime("SAFETY MANAGEMENT CERTIFICATE"), "inter");
  EXPECT_EQ(certRegime("International Tonnage Certificate (1969)"), "");
  EXPECT_EQ(certRegime("Document of Compliance"), "annual");
  // The load line stands on line eleven, outside the head.
  std::string t = "Record\nof\nthe\nCargo Ship Safety Radio\ncertificate\n6\n7\n8\n9\n10\n";
  t += "International Load Line referred to\n";
  EXPECT_EQ(certTitleOf(t), "Cargo Ship Safety Radio Certificate");
  // Here the head names nothing, so the second search decides.
  EXPECT_EQ(certTitleOf("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\nthe IOPP and the ISSC"),
            "International Oil Pollution Prevention Certificate");
  EXPECT_EQ(certTitleOf("nothing known"), "");
}

}  // namespace
}  // namespace brinmar
