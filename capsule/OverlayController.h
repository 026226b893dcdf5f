#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/DisplayInfo.h"
#include "base/DisplayList.h"
#include "base/SettingsStore.h"
#include "capsule/CapsulePos.h"
#include "capsule/DragGesture.h"
#include "capsule/OverlayWindow.h"
#include "capsule/SkinBridge.h"
#include "capsule/SkinRect.h"
#include "web/MenuEntry.h"

namespace tavi {

// Keeps the capsule in its floating panel: on which display (an external one first), where on
// it (one position per display, in units of the display's width / 1920), how large, when the
// panel lets clicks through to the slides below and when the capsule counts as hovered. Turns
// the pointer gestures over the capsule into moves, clicks, volume slides and menu actions.
// Persists "screen", "scale" and "pos." + display key.
class OverlayController {
 public:
  // Transparent margin kept around the capsule inside the panel.
  static constexpr double pad = 20;
  // How long the capsule stays hovered after the pointer left it, in seconds.
  static constexpr double hoverGrace = 0.4;
  // What a drag keeps on the display at the least, in units.
  static constexpr Size dragRoom{360, 200};

  // Shows the panel at once, on the display `place()` picks.
  OverlayController(SkinBridge& skin, OverlayWindow& panel, DisplayList& displays, SettingsStore& settings);
  ~OverlayController();
  OverlayController(const OverlayController&) = delete;
  OverlayController& operator=(const OverlayController&) = delete;

  // Picks the display again, loads its position, sends the unit, checks the inset and moves
  // the panel. Runs when the displays change too.
  void place();
  // The display's key, or none for the automatic choice.
  void choose(std::optional<std::string> key);
  void setScale(double scale);
  void resetPosition();

  // Hover tracking, whenever the pointer moved while the capsule shows; `now` is in seconds on a
  // steady clock.
  void poll(double now);
  // When hover tracking must run again though the pointer rests: the end of the hover grace.
  std::optional<double> pollDue() const;
  // The skin draws a capsule (it has reported a size).
  bool shown() const { return capSize_.width >= 1; }
  // The inset check, every second and shortly after another program comes to the front: the
  // desktop's top panel is kept clear unless a slide show covers the display.
  void updateInset();

  // Close and minimize, titled in the capsule's language; they go to onAction. Also the skin's
  // web view's own context menu.
  std::vector<MenuEntry> capsuleMenu();

  const std::optional<std::string>& chosenScreenID() const { return chosenScreenID_; }
  double scale() const { return scale_; }
  const std::optional<DisplayInfo>& screen() const { return screen_; }
  CapsulePos pos() const { return pos_; }
  double topInset() const { return topInset_; }
  bool hovered() const { return hovered_; }
  // The display's width / 1920; 1 without a display.
  double baseUnit() const;
  // The skin's size unit: the base unit times the user's scale.
  double unit() const { return baseUnit() * scale_; }

  // Capsule actions ("close", "plus1"...) from clicks and the capsule menu.
  std::function<void(std::string)> onAction;
  // Volume 0...100 from the slider.
  std::function<void(int)> onVolume;
  // The capsule appeared or went: hover tracking is needed only while it shows.
  std::function<void(bool shown)> onShownChange;
  // The panel moved or changed its size: a pointer at rest may now be over the capsule or off it.
  std::function<void()> onFrameChange;

 private:
  std::optional<DisplayInfo> pickScreen() const;
  std::string displayKey() const;
  CapsulePos storedPos() const;
  // `pos` moved the least that keeps the capsule and its drag room on the display, as a drag
  // keeps it; a stored place is read through it too.
  CapsulePos keptOnDisplay(CapsulePos pos) const;
  void savePos();
  double insetFor(const DisplayInfo& display) const;
  // The display frame less the top inset.
  Rect usableArea() const;
  // The panel for what the skin draws now: the capsule, and its bar while hovered.
  Size panelSize() const;
  void applyFrame();
  void layOutZones();
  // The capsule, and the bar under it while hovered, as the skin draws them.
  std::vector<RoundedRect> visibleParts() const;
  void setHovered(bool on);
  void setClickThrough(bool on);

  void handleRect(const SkinRect& rect);
  void handleDrag(double dx, double dy, DragPhase phase);
  void handleClick(Point window);
  void handleSlide(Point window, DragPhase phase);
  // Sends an action unless this controller has gone meanwhile.
  std::function<void(std::string)> actionSender();

  SkinBridge& skin_;
  OverlayWindow& panel_;
  DisplayList& displays_;
  SettingsStore& settings_;
  DragGesture drag_;

  std::optional<DisplayInfo> screen_;
  CapsulePos pos_;
  CapsulePos dragStart_;
  Size capSize_;
  SkinRect rect_;
  Rect frame_;
  bool hovered_ = false;
  std::optional<double> leftAt_;
  bool sliding_ = false;
  bool dragging_ = false;
  bool clickThrough_ = true;
  double topInset_ = 0;
  double scale_ = 1;
  std::optional<std::string> chosenScreenID_;
  // Answers from the page may come after this controller is gone; they check this first.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tavi
