#include "base/DecimalText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tavi {
namespace {

TEST(DecimalTextTest, StrictIntegerTakesOneSignAndDigitsOnly) {
  const std::pair<std::string, std::optional<std::int64_t>> cases[] = {
      {"0", 0}, {"45", 45}, {"+45", 45}, {"-45", -45}, {"007", 7},
      {"9223372036854775807", INT64_MAX}, {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt}, {"99999999999999999999999", std::nullopt},
      {"", std::nullopt}, {"+", std::nullopt}, {"-", std::nullopt}, {"+-3", std::nullopt}, {"--3", std::nullopt},
      {"++3", std::nullopt}, {" 5", std::nullopt}, {"5 ", std::nullopt}, {"1e3", std::nullopt},
      {"1.0", std::nullopt}, {"0x10", std::nullopt}, {"\u0665", std::nullopt},  // an Arabic-Indic five
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(strictInteger(text), value) << text;
}

TEST(DecimalTextTest, DigitsValueTakesDigitsOnly) {
  const std::pair<std::string, std::optional<int>> cases[] = {
      {"0", 0},          {"07", 7},         {"2026", 2026},    {"9999", 9999},    {"", std::nullopt},
      {"+7", std::nullopt}, {"-7", std::nullopt}, {" 7", std::nullopt}, {"7a", std::nullopt}, {"２0", std::nullopt},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(digitsValue(text), value) << text;
}

}  // namespace
}  // namespace tavi
