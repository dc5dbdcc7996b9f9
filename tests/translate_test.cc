// SPDX-License-Identifier: MIT
#include "i18n/translate.h"

#include <gtest/gtest.h>

#include <string>

namespace acesso {

namespace {

// Placeholders are filled in order, or by number where a translation puts
// them in another order; anything else that looks like one stays as it is.
TEST(TranslateTest, FillPutsEachValueInItsPlace) {
  struct Case {
    char const* text;
    std::string filled;
  } const cases[] = {
      {"no placeholder", "no placeholder"},
      {"%s: %s", "a: b"},
      {"%2$s before %1$s", "b before a"},
      {"%1$s, %1$s", "a, a"},
      {"100%% of %s", "100% of a"},
      {"%s %s %s", "a b %s"},  // no third value
      {"%d and %", "%d and %"},
      {"%9$s", "%9$s"},
      {"ends in %", "ends in %"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(fill(c.text, {"a", "b"}), c.filled);
  }
}

// Without a bound catalog, as in a test, a text is its own translation, and
// the plural form follows the English count.
TEST(TranslateTest, UnboundTextsAreTheirOwnTranslation) {
  EXPECT_STREQ(tr("unknown option %s"), "unknown option %s");
  EXPECT_STREQ(trn("%s line", "%s lines", 1), "%s line");
  EXPECT_STREQ(trn("%s line", "%s lines", 2), "%s lines");
  EXPECT_STREQ(trn("%s line", "%s lines", 0), "%s lines");
}

}  // namespace

}  // namespace acesso
