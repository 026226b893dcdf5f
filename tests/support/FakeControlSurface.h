#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "control/ControlSurface.h"

namespace tavi::test {

// The control window: a 460 × 600 page under a 28-point title bar, on a screen whose work area is
// 1440 × 900 below a 30-point panel. The test closes it and answers the folder and file choosers.
class FakeControlSurface final : public ControlSurface {
 public:
  void present() override {
    calls.push_back("present");
    visible = true;
  }
  bool isVisible() const override { return visible; }
  Rect frame() const override { return current; }
  Size decorations() const override { return {0, 28}; }
  std::optional<Rect> workArea() const override { return area; }
  void setFrame(Rect frame) override {
    calls.push_back("setFrame");
    current = frame;
  }
  void chooseFolder(std::function<void(std::optional<std::string>)> done) override {
    calls.push_back("chooseFolder");
    chooser = std::move(done);
  }
  void chooseSaveFile(const std::string& title, const std::string& suggestedName,
                      std::function<void(std::optional<std::string>)> done) override {
    calls.push_back("chooseSaveFile " + title + " / " + suggestedName);
    chooser = std::move(done);
  }
  void focusPage() override { calls.push_back("focusPage"); }
  void pressPasteKey() override { calls.push_back("pressPasteKey"); }

  // The teacher closes the window.
  void close() {
    visible = false;
    if (onClosed) onClosed();
  }
  // The teacher picks a folder or a file to save, or cancels with none.
  void answerChooser(std::optional<std::string> path) { std::exchange(chooser, nullptr)(std::move(path)); }

  bool visible = false;
  Rect current{490, 100, 460, 628};
  std::optional<Rect> area = Rect{0, 30, 1440, 900};
  std::function<void(std::optional<std::string>)> chooser;
  std::vector<std::string> calls;
};

}  // namespace tavi::test
