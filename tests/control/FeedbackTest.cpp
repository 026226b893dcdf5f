/*
 * Checks the mailto link that Feedback builds: its address, subject, body and percent-encoding.
 * The first four tests get a URL from mailURL or currentURL, take it apart with parse and compare
 * the decoded parts with what the current edition should say. The last one feeds release strings
 * straight to osVersion. Expected texts are worked out from Edition::current() at run time, so the
 * same tests hold for the global and the Korean wording.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/Edition.h"
#include "control/Feedback.h"

namespace tavi {
namespace {

// Turns each %XX into the byte it names, so "2.0%2Bbeta" becomes "2.0+beta". A bare '+' stays a
// plus and is not read as a space. Two characters after '%' that do not start with a hex digit
// make std::stoi throw, which fails the test.
std::string percentDecode(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // An escape needs two characters after the '%'. In "a%2" the test is 1 + 2 < 3, which is
    // false, so the '%' is copied as it stands.
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

struct MailLink {
  std::string address, subject, body;
};

// Splits mailto:ADDRESS?subject=S&body=B, insisting on exactly that shape.
MailLink parse(const std::string& url) {
  const std::string scheme = "mailto:", subjectKey = "?subject=", bodyKey = "&body=";
  EXPECT_EQ(url.rfind(scheme, 0), 0u) << url;
  const size_t s = url.find(subjectKey);
  const size_t b = url.find(bodyKey);
  EXPECT_NE(s, std::string::npos) << url;
  EXPECT_NE(b, std::string::npos) << url;
  EXPECT_LT(s, b) << "subject comes before body";
  // The first separator after the subject must be the one that opens the body, so a bare '?', '&'
  // or '=' inside the subject fails here.
  EXPECT_EQ(url.find_first_of("?&=", s + subjectKey.size()), b) << "one separator each";
  EXPECT_EQ(url.find_first_of("?&=", b + bodyKey.size()), std::string::npos);
  // Decoding comes after splitting. The other way round, an encoded '&' or '=' in a value would
  // look like a separator.
  return {percentDecode(url.substr(scheme.size(), s - scheme.size())),
          percentDecode(url.substr(s + subjectKey.size(), b - s - subjectKey.size())),
          percentDecode(url.substr(b + bodyKey.size()))};
}

// The facts come last, so a test that knows only their beginning can still compare the result as a
// prefix of the real body.
std::string expectedBody(const std::string& facts) {
  return Edition::current().isGlobal()
             ? "What got in your way, and what would you change?\n\n\n\n---\n" +
                   Edition::current().appName() + " " + facts
             : "이런 점이 불편했어요, 이렇게 바뀌면 좋겠어요:\n\n\n\n---\n타비 타이머 " + facts;
}

TEST(FeedbackTest, LinkCarriesTheEditionsAddressSubjectAndBody) {
  const auto url = Feedback::mailURL("1.4.2", "57", "6.1.0");
  ASSERT_TRUE(url);
  const MailLink link = parse(*url);

  EXPECT_EQ(link.address, Edition::current().supportEmail());
  EXPECT_EQ(link.subject, Edition::current().isGlobal()
                              ? std::string("[") + Edition::current().appName() + "] Feedback"
                              : "[타비 타이머] 개선 의견");
  EXPECT_EQ(link.body, expectedBody("1.4.2 (57) · Linux 6.1.0"));
}

TEST(FeedbackTest, OnlyCharactersMailProgramsReadLiterallyStayUnencoded) {
  const auto url = Feedback::mailURL("2.0+beta & more=1?/#%", "b+1", "6.1.0");
  ASSERT_TRUE(url);
  // Cutting after the '?' keeps that separator out of the check, so a second bare one fails. A
  // bare '+' fails too, since some programs read it as a space.
  const std::string query = url->substr(url->find('?') + 1);

  for (char c : query)
    EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) ||
                std::string_view("-._~!$'()*,;:@%&=").find(c) != std::string_view::npos)
        << "bare '" << c << "' in " << query;
  EXPECT_NE(query.find("2.0%2Bbeta"), std::string::npos);
  EXPECT_EQ(parse(*url).body, expectedBody("2.0+beta & more=1?/#% (b+1) · Linux 6.1.0"));
}

TEST(FeedbackTest, MissingVersionFactsBecomeQuestionMarks) {
  const auto url = Feedback::currentURL(AppInfo{});
  ASSERT_TRUE(url);
  const std::string body = parse(*url).body;
  // Stops before the system version, which depends on the machine running the test.
  const std::string facts = "? (?) · Linux ";
  EXPECT_EQ(body.substr(0, expectedBody(facts).size()), expectedBody(facts));
}

TEST(FeedbackTest, CurrentLinkReadsTheInformationFile) {
  const AppInfo info(
      nlohmann::json{{"CFBundleShortVersionString", "3.1"}, {"CFBundleVersion", "88"}});
  const auto url = Feedback::currentURL(info);
  ASSERT_TRUE(url);
  const std::string body = parse(*url).body;
  const std::string prefix = expectedBody("3.1 (88) · Linux ");
  ASSERT_EQ(body.substr(0, prefix.size()), prefix);
  const std::string os = body.substr(prefix.size());
  // A string already in the form osVersion produces comes back unchanged, while an empty one would
  // become "0.0.0" and fail.
  EXPECT_EQ(Feedback::osVersion(os), os) << "three numbers joined by dots";
}

// Covers cutting and padding: a fourth number is dropped, missing ones become 0, and text without
// a leading number gives "0.0.0".
TEST(FeedbackTest, OsVersionTakesThreeLeadingNumbersOfTheRelease) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"6.1.0-18-amd64", "6.1.0"},
      {"5.15.133.1-microsoft-standard-WSL2", "5.15.133"},
      {"6.8.12", "6.8.12"},
      {"6.9-rc1", "6.9.0"},
      {"4", "4.0.0"},
      {"", "0.0.0"},
      {"unknown", "0.0.0"},
  };
  for (const auto& [release, expected] : cases)
    EXPECT_EQ(Feedback::osVersion(release), expected) << release;
}

}  // namespace
}  // namespace tavi
