#include "remote/QrCode.h"

#include <gtest/gtest.h>
#include <qrencode.h>

#include <memory>
#include <sstream>
#include <set>
#include <string>
#include <utility>

#include "base/Base64.h"

namespace tavi {
namespace {

using Modules = std::set<std::pair<int, int>>;

// The dark modules libqrencode itself makes of `text`, level M, 8-bit.
Modules libraryModules(const std::string& text, int& width) {
  const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), &QRcode_free);
  if (!code) return {};
  width = code->width;
  Modules dark;
  for (int y = 0; y < width; ++y)
    for (int x = 0; x < width; ++x)
      if (code->data[y * width + x] & 1) dark.insert({x, y});
  return dark;
}

// The modules the SVG's path paints, read back from its rectangles, less the quiet zone.
Modules paintedModules(const std::string& svg) {
  const std::string opening = R"(<path fill="#000" d=")";
  const std::size_t from = svg.find(opening);
  if (from == std::string::npos) return {};
  std::istringstream d(svg.substr(from + opening.size(), svg.find('"', from + opening.size()) - from - opening.size()));
  Modules dark;
  char m = 0, h = 0, v = 0, back = 0, z = 0;
  int x = 0, y = 0, n = 0, one = 0, minus = 0;
  while (d >> m >> x >> y >> h >> n >> v >> one >> back >> minus >> z) {
    EXPECT_EQ(std::string({m, h, v, back, z}), "Mhvhz");
    EXPECT_EQ(one, 1);
    EXPECT_EQ(minus, -n) << "a closed rectangle";
    for (int k = 0; k < n; ++k) dark.insert({x + k - QrCode::quietZone, y - QrCode::quietZone});
  }
  EXPECT_TRUE(d.eof()) << "the path holds nothing but module runs";
  return dark;
}

TEST(QrCodeTest, TheSvgPaintsExactlyTheLibrarysModulesInsideAQuietZone) {
  for (const std::string link : {"http://192.168.0.23:47230/#u8Zq1sHk3XW9dJ0b2p_-Lmn4oQrSt5UvWxYz6aBcDeF",
                                 "http://[fd12:3456:789a::1]:47231/#AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
                                 "x"}) {
    const auto code = QrCode::of(link);
    ASSERT_TRUE(code) << link;
    int width = 0;
    const Modules expected = libraryModules(link, width);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(code->width(), width);
    const std::string svg = code->svg();
    EXPECT_EQ(paintedModules(svg), expected) << link;
    const std::string side = std::to_string(width + 2 * QrCode::quietZone);
    EXPECT_NE(svg.find(R"(viewBox="0 0 )" + side + " " + side + R"(")"), std::string::npos) << svg.substr(0, 120);
    EXPECT_NE(svg.find(R"(<rect width=")" + side + R"(" height=")" + side + R"(" fill="#fff"/>)"), std::string::npos);
    EXPECT_EQ(code->dataURL(), "data:image/svg+xml;base64," + Base64::encode(svg));
  }
}

// A link far longer than any pairing link still makes a code; past what a QR code holds (2,331
// bytes at level M) or with a NUL byte there is none, and nothing breaks.
TEST(QrCodeTest, LongTextFitsUpToTheLargestCodeAndNoFurther) {
  const std::string longest(2331, 'a');
  const auto big = QrCode::of(longest);
  ASSERT_TRUE(big);
  EXPECT_EQ(big->width(), 177) << "version 40";
  int width = 0;
  EXPECT_EQ(paintedModules(big->svg()), libraryModules(longest, width));
  EXPECT_FALSE(QrCode::of(longest + "a"));
  EXPECT_FALSE(QrCode::of(std::string(100000, 'a')));
  EXPECT_FALSE(QrCode::of(std::string("http://a/#\0b", 12)));
}

}  // namespace
}  // namespace tavi
