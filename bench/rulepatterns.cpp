// Prints the mail rules' patterns, one "name<TAB>pattern" line each, for the tasks and mail
// position benchmarks to run the same patterns through ripgrep.
//
//   rulepatterns [NAME...]   (no names: all of them)

#include <cstdio>
#include <set>
#include <string>

#include "mailwork/deadline.h"
#include "nav/mailpos.h"
#include "voyage/sof.h"

int main(int argc, char** argv) {
  // Linked in so that the positions-from-mail and statement-of-facts patterns register too.
  volatile auto keep = &brinmar::findLatLon;
  volatile auto keepSOF = &brinmar::sofMailFacts;
  (void)keep;
  (void)keepSOF;
  const std::set<std::string, std::less<>> names(argv + 1, argv + argc);
  for (const brinmar::RulePattern& p : brinmar::rulePatterns())
    if (names.empty() || names.contains(p.name))
      std::printf("%.*s\t%.*s\n", int(p.name.size()), p.name.data(), int(p.pattern.size()),
                  p.pattern.data());
  return 0;
}
