#pragma once

#include <gdk/gdk.h>

#include <optional>
#include <vector>

#include "shortcuts/HotKeyService.h"

namespace tavi {

// Global shortcuts as passive key grabs on the X11 root window. X counts Caps Lock and Num Lock
// as modifiers, so each combination is grabbed once per lock state. Under another display
// backend every registration fails.
class X11HotKeyService final : public HotKeyService {
 public:
  X11HotKeyService();
  ~X11HotKeyService() override;
  X11HotKeyService(const X11HotKeyService&) = delete;
  X11HotKeyService& operator=(const X11HotKeyService&) = delete;

  bool registerHotKey(int code, bool shift, int id) override;
  void unregisterHotKey(int id) override;

 private:
  struct Grab {
    int id;
    int code;
    unsigned modifiers;  // without lock bits
  };

  static GdkFilterReturn filter(GdkXEvent* xevent, GdkEvent* event, gpointer self);
  std::optional<int> grabbedId(unsigned code, unsigned state) const;
  // Asks for every lock variant of the grab at once; false when the server refused any.
  bool grab(const Grab& grab) const;
  void ungrab(const Grab& grab) const;
  std::vector<unsigned> lockVariants() const;

  GdkDisplay* display_ = nullptr;  // null unless the display is X11
  GdkWindow* root_ = nullptr;
  unsigned lockBits_ = 0;  // Caps Lock and whichever modifier carries Num Lock
  std::vector<Grab> grabs_;
};

}  // namespace tavi
