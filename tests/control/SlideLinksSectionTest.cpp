/*
 * Drives SlideLinksSection as its page would: perform() takes an action name and a JSON value, and
 * state() is read back for the link made, the notice and the check result. Effects outside the
 * section land in fakes that record them: links run in the shell, copies in the clipboard, the
 * save dialog in the surface. The section remembers its last made link between actions, so several
 * tests depend on the order of their calls.
 */
#include "control/SlideLinksSection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/Edition.h"
#include "links/SlideLinkMaker.h"
#include "tests/support/AppRig.h"
#include "tests/support/FakeClipboard.h"
#include "tests/support/FakeControlSurface.h"
#include "tests/support/TempDir.h"

namespace tavi {
namespace {

using json = nlohmann::json;

std::string ownScheme() { return Edition::current().isGlobal() ? "velmora" : "daveviduz"; }
bool english() { return Edition::current().isGlobal(); }

struct SlideLinksSectionTest : testing::Test {
  json made() { return section.state()["made"]; }
  // Gives an empty string when the state has no notice, so a test can compare without checking for
  // the key first.
  std::string notice() { return section.state().value("notice", json::object()).value("text", ""); }

  test::FakeShell shell;
  test::FakeClipboard clipboard;
  test::FakeControlSurface surface;
  // Declared last because it is built from the three fakes above: members are constructed in this
  // order and destroyed in reverse, so the fakes outlive the section.
  SlideLinksSection section{shell, clipboard, surface};
};

TEST_F(SlideLinksSectionTest, TheFormGetsItsLinkOrTheReason) {
  // Before any linkMake the state already holds a link, for 10 minutes without a label.
  EXPECT_EQ(made()["url"], ownScheme() + "://start?min=10");
  struct Case {
    json value;
    std::optional<std::string> url;  // none: a reason
  };
  // One section goes through all rows, so a refusal must also clear the link made by the row
  // before. The label is trimmed and percent-encoded as UTF-8, six bytes for the two letters of
  // the first row. Minutes must be a number, so the string "25" is refused, while a label that is
  // not a string is dropped and the link still made.
  const Case cases[] = {
      {{{"min", 25}, {"label", " 토론 "}}, ownScheme() + "://start?min=25&label=%ED%86%A0%EB%A1%A0"},
      {{{"min", 0}}, std::nullopt},
      {{{"min", 181}, {"label", ""}}, std::nullopt},
      {{{"min", nullptr}, {"label", "토론"}}, std::nullopt},
      {{{"min", "25"}}, std::nullopt},
      {{{"min", 25}, {"label", std::string(21, 'x')}}, std::nullopt},
      {{{"min", 180}, {"label", 7}}, ownScheme() + "://start?min=180"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.dump());
    section.perform("linkMake", c.value);
    if (c.url) {
      EXPECT_EQ(made()["url"], *c.url);
      EXPECT_EQ(made()["id"], "made");
    } else {
      // A refusal has no url key at all, rather than an empty one, and carries a reason instead.
      EXPECT_FALSE(made().contains("url"));
      EXPECT_FALSE(made().value("reason", "").empty());
    }
  }
  // A value that is not a form leaves the last answer.
  section.perform("linkMake", {{"min", 12}});
  section.perform("linkMake", 25);
  EXPECT_EQ(made()["url"], ownScheme() + "://start?min=12");
}

TEST_F(SlideLinksSectionTest, CopiesTheNamedLinkAsTextOrAsASlideButton) {
  section.perform("linkMake", {{"min", 25}, {"label", "A&B <1>"}});
  section.perform("linkCopy", "start5");
  section.perform("linkButton", "made");
  section.perform("linkButton", "finish");
  // The label is escaped twice on its way into the button. Percent-encoding keeps its & from
  // splitting the query, so A&B <1> becomes A%26B%20%3C1%3E; then the & that separates the
  // parameters becomes &amp; inside the href. The caption shows the label itself and needs only
  // the HTML escaping.
  const std::string made = ownScheme() + "://start?min=25&label=A%26B%20%3C1%3E";
  const std::string caption = english() ? "A&amp;B &lt;1&gt; (25 min)" : "A&amp;B &lt;1&gt; (25분)";
  const std::string end = english() ? "End" : "끝내기";
  using Put = std::pair<std::string, std::optional<std::string>>;
  // linkCopy puts plain text alone, hence nullopt; linkButton puts the same kind of text plus an
  // HTML anchor, so a program that takes no HTML can still paste the address.
  EXPECT_EQ(clipboard.puts,
            (std::vector<Put>{
                {ownScheme() + "://start?min=5", std::nullopt},
                {made, R"(<meta charset="utf-8"><a href=")" + ownScheme() +
                           R"(://start?min=25&amp;label=A%26B%20%3C1%3E">)" + caption + "</a>"},
                {ownScheme() + "://finish", R"(<meta charset="utf-8"><a href=")" + ownScheme() + R"(://finish">)" + end + "</a>"},
            }));
  EXPECT_FALSE(notice().empty());
}

TEST_F(SlideLinksSectionTest, OnlyLinksItMadeCanBeCopiedOrRun) {
  // Refused on purpose, so that "made" names no link in the loop below.
  section.perform("linkMake", {{"min", 0}});
  // Unknown names and values that are not strings must be ignored, and so must a complete, valid
  // address: the value is looked up as an id and not taken as a link.
  for (const json& id : {json("made"), json("nope"), json(5), json(nullptr), json(ownScheme() + "://finish")}) {
    section.perform("linkCopy", id);
    section.perform("linkButton", id);
    section.perform("linkTry", id);
  }
  EXPECT_TRUE(clipboard.puts.empty());
  EXPECT_TRUE(shell.calls.empty());
  EXPECT_EQ(notice(), "");
}

TEST_F(SlideLinksSectionTest, TryRunsTheLinkThroughTheApplicationsLinkPath) {
  section.perform("linkTry", "plus1");
  section.perform("linkMake", {{"min", 15}, {"label", "모둠"}});
  section.perform("linkTry", "made");
  // The shell receives the full address, so a tried link goes through the same parsing as one
  // opened from a slide.
  EXPECT_EQ(shell.calls, (std::vector<std::string>{"openLink " + ownScheme() + "://adjust?min=1",
                                                   "openLink " + ownScheme() + "://start?min=15&label=%EB%AA%A8%EB%91%A0"}));
}

TEST_F(SlideLinksSectionTest, APastedLinkIsCheckedWithoutRunningIt) {
  EXPECT_FALSE(section.state().contains("check"));
  section.perform("linkCheck", ownScheme() + "://start?min=10&label=토론");
  EXPECT_EQ(section.state()["check"],
            (json{{"text", english() ? "Starts a 10-minute practice labelled “토론”" : "10분 실습을 ‘토론’ 이름으로 시작해요"},
                  {"kind", "ok"}}));
  section.perform("linkCheck", ownScheme() + "://start?min=0");
  EXPECT_EQ(section.state()["check"]["kind"], "error");
  section.perform("linkCheck", 5);
  EXPECT_EQ(section.state()["check"]["kind"], "error");
  // Blank text takes the check out of the state instead of reporting an error, unlike the number
  // before it.
  section.perform("linkCheck", " ");
  EXPECT_FALSE(section.state().contains("check"));
  EXPECT_TRUE(shell.calls.empty());
}

TEST_F(SlideLinksSectionTest, TheStateListsTheReadyLinks) {
  const json state = section.state();
  const auto ready = SlideLinkMaker::readyList();
  // Must stop the test on a mismatch, since the loop indexes the state's list by the positions of
  // the other one.
  ASSERT_EQ(state["ready"].size(), ready.size());
  for (std::size_t i = 0; i < ready.size(); ++i) {
    const auto& link = ready[i];
    EXPECT_EQ(state["ready"][i], (json{{"id", link.id}, {"caption", link.caption}, {"url", link.url}}));
  }
}

TEST_F(SlideLinksSectionTest, SavesTheDeckWhereTheTeacherChooses) {
  test::TempDir dir;
  // Only opens the chooser; nothing is written until answerChooser hands back a path.
  section.perform("deckSave", nullptr);
  ASSERT_EQ(surface.calls.size(), 1u);
  EXPECT_EQ(surface.calls[0], english() ? "chooseSaveFile Save a deck of buttons / Timer buttons.odp"
                                        : "chooseSaveFile 버튼 슬라이드 저장 / 타이머 버튼.odp");
  // A name without the extension gets it.
  surface.answerChooser((dir / "mine").string());
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / "mine.odp"));
  EXPECT_NE(notice().find((dir / "mine.odp").string()), std::string::npos);
  EXPECT_EQ(section.state()["notice"]["kind"], "ok");

