/*
 * Runs each sample text through xmlEscaped in both control modes and through htmlEscaped, and
 * compares whole strings.
 */
#include "base/XmlText.h"

#include <gtest/gtest.h>

#include <string>

namespace tavi {
namespace {

TEST(XmlTextTest, EscapesMarkupAndHandlesControlsAsAsked) {
  const struct {
    std::string text;
    // Tab, newline and carriage return stay here, while \x01, \x1f and NUL vanish; the spaces mode
    // turns each of them into a blank.
    std::string dropped;
    std::string spaces;
    // HTML keeps the apostrophe and the control characters as they are.
    std::string html;
  } cases[] = {
      {"실험 <A&B>", "실험 &lt;A&amp;B&gt;", "실험 &lt;A&amp;B&gt;", "실험 &lt;A&amp;B&gt;"},
      {R"("it's")", "&quot;it&apos;s&quot;", "&quot;it&apos;s&quot;", "&quot;it's&quot;"},
      {"a\tb\nc\rd", "a\tb\nc\rd", "a b c d", "a\tb\nc\rd"},
      {std::string("a\x01\x1f") + '\0' + "b", "ab", "a   b", std::string("a\x01\x1f") + '\0' + "b"},
      {"daveviduz://start?min=5&label=%20", "daveviduz://start?min=5&amp;label=%20",
       "daveviduz://start?min=5&amp;label=%20", "daveviduz://start?min=5&amp;label=%20"},
      {"", "", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(xmlEscaped(c.text, XmlControls::dropped), c.dropped) << c.text;
    EXPECT_EQ(xmlEscaped(c.text, XmlControls::spaces), c.spaces) << c.text;
    EXPECT_EQ(htmlEscaped(c.text), c.html) << c.text;
  }
}

}  // namespace
}  // namespace tavi
