/*
 * Checks the links that SlideLinkMaker builds from minutes and a label, the reasons it gives when
 * it refuses, and its ready-made list. A made link is compared with its expected command and then
 * passed to expectRoundTrip, which holds the maker to the parser's grammar: whatever it hands out
 * has to be read back as the same command. Refusal texts are matched in part and in the language
 * of the running edition.
 */
#include "links/SlideLinkMaker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "base/Edition.h"
#include "base/URLComponents.h"
#include "links/LinkText.h"
#include "links/URLCommand.h"
#include "tests/support/PresenterDecoding.h"

namespace tavi {
namespace {

using command::Start;

// Spelled out here instead of taken from URLCommand, so that a wrong scheme there does not confirm
// itself.
std::string ownScheme() { return Edition::current().isGlobal() ? "velmora" : "daveviduz"; }

std::string repeated(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// The link reaches the timer as the same command whether it is opened as written or after a
// slide program decoded it and the launcher escaped it again.
void expectRoundTrip(const SlideLink& link) {
  SCOPED_TRACE(link.url);
  EXPECT_TRUE(link.url.starts_with(ownScheme() + "://"));
  // Anything else must already be percent-encoded, since a raw space or Hangul letter would make
  // the parser ignore the link.
  for (char c : link.url) EXPECT_TRUE(URLComponents::mayStandAsIs(c) || c == '%') << c;
  EXPECT_EQ(URLCommand::parse(link.url), std::optional(link.command));
  const std::string handedOver = test::decodedAsPresenter(link.url);
  EXPECT_EQ(URLCommand::parse(encodeLinkText(handedOver)), std::optional(link.command)) << handedOver;
}

TEST(SlideLinkMakerTest, StartLinksReadBackToTheSameCommand) {
  const std::string hangul20 = repeated("가", 20);
  // Three emoji and two zero width joiners make five code points, so twenty of these are a hundred
  // code points and still a label of allowed length.
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // one character
  const std::string jamo20 = repeated("\u1100\u1161\u11A8", 20);            // 20 syllables, 60 code points
  struct Case {
    double minutes;
    std::string label;
    // Empty when the label is blank, since the command then carries no label at all instead of an
    // empty one.
    std::optional<std::string> expectedLabel;
  };
  const Case cases[] = {
      {10, "", std::nullopt},
      {1, " \t\n", std::nullopt},
      {180, "  그룹 토론  ", "그룹 토론"},
      {5, "[1]#3 a+b&c=d 50%🙂", "[1]#3 a+b&c=d 50%🙂"},
      {45, "모둠 [A] 토론 🙂 #2", "모둠 [A] 토론 🙂 #2"},
      {20, hangul20, hangul20},
      {20, repeated(family, 20), repeated(family, 20)},
      {20, jamo20, jamo20},
      {7, "a\u3000?b/c;d", "a\u3000?b/c;d"},
      {3, "line\nbreak", "line\nbreak"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto made = SlideLinkMaker::start(c.minutes, c.label);
    // A gtest failure message is evaluated only when the check fails, so std::get for the refusal
    // is not reached when a link was made.
    ASSERT_TRUE(std::holds_alternative<SlideLink>(made)) << std::get<SlideLinkMaker::Refusal>(made).reason;
    const auto& link = std::get<SlideLink>(made);
    // The minutes go in as a double but are whole numbers in this table, so the cast loses
    // nothing.
    EXPECT_EQ(link.command, Command(Start{int(c.minutes), c.expectedLabel}));
    EXPECT_EQ(link.id, "made");
    if (c.expectedLabel) {
      EXPECT_TRUE(link.caption.starts_with(*c.expectedLabel));
    }
    expectRoundTrip(link);
  }
}

TEST(SlideLinkMakerTest, WritesTheLabelPercentEncoded) {
  const auto made = SlideLinkMaker::start(10, "그룹 토론 [1]");
  ASSERT_TRUE(std::holds_alternative<SlideLink>(made));
  // The space becomes %20 and not '+', because the parser keeps a plus sign as a plus sign.
  EXPECT_EQ(std::get<SlideLink>(made).url,
            ownScheme() + "://start?min=10&label=%EA%B7%B8%EB%A3%B9%20%ED%86%A0%EB%A1%A0%20%5B1%5D");
  EXPECT_EQ(std::get<SlideLink>(SlideLinkMaker::start(30, "")).url, ownScheme() + "://start?min=30");
}

TEST(SlideLinkMakerTest, RefusesWhatTheGrammarWouldIgnoreAndSaysWhy) {
  struct Case {
    double minutes;
    std::string label;
    // A fragment of the message is enough, which leaves the rest of the wording free to change.
    std::string reasonPart;  // in the edition's language
  };
  const bool en = Edition::current().isGlobal();
  const std::string minutesReason = en ? "1 to 180" : "1분에서 180분";
  // NaN needs its own row: it fails every ordered comparison, so a check for "below 1 or above
  // 180" alone would let it pass. The emoji row has 20 letters and one emoji, 21 characters
  // although it takes 24 bytes.
  const Case cases[] = {
      {0, "", minutesReason},
      {181, "", minutesReason},
      {-5, "", minutesReason},
      {10.5, "", minutesReason},
      {std::nan(""), "", minutesReason},
      {std::numeric_limits<double>::infinity(), "", minutesReason},
      {10, repeated("가", 21), en ? "this one has 21" : "지금 21자"},
      {10, repeated("a", 20) + "🙂", en ? "this one has 21" : "지금 21자"},
      {10, "\xFF\xFE", en ? "No link can carry" : "링크를 만들 수 없어요"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.minutes) + " " + c.label);
    const auto made = SlideLinkMaker::start(c.minutes, c.label);
    ASSERT_TRUE(std::holds_alternative<SlideLinkMaker::Refusal>(made));
    EXPECT_NE(std::get<SlideLinkMaker::Refusal>(made).reason.find(c.reasonPart), std::string::npos)
        << std::get<SlideLinkMaker::Refusal>(made).reason;
  }
}

TEST(SlideLinkMakerTest, TheReadyListCoversTheUsualMoves) {
  const auto links = SlideLinkMaker::readyList();
  std::vector<std::string> ids;
  std::vector<Command> commands;
  for (const auto& link : links) {
    ids.push_back(link.id);
    commands.push_back(link.command);
    EXPECT_FALSE(link.caption.empty());
    expectRoundTrip(link);
  }
  // The ids are compared in order along with the commands below, so moving an entry or giving it
  // another id breaks this test.
  EXPECT_EQ(ids, (std::vector<std::string>{"start5", "start10", "start15", "start20", "start30", "plus1", "plus5",
                                           "minus1", "finish", "test"}));
  EXPECT_EQ(commands, (std::vector<Command>{Start{5, {}}, Start{10, {}}, Start{15, {}}, Start{20, {}}, Start{30, {}},
                                            command::Adjust{1}, command::Adjust{5}, command::Adjust{-1},
                                            command::Finish{}, command::StartTest{60}}));
}

}  // namespace
}  // namespace tavi
