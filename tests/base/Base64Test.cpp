#include "base/Base64.h"

#include <gtest/gtest.h>

#include <string>

namespace tavi {
namespace {

// RFC 4648's test vectors, and bytes whose letters differ between the two alphabets.
TEST(Base64Test, EncodesTheRFCVectorsInBothAlphabets) {
  const struct {
    std::string bytes;
    std::string standard;
    std::string url;
  } cases[] = {
      {"", "", ""},
      {"f", "Zg==", "Zg"},
      {"fo", "Zm8=", "Zm8"},
      {"foo", "Zm9v", "Zm9v"},
      {"foob", "Zm9vYg==", "Zm9vYg"},
      {"fooba", "Zm9vYmE=", "Zm9vYmE"},
      {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
      {"\xfb\xff\xbf", "+/+/", "-_-_"},
      {std::string("\0\0", 2), "AAA=", "AAA"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Base64::encode(c.bytes), c.standard) << c.bytes;
    EXPECT_EQ(Base64::encodeURL(c.bytes), c.url) << c.bytes;
  }
}

}  // namespace
}  // namespace tavi
