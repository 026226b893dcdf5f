/*
 * Checks how text becomes a single-quoted script literal: quotes, backslashes, control bytes and
 * `<` come out escaped, as do U+2028 and U+2029, while their neighbour U+2027 and Hangul pass
 * through unchanged.
 */
#include "web/ScriptLiteral.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace tavi;

namespace {

TEST(ScriptLiteralTest, TextReadsBackAsItself) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "''"},
      {"Ab3_-xYz789", "'Ab3_-xYz789'"},
      {"it's \\", "'it\\'s \\\\'"},
      {"a\nb\r\t\x01\x7f", "'a\\x0Ab\\x0D\\x09\\x01\\x7F'"},
      {"</script><script>", "'\\x3C/script>\\x3Cscript>'"},
      {"\xE2\x80\xA8|\xE2\x80\xA9|\xE2\x80\xA7", "'\\u2028|\\u2029|\xE2\x80\xA7'"},
      {"한글", "'한글'"},
  };
  for (const auto& [text, literal] : cases) EXPECT_EQ(ScriptLiteral::text(text), literal) << text;
}

}  // namespace
