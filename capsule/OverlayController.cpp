/*
 * Places the capsule's panel on a display and keeps its pointer zones, hover state and
 * click-through in step with the geometry the skin reports. A change of display, choice or scale
 * goes through place(), which settles the screen before the unit, inset and position that depend
 * on it. Presses go from the panel to the drag gesture and come back as drags, clicks or volume
 * slides. Hover and click-through follow the pointer only when poll() is called; pollDue() tells
 * when a pending leave runs out. Positions are kept in base units, separately for each display.
 */
#include "capsule/OverlayController.h"

#include <algorithm>
#include <cmath>

#include "base/SettingsCatalogue.h"
#include "capsule/DragLayout.h"
#include "capsule/PanelSize.h"

namespace tavi {
namespace {

constexpr double kReferenceWidth = 1920;
// Inset changes smaller than this are rounding, not a panel appearing or going.
constexpr double kInsetTolerance = 0.5;
// The skin's corner radii in units (skin.css: 2.4rem and 3rem, a rem being ten units).
constexpr double kCapsuleRadius = 24;
constexpr double kMiniRadius = 30;

}  // namespace

OverlayController::OverlayController(SkinBridge& skin, OverlayWindow& panel, DisplayList& displays,
                                     SettingsStore& settings)
    : skin_(skin),
      panel_(panel),
      displays_(displays),
      settings_(settings),
      scale_(SettingsCatalogue::capsuleScale().stored(settings).value.get<double>()),
      chosenScreenID_(settings.string("screen")) {
  panel_.onPress = [this](Point window, Point screen) { drag_.press(window, screen); };
  panel_.onMotion = [this](Point window, Point screen) { drag_.move(window, screen); };
  panel_.onRelease = [this](Point window, Point screen) { drag_.release(window, screen); };
  panel_.onMenuRequest = [this] { panel_.popUpMenu(capsuleMenu()); };
  drag_.onDrag = [this](double dx, double dy, DragPhase phase) { handleDrag(dx, dy, phase); };
  drag_.onClick = [this](Point window) { handleClick(window); };
  drag_.slideZone = [this](Point window) { return rect_.vol.contains(window.x, window.y); };
  drag_.onSlide = [this](Point window, DragPhase phase) { handleSlide(window, phase); };
  skin_.onRect = [this](const SkinRect& rect) { handleRect(rect); };
  displays_.onChange = [this] { place(); };
  // Until the skin reports a size there is nothing to click.
  panel_.setClickThrough(true);
  place();
}

// The skin, panel and display list are held by reference and may live on; their callbacks capture
// `this`, so they are cleared here.
OverlayController::~OverlayController() {
  skin_.onRect = nullptr;
  onShownChange = nullptr;
  onFrameChange = nullptr;
  displays_.onChange = nullptr;
  panel_.onPress = nullptr;
  panel_.onMotion = nullptr;
  panel_.onRelease = nullptr;
  panel_.onMenuRequest = nullptr;
}

// The order matters: the unit, the inset, the settings key of the position and its limits all come
// from `screen_`. The limited position is not saved, so a display that is small for a while does
// not overwrite the stored place.
void OverlayController::place() {
  screen_ = pickScreen();
  skin_.setUnit(unit());
  if (screen_) topInset_ = insetFor(*screen_);
  pos_ = keptOnDisplay(storedPos());
  applyFrame();
}

// No key means the automatic choice, and the setting is then removed rather than stored empty.
void OverlayController::choose(std::optional<std::string> key) {
  chosenScreenID_ = std::move(key);
  if (chosenScreenID_)
    settings_.set("screen", *chosenScreenID_);
  else
    settings_.remove("screen");
  place();
}

void OverlayController::setScale(double scale) {
  scale_ = scale;
  settings_.set(SettingsCatalogue::capsuleScale().key, scale);
  place();
}

void OverlayController::resetPosition() {
  pos_ = {};
  savePos();
  applyFrame();
}

// One unit is one point on a display 1920 wide. At 2560 it is 1.33, so the default 24 from the
// right edge becomes 32 points. The capsule's scale is left out, so changing it does not alter
// what a stored position means.
double OverlayController::baseUnit() const { return screen_ ? screen_->frame.width / kReferenceWidth : 1; }

std::optional<DisplayInfo> OverlayController::pickScreen() const {
  const std::vector<DisplayInfo> all = displays_.displays();
  auto first = [&all](auto matches) -> std::optional<DisplayInfo> {
    auto it = std::find_if(all.begin(), all.end(), matches);
    return it == all.end() ? std::nullopt : std::optional(*it);
  };
  // A chosen display that is gone falls back to the automatic choice, and comes back with it.
  if (chosenScreenID_)
    if (auto chosen = first([this](const DisplayInfo& d) { return d.key == *chosenScreenID_; })) return chosen;
  // The projector rather than the laptop's own screen.
  if (auto external = first([](const DisplayInfo& d) { return !d.builtIn; })) return external;
  // Reached only when every display is built in.
  if (auto primary = first([](const DisplayInfo& d) { return d.primary; })) return primary;
  return all.empty() ? std::nullopt : std::optional(all.front());
}

std::string OverlayController::displayKey() const { return screen_ ? screen_->key : "main"; }

// Anything but an array of exactly two numbers gives the default position, so a damaged setting
// cannot put the capsule at a random place.
CapsulePos OverlayController::storedPos() const {
  const std::optional<nlohmann::json> stored = settings_.value("pos." + displayKey());
  if (!stored || !stored->is_array() || stored->size() != 2 || !(*stored)[0].is_number() ||
      !(*stored)[1].is_number())
    return {};
  return {(*stored)[0].get<double>(), (*stored)[1].get<double>()};
}

// Leaves room for the capsule or for `dragRoom`, whichever is larger. With an area of 1920 by
// 1080, a base unit of 1 and 300 by 100 to keep, r stays within 0 to 1620 and t within 0 to 980.
// The inner max keeps the upper limit from falling below 0 when the room exceeds the area, as
// std::clamp requires.
CapsulePos OverlayController::keptOnDisplay(CapsulePos pos) const {
  if (!screen_) return pos;
  const double base = baseUnit();
  const Rect area = usableArea();
  const double keepW = std::max(capSize_.width, dragRoom.width * unit());
  const double keepH = std::max(capSize_.height, dragRoom.height * unit());
  const double maxR = std::max(0.0, (area.width - keepW) / base);
  const double maxT = std::max(0.0, (area.height - keepH) / base);
  return {std::clamp(pos.r, 0.0, maxR), std::clamp(pos.t, 0.0, maxT)};
}

void OverlayController::savePos() { settings_.set("pos." + displayKey(), nlohmann::json::array({pos_.r, pos_.t})); }

double OverlayController::insetFor(const DisplayInfo& display) const {
  // Over a full-screen window the capsule may use the very top; otherwise it starts below whatever
  // the work area leaves out there.
  if (displays_.isFullScreen(display)) return 0;
  return std::max(0.0, display.workarea.minY() - display.frame.minY());
}

// Needs a display: callers check `screen_` first.
Rect OverlayController::usableArea() const {
  const Rect& frame = screen_->frame;
  return {frame.x, frame.y + topInset_, frame.width, frame.height - topInset_};
}

void OverlayController::applyFrame() {
  if (!screen_) return;
  const Rect area = usableArea();
  const Size size = panelSize();
  // For a right edge at 1920, r 24, a base unit of 1, a panel 340 wide and a pad of 20, x is 1920
  // − 24 − 320 = 1576. The capsule's right edge is then 1576 + 340 − 20 = 1896, which is 24 from
  // the display's edge.
  const double base = baseUnit();
  // The point `pad` in from the panel's top right is the capsule's top-right corner.
  frame_ = {area.maxX() - pos_.r * base - (size.width - pad), area.minY() + pos_.t * base - pad, size.width,
            size.height};
  panel_.setFrame(frame_);
  // Comes after `frame_` is set, because the zones and visible parts are measured from the panel's
  // size.
  layOutZones();
  if (onFrameChange) onFrameChange();
}

Size OverlayController::panelSize() const { return PanelSize::size(rect_.hover, capSize_, pad, hovered_); }

void OverlayController::layOutZones() {
  panel_.setPointerZones(layoutDrag({frame_.width, frame_.height}, rect_, capSize_, hovered_, pad));
  panel_.setVisibleParts(visibleParts());
}

std::vector<RoundedRect> OverlayController::visibleParts() const {
  if (capSize_.width < 1 || capSize_.height < 1) return {};
  // A hover size narrower than the capsule, such as one not reported yet, is not used, so the
  // capsule's own size stays in force.
  const bool grown = hovered_ && rect_.hover.width >= capSize_.width;
  const Size size = grown ? rect_.hover : capSize_;
  const Rect area{frame_.width - pad - size.width, pad, size.width, size.height};
  // Minimized, the capsule is one rounded shape, without a separate bar.
  if (rect_.mini) return {{area, kMiniRadius * unit()}};
  const double radius = kCapsuleRadius * unit();
  std::vector<RoundedRect> parts{{{area.maxX() - capSize_.width, pad, capSize_.width, capSize_.height}, radius}};
  if (grown && size.height > capSize_.height && rect_.bar.width >= 1 && rect_.bar.height >= 1)
    parts.push_back(
        {{area.maxX() - rect_.bar.width, area.maxY() - rect_.bar.height, rect_.bar.width, rect_.bar.height}, radius});
  return parts;
}

void OverlayController::setHovered(bool on) {
  if (on == hovered_) return;
  // Read before `hovered_` changes, since panelSize() depends on it.
  const Size before = panelSize();
  hovered_ = on;
  leftAt_.reset();
  skin_.setHover(on);
  // The panel grows under the bar while it shows and shrinks back to the capsule after.
  if (panelSize() != before)
    applyFrame();
  else
    layOutZones();
}

void OverlayController::setClickThrough(bool on) {
  if (on == clickThrough_) return;
  clickThrough_ = on;
  panel_.setClickThrough(on);
}

void OverlayController::poll(double now) {
  // While a drag or slide runs, hover and click-through stay as they are, so a pointer that slips
  // off the capsule does not lose the panel halfway.
  if (dragging_ || sliding_) return;
  if (capSize_.width < 1) {
    setClickThrough(true);
    setHovered(false);
    return;
  }
  const Point mouse = panel_.pointerLocation();
  const Point local{mouse.x - frame_.x, mouse.y - frame_.y};
  const Rect capsule{frame_.width - pad - capSize_.width, pad, capSize_.width, capSize_.height};
  bool inside = capsule.contains(local);
  // The strip counts only once the capsule is hovered: a pointer coming from below must reach the
  // capsule itself to open the bar.
  if (!inside && hovered_) {
    // The strip the hover state adds under the capsule, right-aligned.
    const double extra = std::max(0.0, rect_.hover.height - capSize_.height);
    inside = Rect{capsule.maxX() - rect_.bar.width, capsule.maxY(), rect_.bar.width, extra}.contains(local);
  }
  if (inside) {
    leftAt_.reset();
    setHovered(true);
  }
  if (hovered_) {
    // In the page's coordinates, which follow the panel's left edge when hovering widened it.
    skin_.pointer(mouse.x - frame_.x, mouse.y - frame_.y);
    if (!inside) {
      // The first poll outside only notes the time, and a later one ends the hover when
      // `hoverGrace` has passed. Coming back inside before that clears the note. Click-through
      // does not wait: it is switched on at the first poll outside.
      if (!leftAt_)
        leftAt_ = now;
      else if (now - *leftAt_ >= hoverGrace)
        setHovered(false);
    }
  }
  setClickThrough(!inside);
}

// The earliest time at which poll() can end the hover, so the caller knows when to poll even if
// the pointer rests. None while no leave is pending.
std::optional<double> OverlayController::pollDue() const {
  if (!hovered_ || !leftAt_) return std::nullopt;
  return *leftAt_ + hoverGrace;
}

void OverlayController::updateInset() {
  // A new inset would shift the capsule away from the pointer during a drag.
  if (!screen_ || dragging_) return;
  // The desktop's panels may have changed since the display was picked.
  for (const DisplayInfo& display : displays_.displays())
    if (display.key == screen_->key) {
      screen_ = display;
      break;
    }
  const double inset = insetFor(*screen_);
  if (std::abs(inset - topInset_) <= kInsetTolerance) return;
  // `pos_` stays the same, but it counts from below the inset: when the inset goes from 0 to 32,
  // the capsule moves down by 32 points.
  topInset_ = inset;
  applyFrame();
}

std::vector<MenuEntry> OverlayController::capsuleMenu() {
  const bool english = SkinBridge::lang(settings_) == "en";
  auto entry = [send = actionSender()](const char* title, std::string action) {
    return MenuEntry{title, [send, action] { send(action); }};
  };
  return {entry(english ? "Close" : "닫기", "close"), entry(english ? "Minimize" : "작게 줄이기", "minimize")};
}

void OverlayController::handleRect(const SkinRect& rect) {
  // The old size and shown state are read before the new geometry replaces them. Listeners hear of
  // a change in being shown only after the frame and zones are up to date.
  const Size before = panelSize();
  const bool wasShown = shown();
  rect_ = rect;
  capSize_ = rect.cap;
  if (panelSize() != before)
    applyFrame();
  else
    layOutZones();
  if (shown() != wasShown && onShownChange) onShownChange(shown());
}

void OverlayController::handleDrag(double dx, double dy, DragPhase phase) {
  if (phase == DragPhase::began) {
    dragging_ = true;
    dragStart_ = pos_;
    return;
  }
  if (screen_) {
    const double base = baseUnit();
    // r grows to the left, so dx is subtracted; with a base unit of 2, a move of 100 points to the
    // left turns r 24 into 74. Counting from the start of the drag rather than from the last step
    // keeps the limits from adding up: a pointer that overshoots the edge and returns finds the
    // capsule under it again.
    pos_ = keptOnDisplay({dragStart_.r - dx / base, dragStart_.t + dy / base});
    applyFrame();
  }
  // Also without a display, so hover polling resumes and the place is kept under "pos.main".
  if (phase == DragPhase::ended) {
    dragging_ = false;
    savePos();
  }
}

void OverlayController::handleClick(Point window) {
  // The skin answers through a callback, which may come after this object is gone, so it holds the
  // guarded sender and not `this`.
  skin_.hit(window.x, window.y, [send = actionSender()](const std::string& answer) {
    // The capsule's plain body answers "cap": a click there does nothing.
    if (!answer.empty() && answer != "cap") send(answer);
  });
}

void OverlayController::handleSlide(Point window, DragPhase phase) {
  // The skin hears of the slide before the first volume is sent and of its end after the last.
  // `sliding_` holds off poll() in between.
  if (phase == DragPhase::began) {
    sliding_ = true;
    skin_.slide(true);
  }
  if (auto volume = rect_.vol.value(window.x, phase == DragPhase::began))
    if (onVolume) onVolume(*volume);
  if (phase == DragPhase::ended) {
    sliding_ = false;
    skin_.slide(false);
  }
}

// Menu entries and skin answers can outlive this object. The weak pointer expires with `alive_`,
// and it is tested before any member is touched, so a late action is dropped. `onAction` is read
// at the time of sending, so a handler set later is still used.
std::function<void(std::string)> OverlayController::actionSender() {
  return [this, alive = std::weak_ptr<bool>(alive_)](std::string action) {
    if (alive.expired() || !onAction) return;
    onAction(std::move(action));
  };
}

}  // namespace tavi
