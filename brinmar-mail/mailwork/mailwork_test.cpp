/*
 * Runs cleanBody over bodies that go on into quoted history or a header block, and expects just
 * the trimmed own text.
 */
#include "mailwork/mailwork.h"

#include <gtest/gtest.h>

namespace brinmar {
namespace {

TEST(CleanBody, StopsAtQuotedHistory) {
  const std::pair<const char*, const char*> cases[] = {
      {"Thanks.\n\n> Please find attached", "Thanks."},
      {"Noted.\n-----Original Message-----\nFrom: a\nattached", "Noted."},
      {"Ok\nOn Mon, 9 Mar 2026 at 10:00, Ops <ops@x.example> wrote:\nattached", "Ok"},
      {"Ok\n\nFrom: Ops\nSent: Monday\n\nenclosed", "Ok"},
      {"  plain text  ", "plain text"},
  };
  // The input is printed on a failure, as the cases carry no names.
  for (const auto& [in, want] : cases) EXPECT_EQ(cleanBody(in, true), want) << in;
}

}  // namespace
}  // namespace brinmar
