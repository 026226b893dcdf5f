#pragma once

#include <gtk/gtk.h>

#include <vector>

#include "music/PlayerPanel.h"
#include "platform/GObjectPtr.h"
#include "platform/Signal.h"

namespace tavi {

// The player's window: titled, minimizable, neither resizable nor closable, on every workspace,
// never focused (it neither accepts the keyboard nor takes it when it appears).
class GtkPlayerPanel final : public PlayerPanel {
 public:
  // `content` is shown at `contentSize`; the panel holds a reference to it.
  GtkPlayerPanel(GtkWidget* content, Size contentSize);
  ~GtkPlayerPanel() override;
  GtkPlayerPanel(const GtkPlayerPanel&) = delete;
  GtkPlayerPanel& operator=(const GtkPlayerPanel&) = delete;

  void orderFront() override;
  void minimize() override;
  void restore() override;
  bool isVisible() const override;
  bool isMinimized() const override;
  Size frameSize(Size content) const override;
  // Anchored at its lower right corner: the window manager's frame, unknown until the panel is
  // first shown, grows up and to the left.
  void setFrame(Rect frame) override;

  GtkWindow* window() const { return GTK_WINDOW(window_.get()); }

 private:
  // Restores and raises the panel without giving it the keyboard.
  void bringUp();
  // What the window manager's frame adds to the content; measured while the panel is shown.
  Size decoration() const;

  GObjectPtr<GtkWidget> window_;
  GObjectPtr<GtkWidget> content_;
  Size contentSize_;
  bool minimized_ = false;
  mutable Size decoration_;
  std::vector<SignalConnection> connections_;
};

}  // namespace tavi
