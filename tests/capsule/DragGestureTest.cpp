/*
 * Feeds presses, moves and releases to a DragGesture and compares the callbacks it makes, written
 * down as text, with the expected sequence. A press becomes a slide or a possible drag at once;
 * whether a drag was really a click is settled at the release. Distances are taken from screen
 * points, which stay meaningful while the panel moves, and clicks and slides are reported in
 * window points.
 */
#include "capsule/DragGesture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tavi;

namespace {

// Records what the gesture reports, one line per callback.
struct Recorder {
  explicit Recorder(DragGesture& gesture) {
    gesture.onDrag = [this](double dx, double dy, DragPhase phase) {
      events.push_back("drag " + phaseName(phase) + " " + num(dx) + "," + num(dy));
    };
    gesture.onClick = [this](Point window) { events.push_back("click " + num(window.x) + "," + num(window.y)); };
    gesture.onSlide = [this](Point window, DragPhase phase) {
      events.push_back("slide " + phaseName(phase) + " " + num(window.x));
    };
  }
  // Cuts off fractions, so the tests use whole coordinates.
  static std::string num(double v) { return std::to_string(static_cast<int>(v)); }
  static std::string phaseName(DragPhase phase) {
    return phase == DragPhase::began ? "began" : phase == DragPhase::moved ? "moved" : "ended";
  }
  std::vector<std::string> events;
};

// The window point is the screen point less (1000, 100), as for a panel at that place.
Point window(Point screen) { return {screen.x - 1000, screen.y - 100}; }

// Presses at the first point, releases at the last and moves through those between, so a path of
// two points has no move; an empty path is not allowed. The callbacks refer to the local recorder,
// so the gesture must not be used again until another recorder replaces them, as the next run does
// first.
std::vector<std::string> run(DragGesture& gesture, const std::vector<Point>& path) {
  Recorder recorder(gesture);
  gesture.press(window(path.front()), path.front());
  for (std::size_t i = 1; i + 1 < path.size(); ++i) gesture.move(window(path[i]), path[i]);
  gesture.release(window(path.back()), path.back());
  return recorder.events;
}

TEST(DragGesture, ShortPressIsAClickAtTheReleasePoint) {
  DragGesture gesture;
  // The pointer ends 3 points from the press, which is still a click. The drag therefore ends at
  // 0,0, undoing the 2,1 already reported.
  EXPECT_EQ(run(gesture, {{1050, 130}, {1052, 131}, {1053, 130}}),
            (std::vector<std::string>{"drag began 0,0", "drag moved 2,1", "drag ended 0,0", "click 53,30"}));
}

TEST(DragGesture, WanderingAwayAndBackIsADrag) {
  DragGesture gesture;
  // The farthest distance counts, not the last: having been 5 points away rules out a click
  // although the release is back at the start.
  EXPECT_EQ(run(gesture, {{1050, 130}, {1055, 130}, {1050, 130}}),
            (std::vector<std::string>{"drag began 0,0", "drag moved 5,0", "drag ended 0,0"}));
}

TEST(DragGesture, FourPointsAwayIsADrag) {
  DragGesture gesture;
  // 3-4-5: the distance, not each axis, counts.
  EXPECT_EQ(run(gesture, {{1050, 130}, {1053, 134}}),
            (std::vector<std::string>{"drag began 0,0", "drag ended 3,4"}));
}

TEST(DragGesture, APressInTheSlideZoneSlidesAndNeverDrags) {
  DragGesture gesture;
  // The zone is tested with the window point: a press at screen y 145 is at 45 in the window and
  // falls inside.
  gesture.slideZone = [](Point p) { return p.y >= 40; };
  EXPECT_EQ(run(gesture, {{1050, 145}, {1090, 300}, {1020, 150}}),
            (std::vector<std::string>{"slide began 50", "slide moved 90", "slide ended 20"}));
  // The next press, outside the zone, is a drag again.
  EXPECT_EQ(run(gesture, {{1050, 130}, {1051, 130}}),
            (std::vector<std::string>{"drag began 0,0", "drag ended 0,0", "click 51,30"}));
}

TEST(DragGesture, MotionAndReleaseWithoutAPressAreIgnored) {
  DragGesture gesture;
  Recorder recorder(gesture);
  gesture.move({5, 5}, {1005, 105});
  gesture.release({5, 5}, {1005, 105});
  EXPECT_TRUE(recorder.events.empty());
}

}  // namespace
