#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <vector>

#include "capsule/CursorKind.h"
#include "capsule/DragLayout.h"
#include "capsule/OverlayWindow.h"
#include "platform/GObjectPtr.h"
#include "platform/Signal.h"

namespace tavi {

// The capsule's floating window, an unmanaged popup: borderless and transparent, above every
// window on every workspace, off the task bar, never focused. It holds the skin's web view and,
// over the capsule, an invisible pointer view that takes the presses; everywhere else clicks go
// through to the windows below.
class OverlayPanel final : public OverlayWindow {
 public:
  // `content` is the skin's web view; the panel holds a reference to it.
  explicit OverlayPanel(GtkWidget* content);
  ~OverlayPanel() override;
  OverlayPanel(const OverlayPanel&) = delete;
  OverlayPanel& operator=(const OverlayPanel&) = delete;

  void setFrame(Rect frame) override;
  void setClickThrough(bool on) override;
  void setPointerZones(const DragLayout& layout) override;
  void setVisibleParts(const std::vector<RoundedRect>& parts) override;
  Point pointerLocation() const override;
  void popUpMenu(const std::vector<MenuEntry>& entries) override;

  GtkWidget* window() const { return window_.get(); }
  // The cursor shown over the pointer view since the pointer last moved there.
  std::optional<CursorKind> cursor() const { return cursor_; }
  bool clickThrough() const { return clickThrough_; }

 private:
  void buildWindow();
  // Raises the panel again whenever the window manager restacks or maps a window.
  void keepOnTop();
  static GdkFilterReturn filter(GdkXEvent* xevent, GdkEvent* event, gpointer self);
  // Moves and sizes the window over the part of the panel it covers.
  void placeWindow();
  void placePointerView();
  void applyInputShape();
  // Without a compositing manager transparent pixels are black: the panel is cut to the parts.
  void applyVisibleShape();
  // The panel's top left on the desktop, wherever the window starts.
  Point windowOrigin() const;
  // A desktop point of an event, in the panel and on the desktop.
  std::pair<Point, Point> locate(double xRoot, double yRoot) const;
  bool handleButton(const GdkEventButton* event);
  void handleMotion(const GdkEventMotion* event);
  void showCursor(Point window);

  GObjectPtr<GtkWidget> window_;
  GdkWindow* root_ = nullptr;  // null unless the display is X11
  GObjectPtr<GtkWidget> content_;
  GtkWidget* stage_ = nullptr;
  // The pointer view: an input-only window over the capsule.
  GtkWidget* pointerView_ = nullptr;
  GObjectPtr<GdkCursor> grabCursor_;
  GObjectPtr<GdkCursor> pointerCursor_;
  DragLayout layout_;
  std::vector<RoundedRect> parts_;
  Rect frame_;
  // KWin under Wayland takes every click over an Xwayland window, whatever its shapes say, so
  // there the window covers only the drawn parts and the page is offset by the cut.
  bool cropped_ = false;
  // The part of the panel the window covers, in the panel's pixels.
  cairo_rectangle_int_t crop_{0, 0, 1, 1};
  bool clickThrough_ = true;
  bool shown_ = false;
  std::optional<CursorKind> cursor_;
  GObjectPtr<GtkWidget> menu_;
  std::vector<SignalConnection> menuActions_;
  std::vector<SignalConnection> connections_;
};

}  // namespace tavi
