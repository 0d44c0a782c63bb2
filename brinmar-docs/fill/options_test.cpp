#include "fill/options.h"

#include <gtest/gtest.h>

namespace brinmar::docs {
namespace {

TEST(OptMatches, WordsLevelsAndEdges) {
  struct Case {
    std::string_view option, value;
    bool want;
  };
  const Case cases[] = {
      {"Yes", "yes", true},
      {"Yes:", "y", true},  // punctuation at the option's ends
      {" /No.", "n", true},
      {"N/A", "n", false},     // "n/a" is no no-word
      {"Нет", "false", true},  // both no-words
      {"Да", "Sí", true},
      {"Sim", "true", true},
      {"Não", "NAO", true},
      {"Yes", "no", false},
      {"2", "level 2", true},
      {"2", "Level2", true},  // the rest after "level" is trimmed
      {"Level 3", "3", true},
      {"Level 3", "2", false},
      {"Arrival", " ARRIVAL ", true},
      {"", "yes", false},
      {"Yes", "", false},
      {":", "yes", false},  // nothing left after trimming
      {"No", "None", true},   // a value naming nothing answers no
      {"Нет", "Nil", true},
      {"Yes", "None", false},
      {"None", "No", false},  // only the value side reads "None" as no
  };
  for (const Case& c : cases) {
    EXPECT_EQ(optMatches(c.option, c.value), c.want) << c.option << " / " << c.value;
  }
}

TEST(TickBoxes, TicksExactlyTheMatchingBoxes) {
  struct Case {
    std::string_view text, value, want;
  };
  const Case cases[] = {
      {"Security level ☐ 1 ☐ 2 ☑ 3", "Level 1", "Security level ☒ 1 ☐ 2 ☐ 3"},
      {"☐ Yes ☐ No", "да", "☒ Yes ☐ No"},
      {"■Yes □No ▢N/A", "no", "☐Yes ☒No ☐N/A"},  // every glyph kind is rewritten
      {"☒ Yes ☒ No", "", "☐ Yes ☐ No"},
      {"No boxes here", "yes", "No boxes here"},
      {"☐☐ Yes", "yes", "☐☒ Yes"},  // a box with no text is no option
  };
  for (const Case& c : cases) EXPECT_EQ(tickBoxes(c.text, c.value), c.want) << c.text;
}

}  // namespace
}  // namespace brinmar::docs
