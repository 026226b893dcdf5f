/*
 * Runs a table of activation facts through ActivationRule and checks whether each may open the
 * control window.
 */
#include "app/ActivationRule.h"

#include <gtest/gtest.h>

using namespace tavi;

namespace {

TEST(ActivationRuleTest, OpensOnlyForAnActivationOfItsOwn) {
  constexpr Date now = 1000;
  struct Case {
    const char* what;
    ActivationRule::Facts facts;
    bool opens;
  };
  // Every refusing row differs from the first in one fact. The link's window ends at two seconds:
  // an age of 1.9 still refuses, exactly 2 opens.
  const Case cases[] = {
      {"plain activation", {now, std::nullopt, true, false, false}, true},
      {"a link 1.9 s before", {now, now - 1.9, true, false, false}, false},
      {"a link 2 s before", {now, now - 2, true, false, false}, true},
      {"no longer active", {now, std::nullopt, false, false, false}, false},
      {"control window open", {now, std::nullopt, true, true, false}, false},
      {"sign-in window open", {now, std::nullopt, true, false, true}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(ActivationRule::opensControl(c.facts), c.opens) << c.what;
}

}  // namespace
