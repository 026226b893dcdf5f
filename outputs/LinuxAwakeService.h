#pragma once

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "outputs/AwakeService.h"
#include "platform/GObjectPtr.h"

namespace tavi {

// Keeps the display awake through every channel a Linux desktop may listen to, all at once: the
// freedesktop screen saver on the session bus, GNOME's session manager (through the
// GtkApplication) and the X server's own screen saver. A hold counts when any of them took it.
// Holds still open when the service dies are left to the desktop, which drops them with the
// process.
class LinuxAwakeService final : public AwakeService {
 public:
  // The application's: its edition's name, its GtkApplication (may be null) and the default
  // display when it is X11.
  explicit LinuxAwakeService(GtkApplication* app);
  // `app` and `x11Display` (see defaultX11Display()) may be null: that channel is then skipped.
  LinuxAwakeService(std::string applicationName, GtkApplication* app, GdkDisplay* x11Display);

  std::optional<std::uint32_t> hold(const std::string& reason) override;
  void release(std::uint32_t id) override;
  void keep(std::uint32_t id, const std::string& reason) override;

 private:
  // What one hold obtained, so that release undoes exactly that.
  struct Hold {
    std::optional<std::uint32_t> screenSaverCookie;
    std::optional<guint> sessionCookie;
    bool xSuspended = false;
  };

  std::optional<std::uint32_t> inhibitScreenSaver(const std::string& reason);
  std::optional<guint> inhibitSession(const std::string& reason);
  bool suspendXScreenSaver(bool suspend);

  std::string applicationName_;
  GObjectPtr<GtkApplication> app_;
  GObjectPtr<GdkDisplay> x11Display_;
  // The screen saver drops an inhibition when its connection closes, so one connection is kept.
  GObjectPtr<GDBusConnection> sessionBus_;
  bool xCanSuspend_ = false;
  std::map<std::uint32_t, Hold> holds_;
  std::uint32_t lastId_ = 0;
};

}  // namespace tavi