  section.perform("deckSave", nullptr);
  // No path means the chooser was cancelled: the notice of the earlier save stays as it was.
  surface.answerChooser(std::nullopt);
  EXPECT_NE(notice().find("mine.odp"), std::string::npos);

  section.perform("deckSave", nullptr);
  // The folder does not exist, so the save must fail with an error notice and must not create the
  // folder.
  surface.answerChooser((dir / "missing" / "deck.odp").string());
  EXPECT_EQ(section.state()["notice"]["kind"], "error");
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST_F(SlideLinksSectionTest, TheDeckStartsWithTheTeachersLinkUnlessAReadyOneDoesTheSame) {
  const auto ids = [&] {
    std::vector<std::string> names;
    for (const auto& link : section.deckButtons()) names.push_back(link.id);
    return names;
  };
  ASSERT_EQ(ids().front(), "start5");  // 10 minutes without a label is a ready link
  // A label makes the link differ from the ready ones, so it goes in front and the deck grows by
  // one.
  section.perform("linkMake", {{"min", 10}, {"label", "토론"}});
  EXPECT_EQ(ids().front(), "made");
  EXPECT_EQ(ids().size(), SlideLinkMaker::readyList().size() + 1);
  // With a refused form there is no link to add, and the deck is back to the ready ones.
  section.perform("linkMake", {{"min", 0}});
  EXPECT_EQ(ids().front(), "start5");
}

TEST_F(SlideLinksSectionTest, AChooserAnswerAfterTheSectionIsGoneDoesNothing) {
  test::TempDir dir;
  {
    // Destroyed with its chooser still open. The fake surface belongs to the fixture and keeps the
    // callback, so the answer below arrives when the section is gone and must neither reach it nor
    // write the file.
    SlideLinksSection brief{shell, clipboard, surface};
    brief.perform("deckSave", nullptr);
  }
  surface.answerChooser((dir / "late.odp").string());
  EXPECT_FALSE(std::filesystem::exists(dir / "late.odp"));
}

}  // namespace
}  // namespace tavi
