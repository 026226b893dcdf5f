/*
 * Pins down the grammar of timer links: which URLs become a command, which are turned away and for
 * what reason. The tables list URL tails; expectCases puts the edition's own scheme in front and
 * passes each to expectParsed, which asks both parse and explain, so the two cannot drift apart
 * unnoticed. Further tests cover foreign schemes, routing, the details of a refusal and very long
 * input. The schemes are worked out from the edition, so the same tables serve both.
 */
#include "links/URLCommand.h"

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <type_traits>
#include <string>
#include <vector>

#include "base/Edition.h"

namespace tavi {
namespace {

using command::Adjust;
using command::Finish;
using command::Special;
using command::Start;
using command::StartTest;

struct Case {
  std::string tail;  // the URL after the scheme
  // No value means that the link must be ignored.
  std::optional<Command> expected;
};

std::string ownScheme() { return Edition::current().isGlobal() ? "velmora" : "daveviduz"; }
// The other edition's scheme, which this edition must refuse like any foreign one.
std::string otherScheme() { return Edition::current().isGlobal() ? "daveviduz" : "velmora"; }

std::string repeated(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// Every byte as an escape, so any text can stand in a query.
std::string escaped(std::string_view bytes) {
  static constexpr std::string_view hex = "0123456789ABCDEF";
  std::string text;
  // The two halves of the byte pick the digits: 0xEA gives "%EA". The loop variable is unsigned
  // because a plain char may be negative, and the shift would then give a negative index.
  for (unsigned char byte : bytes) text += {'%', hex[byte >> 4], hex[byte & 0xF]};
  return text;
}

// Leaves the label out by default, which stands for a link without one, not for an empty label.
Start start(int minutes, std::optional<std::string> label = std::nullopt) {
  return Start{.minutes = minutes, .label = std::move(label)};
}

// gtest shows a variant as raw bytes.
std::string describe(const std::optional<Command>& command) {
  if (!command) return "none";
  // The lambda is instantiated for each kind of command, and if constexpr drops the branches whose
  // fields that kind lacks. Finish falls to the last branch, as would a new kind without a branch
  // of its own.
  return std::visit(
      [](const auto& c) {
        std::ostringstream text;
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, Start>) {
          text << "start(" << c.minutes << ", " << (c.label ? '"' + *c.label + '"' : "none") << ")";
        } else if constexpr (std::is_same_v<T, Adjust>) {
          text << "adjust(" << c.minutes << ")";
        } else if constexpr (std::is_same_v<T, StartTest>) {
          text << "test(" << c.seconds << ")";
        } else if constexpr (std::is_same_v<T, Special>) {
          text << "special(\"" << c.text << "\")";
        } else {
          text << "finish";
        }
        return text.str();
      },
      *command);
}

void expectParsed(const std::string& url, const std::optional<Command>& expected) {
  SCOPED_TRACE(url);
  auto parsed = URLCommand::parse(url);
  // The descriptions are for the failure output; equality is decided on the commands themselves.
  EXPECT_EQ(parsed, expected) << describe(parsed) << " instead of " << describe(expected);
  // The check a teacher runs reads every link as the timer does.
  auto explanation = URLCommand::explain(url);
  // Where a command is expected, explain must hold that same command. Otherwise any refusal will
  // do here, and RefusalsSayWhy checks which one.
  if (expected)
    EXPECT_EQ(explanation, URLCommand::Explanation(*expected));
  else
    EXPECT_TRUE(std::holds_alternative<URLCommand::Refusal>(explanation));
}

void expectCases(const std::vector<Case>& cases) {
  for (const auto& c : cases) expectParsed(ownScheme() + c.tail, c.expected);
}

TEST(URLCommandTest, SchemeIsTheEditions) { EXPECT_EQ(URLCommand::scheme(), ownScheme()); }

TEST(URLCommandTest, Commands) {
  // A plus sign stays a plus sign in a label, unlike in form encoding. The test command gives 60
  // seconds even when the link asks for 10, finish ignores its query, and what follows '#' does
  // not count. Names must match in full, so "starting" is not "start".
  expectCases({
      {"://start?min=10", start(10)},
      {"://start?min=10&label=%ED%86%A0%EB%A1%A0", start(10, "토론")},
      {"://start?min=180", start(180)},
      {"://start?min=1&label=a+b", start(1, "a+b")},
      {"://start?label=x&min=5&label=y", start(5, "y")},
      {"://start?min=5#min=7", start(5)},
      {"://adjust?min=-2", Adjust{-2}},
      {"://adjust?min=2", Adjust{2}},
      {"://adjust?min=-180", Adjust{-180}},
      {"://adjust?min=180", Adjust{180}},
      {"://finish", Finish{}},
      {"://finish?min=abc&x", Finish{}},
      {"://test?sec=10", StartTest{60}},
      {"://special?v=x", Special{"x"}},
      {"://special?v=%20x%20", Special{" x "}},
      {"://pause", std::nullopt},
      {"://", std::nullopt},
      {":", std::nullopt},
      {"://starting?min=5", std::nullopt},
  });
}

TEST(URLCommandTest, CommandNameForms) {
  // The command is the host if there is one, otherwise it comes from the path. In
  // "//teacher:pw@start:8080" the user and port are dropped and "start" is left, while in
  // "//@:80/finish" the host is empty and the path decides. Case does not matter, escapes are
  // decoded first, and slashes around the name are ignored.
  expectCases({
      {":test", StartTest{60}},
      {":start?min=5", start(5)},
      {":/test/", StartTest{60}},
      {"://START/?min=5", start(5)},
      {"://Start//?min=5", start(5)},
      {"://start/any/path?min=5", start(5)},
      {":///start?min=5", start(5)},   // an empty host is no host
      {"://@:80/finish", Finish{}},
      {"://teacher:pw@start:8080?min=5", start(5)},
      {"://st%61rt?min=5", start(5)},
      {":%74est", StartTest{60}},
      {":%2Ftest%2F", StartTest{60}},
      {"://finish/", Finish{}},
      {"://test#x", StartTest{60}},
  });
}

TEST(URLCommandTest, QueryItems) {
  // The last item of a name wins, even one without a value: "min=10&min" has no minutes, and
  // "label=a&label" no label. Item names keep their case, so "MIN" is unknown and "Label" is
  // passed over. An item is split at its first '=' before decoding, which is why "x=y" and "%26"
  // can stand in a label.
  expectCases({
      {"://start?min=10&min=20", start(20)},
      {"://start?min=10&min", std::nullopt},
      {"://start?min=5&label=a&label", start(5)},
      {"://start?min&min=5", start(5)},
      {"://start?MIN=5", std::nullopt},
      {"://start?min=5&Label=x", start(5)},
      {"://start?m%69n=5", start(5)},
      {"://start?min=5&label=a%26b%3Dc", start(5, "a&b=c")},
      {"://start?min=5&label=x=y", start(5, "x=y")},
      {"://start?&&min=5&", start(5)},
      {"://start", std::nullopt},
      {"://start?label=x", std::nullopt},
  });
}

TEST(URLCommandTest, StrictIntegers) {
  // An optional sign and ASCII digits, nothing else: leading zeros are fine, but spaces,
  // fractions, exponents and other scripts' digits are not. Start takes 1 to 180, adjust takes
  // -180 to 180 without zero. The last row has a thousand zeros before its 3, so a limit must
  // apply to the value and not to the number of digits.
  expectCases({
      {"://start?min=+15", start(15)},
      {"://start?min=007", start(7)},
      {"://start?min=%2B15", start(15)},
      {"://start?min=0", std::nullopt},
      {"://start?min=181", std::nullopt},
      {"://start?min=-5", std::nullopt},
      {"://start?min=10.5", std::nullopt},
      {"://start?min=%2010", std::nullopt},
      {"://start?min=10%20", std::nullopt},
      {"://start?min=", std::nullopt},
      {"://start?min=+", std::nullopt},
      {"://start?min=++5", std::nullopt},
      {"://start?min=+-5", std::nullopt},
      {"://start?min=1e1", std::nullopt},
      {"://start?min=0x10", std::nullopt},
      {"://start?min=%EF%BC%91", std::nullopt},  // a full-width digit
      {"://adjust?min=0", std::nullopt},
      {"://adjust?min=-0", std::nullopt},
      {"://adjust?min=-181", std::nullopt},
      {"://adjust?min=181", std::nullopt},
      {"://adjust?min=+2", Adjust{2}},
      {"://adjust?min=-00002", Adjust{-2}},
      {"://adjust", std::nullopt},
      // Beyond 64 bits; a reading that wrapped around would find 1, 5 or -2 here.
      {"://start?min=18446744073709551617", std::nullopt},
      {"://start?min=18446744073709551621", std::nullopt},
      {"://adjust?min=-18446744073709551618", std::nullopt},
      {"://start?min=9223372036854775807", std::nullopt},
      {"://adjust?min=9223372036854775808", std::nullopt},
      {"://adjust?min=-9223372036854775808", std::nullopt},
      {"://adjust?min=-9223372036854775809", std::nullopt},
      {"://adjust?min=" + repeated("0", 1000) + "3", Adjust{3}},
  });
}

TEST(URLCommandTest, LabelsAreTrimmedOfUnicodeWhiteSpace) {
  // Escaped throughout, since raw white space in a URL would have the link refused before any
  // trimming.
  auto label = [](std::string_view raw) { return "://start?min=5&label=" + escaped(raw); };
  // White space is removed at both ends but kept inside, and a label with nothing left counts as
  // none. The last row has 23 characters before trimming and 20 after it, so the length must be
  // measured on the trimmed text.
  expectCases({
      {label("  "), start(5)},
      {"://start?min=5&label=", start(5)},
      {label("\u3000토론\u00A0"), start(5, "토론")},
      {label("\n\r\t그룹 토론\n"), start(5, "그룹 토론")},
      {label("\u0085\u2028x\u2029\u000B\u000C"), start(5, "x")},
      {label("\u2003\u3000\n"), start(5)},
      {label("\u200Bx"), start(5, "\u200Bx")},  // zero width space is not white space
      {label(std::string(" ").append(repeated("가", 20)).append("\n\u3000")),
       start(5, repeated("가", 20))},
  });
}

// User-perceived characters: a Hangul syllable, jamo that join into one, an emoji with its
// modifier or a joined emoji family each count once.
TEST(URLCommandTest, LabelOfTwentyCharactersIsTheLongest) {
  // a, a syllable, its three jamo, thumbs up with skin tone, a family joined by ZWJ, a flag,
  // e with a combining acute.
  for (std::string_view character :
       {"a", "가", "\u1100\u1161\u11A8", "\U0001F44D\U0001F3FD",
        "\U0001F468\u200D\U0001F469\u200D\U0001F467", "\U0001F1F0\U0001F1F7", "e\u0301"}) {
    // Exactly at the limit the label passes, and one more of the same character makes the link
    // invalid. As these characters take from 1 to 18 bytes each, a count of bytes or code points
    // would fail here.
    auto twenty = repeated(character, URLCommand::maxLabel);
    expectCases({{"://start?min=5&label=" + escaped(twenty), start(5, twenty)},
                 {"://start?min=5&label=" + escaped(twenty + std::string(character)),
                  std::nullopt}});
  }
}

TEST(URLCommandTest, SpecialTextOfFortyCharactersIsTheLongest) {
  // Each thumb with its skin tone is two code points, so the accepted text has 80 of them for 40
  // characters.
  auto forty = repeated("\U0001F44D\U0001F3FD", URLCommand::maxSpecial);
  // Unlike a label, this text is not trimmed: 41 spaces are too long, not empty. A missing or
  // empty text refuses the whole link, where a missing label would just be left out.
  expectCases({
      {"://special?v=" + escaped(forty), Special{forty}},
      {"://special?v=" + escaped(forty + "a"), std::nullopt},
      {"://special?v=" + repeated("%20", 41), std::nullopt},
      {"://special?v=", std::nullopt},
      {"://special", std::nullopt},
  });
}

TEST(URLCommandTest, TextThatIsNoURLIsIgnored) {
  // The parser does not repair anything: unescaped text, broken escapes, bad ports and doubled '@'
  // or '#' all lose the whole link. Escaping raw text first is the task of encodeLinkText. The
  // last row gives its length of 15, because a string built from the bare literal would end before
  // the NUL.
  expectCases({
      {"://start?min=5&label=a b", std::nullopt},
      {"://start?min=5&label=토론", std::nullopt},
      {"://start?min=5&label=%zz", std::nullopt},
      {"://start?min=5&label=%4", std::nullopt},
      {"://start?min=5&label=%", std::nullopt},
      {"://start?min=5&label=a\tb", std::nullopt},
      {"://start?min=5&label=a\"b", std::nullopt},
      {"://start?min=5&label=[x]", std::nullopt},
      {"://start?min=5#a#b", std::nullopt},
      {"://start\n?min=5", std::nullopt},
      {"://start:80x?min=5", std::nullopt},
      {"://a@b@start?min=5", std::nullopt},
      {"://[::1]/start?min=5", std::nullopt},
      {"://sta%zzrt?min=5", std::nullopt},
      {std::string("://start?min=5\0", 15), std::nullopt},
  });
}

// Escapes must decode to UTF-8; otherwise the whole link is ignored, even for commands
// that read no query.
TEST(URLCommandTest, EscapesThatAreNotUtf8AreIgnored) {
  // ED A0 80 would be U+D800, half of a surrogate pair, and ED 86 is the start of a three-byte
  // character that lacks its last byte. The finish row shows that a bad escape counts even in an
  // item the command never looks at.
  expectCases({
      {"://start?min=5&label=%FF", std::nullopt},
      {"://start?min=5&label=%ED%A0%80", std::nullopt},  // a surrogate
      {"://start?min=5&label=%C0%80", std::nullopt},     // an overlong NUL
      {"://start?min=5&label=%ED%86", std::nullopt},     // cut short
      {"://start?min=5&%FF=x", std::nullopt},
      {"://finish?x=%80", std::nullopt},
      {"://%FF", std::nullopt},
  });
}

TEST(URLCommandTest, SchemeIsMatchedWithoutCaseAndOnlyTheEditionsOwn) {
  std::string upper;
  // Upper case in the scheme and mixed case in the command name are both accepted.
  for (char c : ownScheme()) upper += static_cast<char>(std::toupper(c));
  expectParsed(upper + "://Start?min=10", start(10));
  // A near match is not enough: one letter more, a space in front or no scheme at all is refused.
  const std::string notOurs[] = {otherScheme(), "tavitimer", ownScheme() + "x",
                                 std::string(" ").append(ownScheme()), ""};
  for (const auto& scheme : notOurs) expectParsed(scheme + "://start?min=5", std::nullopt);
}

TEST(URLCommandTest, RouteRunsWhatParses) {
  EXPECT_EQ(URLCommand::route(ownScheme() + "://adjust?min=-2"),
            URLCommand::Route(URLCommand::Run{Adjust{-2}}));
  // Route separates just running from ignoring; a link with the right scheme but a bad number is
  // ignored like a foreign one.
  EXPECT_EQ(URLCommand::route(ownScheme() + "://adjust?min=0"),
            URLCommand::Route(URLCommand::Ignore{}));
  EXPECT_EQ(URLCommand::route(otherScheme() + "://finish"),
            URLCommand::Route(URLCommand::Ignore{}));
}

TEST(URLCommandTest, RefusalsSayWhy) {
  using Kind = URLCommand::Refusal::Kind;
  struct Refused {
    std::string url;
    // Holds the kind, a text and a number. What the last two carry depends on the kind, and they
    // are "" and 0 where it has nothing to add.
    URLCommand::Refusal reason;
  };
  // The text names the scheme or command concerned, and the number is the value that was turned
  // down. A value that is no integer, like 10.5, counts as missing, while an integer outside the
  // limits is reported as out of range, such as 181. A label that is too long gives its length in
  // characters, 23 here, not its 69 bytes.
  const std::vector<Refused> cases = {
      {otherScheme() + "://start?min=5", {Kind::WrongScheme, otherScheme(), 0}},
      {"https://start?min=5", {Kind::WrongScheme, "https", 0}},
      {ownScheme() + "://pause", {Kind::UnknownCommand, "pause", 0}},
      {ownScheme() + "://", {Kind::UnknownCommand, "", 0}},
      {ownScheme() + "://start", {Kind::MinutesMissing, "start", 0}},
      {ownScheme() + "://start?min=10.5", {Kind::MinutesMissing, "start", 0}},
      {ownScheme() + "://start?min=0", {Kind::MinutesOutOfRange, "start", 0}},
      {ownScheme() + "://start?min=181", {Kind::MinutesOutOfRange, "start", 181}},
      {ownScheme() + "://start?min=-5", {Kind::MinutesOutOfRange, "start", -5}},
      {ownScheme() + "://adjust?min=0", {Kind::MinutesOutOfRange, "adjust", 0}},
      {ownScheme() + "://adjust?min=-181", {Kind::MinutesOutOfRange, "adjust", -181}},
      {ownScheme() + "://adjust", {Kind::MinutesMissing, "adjust", 0}},
      {ownScheme() + "://start?min=5&label=" + repeated("%EA%B0%80", 23), {Kind::LabelTooLong, "", 23}},
      {ownScheme() + "://special?v=", {Kind::SpecialTextInvalid, "", 0}},
      {ownScheme() + "://start?min=5&label=%FF", {Kind::NotALink, "", 0}},
      {ownScheme() + "://start?min=5&label=a b", {Kind::NotALink, "", 0}},
      {"not a link", {Kind::NotALink, "", 0}},
  };
  // Compares the whole refusal, so a wrong text or number fails as well as a wrong kind.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(URLCommand::explain(c.url), URLCommand::Explanation(c.reason));
  }
}

// Links come from any program; a reading slower than linear would hang here.
TEST(URLCommandTest, LongLinksAreRead) {
  // One character: a letter with fifty thousand combining accents.
  auto accented = std::string("a").append(repeated("\u0301", 50000));
  // Four hundred thousand items stand before the one that counts, half of them without a value.
  // The label then begins with a hundred thousand escaped U+2000 spaces, so splitting, trimming
  // and counting characters each get a long run.
  auto url = ownScheme().append("://start?").append(repeated("x=1&x&", 200000));
  url.append("min=5&label=").append(repeated("%E2%80%80", 100000)).append(escaped(accented));
  // The spaces are trimmed away, and the letter with its accents counts as one character, so the
  // label stays within the limit despite its 100,001 bytes.
  EXPECT_EQ(URLCommand::parse(url), std::optional<Command>(start(5, accented)));
}

}  // namespace
}  // namespace tavi
