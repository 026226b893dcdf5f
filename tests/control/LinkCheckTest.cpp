/*
 * Table test of LinkCheck::of, which turns a pasted link into a sentence and a flag: true with
 * what the link would do, false with why the timer ignores it. Each expected sentence is written
 * in English and Korean, and the edition at run time picks the language and the link scheme
 * together, so one table serves both editions.
 */
#include "control/LinkCheck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Edition.h"

namespace tavi {
namespace {

bool english() { return Edition::current().isGlobal(); }
std::string ownScheme() { return english() ? "velmora" : "daveviduz"; }
// The scheme of the edition that is not running; a well-formed link under it must still be
// refused.
std::string otherScheme() { return english() ? "daveviduz" : "velmora"; }

// Pasted as a presentation program hands links over: raw letters and spaces.
TEST(LinkCheckTest, SaysWhatALinkDoesOrWhyItIsIgnored) {
  const std::string ignored = english() ? "The timer ignores this link: " : "타이머가 이 링크를 무시해요: ";
  struct Case {
    std::string pasted;
    LinkCheck expected;
  };
  // Limits are probed just past their edge: 181 minutes against 180, and 22 Hangul letters against
  // 20. Those letters take 66 bytes in UTF-8, so the expected count also shows that characters are
  // counted, not bytes. The second row has blanks and a newline around the link, which must not
  // matter.
  const std::vector<Case> cases = {
      {ownScheme() + "://start?min=10&label=그룹 토론",
       {english() ? "Starts a 10-minute practice labelled “그룹 토론”" : "10분 실습을 ‘그룹 토론’ 이름으로 시작해요", true}},
      {"  " + ownScheme() + "://start?min=5\n", {english() ? "Starts a 5-minute practice" : "5분 실습을 시작해요", true}},
      {ownScheme() + "://adjust?min=-2", {english() ? "Takes 2 minutes away" : "실습을 2분 줄여요", true}},
      {ownScheme() + "://finish", {english() ? "Ends the practice and hides the timer" : "실습을 끝내고 타이머를 숨겨요", true}},
      {ownScheme() + "://start?min=181",
       {ignored + (english() ? "minutes must be from 1 to 180 (this one has 181)" : "시간은 1분에서 180분 사이여야 해요 (지금 181분)"),
        false}},
      {ownScheme() + "://start?min=5&label=가나다라마바사아자차카타파하가나다라마바사아",
       {ignored + (english() ? "a label can have at most 20 characters (this one has 22)"
                             : "이름은 20자까지 쓸 수 있어요 (지금 22자)"),
        false}},
      {ownScheme() + "://pause",
       {ignored + (english() ? "“pause” is not a command (start, adjust, finish, test)"
                             : "‘pause’은 모르는 명령이에요 (start, adjust, finish, test)"),
        false}},
      {otherScheme() + "://start?min=5",
       {ignored + (english() ? "this timer's links start with " + ownScheme() + ":// (this one with " + otherScheme() + ":)"
                             : "이 타이머의 링크는 " + ownScheme() + "://(으)로 시작해요 (이 링크는 " + otherScheme() + ":)"),
        false}},
      {"아무 글", {ignored + (english() ? "it is not a valid link" : "올바른 링크가 아니에요"), false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pasted);
    EXPECT_EQ(LinkCheck::of(c.pasted), c.expected) << LinkCheck::of(c.pasted).text;
  }
}

}  // namespace
}  // namespace tavi
