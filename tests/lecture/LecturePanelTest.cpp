/*
 * Checks the past-practices panel from the page's side, with the control window's controller in
 * between. A message from the page picks a day, folds the section or asks for a save; the answer
 * is a script with the day's model or the result of the save. controller.refresh() stands for the
 * regular push, which holds back a model that has not changed. Page, file chooser and PNG writer
 * are fakes, so tests read the scripts and answer the chooser themselves, while SVG files are
 * really written.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/Edition.h"
#include "control/ControlWindowController.h"
#include "lecture/LecturePanel.h"
#include "tests/support/AppRig.h"
#include "tests/support/FakeClipboard.h"
#include "tests/support/FakeControlSurface.h"
#include "tests/support/FakePngWriter.h"
#include "tests/support/ReadFile.h"
#include "tests/support/TempDir.h"
#include "timer/Iso8601.h"

using namespace tavi;

namespace {

const Calendar seoul{"Asia/Seoul"};
const std::filesystem::path twoDays = std::filesystem::path(TAVI_TEST_DATA) / "lecture-two-days.jsonl";
// take cuts off these prefixes and the closing bracket to get at the JSON, so they have to match
// the sent scripts to the character.
constexpr std::string_view viewPrefix = "window.lectureView&&lectureView.update(";
constexpr std::string_view savedPrefix = "window.lectureView&&lectureView.saved(";

// The control page's host with a past-practices panel over a copy of the fixture log.
struct LecturePanelTest : testing::Test {
  LecturePanelTest() {
    // Members are built before this body runs, so the panel is created while its log does not
    // exist yet.
    std::filesystem::copy_file(twoDays, log);
    page.post({{"a", "ready"}});
    rig.scheduler.runPending();
  }

  // A message, and the turn of the main loop after it.
  void post(const std::string& action, const nlohmann::json& value) {
    page.post({{"a", action}, {"v", value}});
    rig.scheduler.runPending();
  }
  // The models and save results the page was sent since the last look.
  std::vector<nlohmann::json> take(std::string_view prefix) {
    std::vector<nlohmann::json> out;
    for (const auto& script : page.scripts)
      if (script.starts_with(prefix)) out.push_back(nlohmann::json::parse(script.substr(prefix.size(), script.size() - prefix.size() - 1)));
    // Only scripts with this prefix are removed, so looking at the models does not lose a save
    // result.
    std::erase_if(page.scripts, [&](const std::string& s) { return s.starts_with(prefix); });
    return out;
  }

  test::TempDir dir;
  std::filesystem::path log = dir / "lecture-log.jsonl";
  FakeClock clock{*dateFromIso8601UTC("2026-03-07T00:00:00Z")};
  test::FakePngWriter png;
  // The panel reads this through its lambda, so a test can flip it halfway.
  bool timerRuns = true;
  LecturePanel panel{log, seoul, clock, png, [this] { return timerRuns; }};
  test::AppRig rig;
  test::FakePage page;
  test::FakeControlSurface surface;
  test::FakeClipboard clipboard;
  // This one goes to the controller; the helpers above run the one inside rig.
  FakeScheduler scheduler;
  // Declared last because it is built from the members above, and so it is destroyed before them.
  ControlWindowController controller{rig.parts(), page, surface, clipboard, scheduler, &panel};
};

}  // namespace

TEST_F(LecturePanelTest, NothingIsReadOrSentUntilThePageAsksForADay) {
  controller.refresh();
  EXPECT_TRUE(take(viewPrefix).empty());
  EXPECT_FALSE(panel.opened());
}

TEST_F(LecturePanelTest, ThePageMovesBetweenDaysWithEntriesAndGetsEachDayOnce) {
  post("lecture", "latest");
  auto models = take(viewPrefix);
  ASSERT_EQ(models.size(), 1u);
  EXPECT_EQ(models[0]["day"], "2026-03-05");
  EXPECT_EQ(models[0]["prev"], "2026-03-04");
  EXPECT_EQ(models[0]["next"], nullptr);
  EXPECT_EQ(models[0]["minutes"], 30);

  // Every second the window pushes its state; an unchanged day is not sent again.
  controller.refresh();
  EXPECT_TRUE(take(viewPrefix).empty());

  post("lecture", "prev");
  models = take(viewPrefix);
  ASSERT_EQ(models.size(), 1u);
  const auto& day = models[0];
  EXPECT_EQ(day["day"], "2026-03-04");
  EXPECT_EQ(day["prev"], nullptr);
  EXPECT_EQ(day["next"], "2026-03-05");
  // The practices add up to 61 minutes 35 seconds, shown as 62.
  EXPECT_EQ(day["minutes"], 62);
  EXPECT_EQ(day["skipped"], 2);
  std::vector<std::string> endings;
  for (const auto& practice : day["practices"]) endings.push_back(practice["ending"]);
  EXPECT_EQ(endings, (std::vector<std::string>{"ended", "early", "ended", "unrecorded"}));
  // The page gets local time: 01:12 UTC in the log is 10:12 in Seoul.
  EXPECT_EQ(day["practices"][0]["marks"][1], (nlohmann::json{{"kind", "changed"}, {"at", "10:12"}, {"delta", 5}}));
  EXPECT_EQ(day["practices"][0]["label"], "모둠 토론");
  EXPECT_NE(day["svg"].get<std::string>().find("class=\"bar\""), std::string::npos);

  // At the first day there is no earlier one: it stays.
  post("lecture", "prev");
  EXPECT_TRUE(take(viewPrefix).empty());
  EXPECT_EQ(panel.day(), CalendarDay::fromText("2026-03-04"));

  // A day without entries shows as empty, with its neighbours.
  post("lecture", "2026-03-10");
  models = take(viewPrefix);
  ASSERT_EQ(models.size(), 1u);
  EXPECT_EQ(models[0]["practices"], nlohmann::json::array());
  EXPECT_EQ(models[0]["prev"], "2026-03-05");
  // A number, a month 13 and null leave the day shown where it is.
  for (const nlohmann::json& junk : {nlohmann::json(3), nlohmann::json("2026-13-01"), nlohmann::json(nullptr)})
    post("lecture", junk);
  EXPECT_EQ(panel.day(), CalendarDay::fromText("2026-03-10"));
}

TEST_F(LecturePanelTest, AFoldedSectionGetsNothingUntilOpenedAgain) {
  post("lecture", "2026-03-04");
  ASSERT_EQ(take(viewPrefix).size(), 1u);
  // Closing also makes the panel forget what it sent, which is why the same day goes out again
  // below.
  post("lecture", "close");
  clock.advance(3600);
  controller.refresh();
  EXPECT_TRUE(take(viewPrefix).empty());
  EXPECT_FALSE(panel.opened());
  post("lecture", "2026-03-04");
  const auto models = take(viewPrefix);
  ASSERT_EQ(models.size(), 1u) << "sent again, though unchanged";
  EXPECT_EQ(models[0]["day"], "2026-03-04");
}

TEST_F(LecturePanelTest, ALineAppendedWhileTheDayShowsIsSentAtTheNextPush) {
  post("lecture", "latest");
  take(viewPrefix);
  {
    // The block closes the stream, so the line is in the file before the refresh.
    std::ofstream out(log, std::ios::app);
    out << R"({"at":"2026-03-06T01:00:00Z","cue":"start","phase":"run","end":"10:20","label":"새 실습"})" << '\n';
  }
  // The clock goes back from 7 March to five minutes after the new start, when the planned end,
  // 10:20 in Seoul or 01:20 UTC, is still ahead.
  clock.setNow(*dateFromIso8601UTC("2026-03-06T01:05:00Z"));
  controller.refresh();
  auto models = take(viewPrefix);
  ASSERT_EQ(models.size(), 1u);
  EXPECT_EQ(models[0]["day"], "2026-03-05");
  // The day shown stays the same; its new neighbour alone is enough for the model to be sent.
  EXPECT_EQ(models[0]["next"], "2026-03-06");

  // A running practice grows with the clock.
  post("lecture", "next");
  models = take(viewPrefix);
  ASSERT_EQ(models.size(), 1u);
  EXPECT_EQ(models[0]["practices"][0]["ending"], "running");
  EXPECT_EQ(models[0]["practices"][0]["minutes"], 5);
  clock.advance(120);
  controller.refresh();
  models = take(viewPrefix);
  ASSERT_EQ(models.size(), 1u);
  EXPECT_EQ(models[0]["practices"][0]["minutes"], 7);

  // Ended early: the finish writes no line, but the timer no longer runs it.
  timerRuns = false;
  controller.refresh();
  models = take(viewPrefix);
  ASSERT_EQ(models.size(), 1u);
  EXPECT_EQ(models[0]["practices"][0]["ending"], "unrecorded");
}

TEST_F(LecturePanelTest, SavingAsksWhereThenWritesThatFormatAndTellsThePage) {
  post("lectureSave", "svg");
  EXPECT_TRUE(surface.calls.empty()) << "no day shown yet";

  post("lecture", "2026-03-04");
  // An unknown format is turned down before the chooser opens.
  post("lectureSave", "gif");
  EXPECT_TRUE(surface.calls.empty());

  post("lectureSave", "svg");
  ASSERT_EQ(surface.calls, std::vector<std::string>{"chooseSaveFile " + loc("실습 그림 저장", "Save the picture") + " / lecture-2026-03-04.svg"});
  // The file is written only when the chooser answers; the message merely opened it.
  surface.answerChooser((dir / "mine.svg").string());
  EXPECT_NE(test::readFile(dir / "mine.svg").find("data-ending=\"early\""), std::string::npos);
  auto results = take(savedPrefix);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0], (nlohmann::json{{"ok", true}, {"file", (dir / "mine.svg").string()}}));

  // The format the teacher chose, whatever the file is called.
  post("lectureSave", "png");
  // This name has no extension, so the format has to come from the message and not from the path.
  surface.answerChooser((dir / "picture").string());
  ASSERT_EQ(png.calls.size(), 1u);
  EXPECT_EQ(png.calls[0].file, dir / "picture");

  post("lectureSave", "png");
  // An empty answer is a cancel: nothing is written and the page is told nothing.
  surface.answerChooser(std::nullopt);
  EXPECT_EQ(png.calls.size(), 1u);
  EXPECT_TRUE(take(savedPrefix).size() == 1u) << "only the PNG before the cancel";

  post("lectureSave", "svg");
  // The folder does not exist, so the save fails, and unlike a cancel this is reported to the
  // page.
  surface.answerChooser((dir / "no" / "folder.svg").string());
  results = take(savedPrefix);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0]["ok"], false);
}
