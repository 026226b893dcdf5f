#include "capsule/OverlayTimers.h"

#include <gdk/gdkx.h>

#include <algorithm>

#include "platform/X11Display.h"

namespace tavi {
namespace {

constexpr guint kFallbackPollMs = 1000 / 30;
constexpr guint kInsetMs = 1000;
// How much later than a second the own check waits after a tick made it: a tick a little late
// still comes first.
constexpr guint kTickSlackMs = 250;
// A program that just came to the front may still be entering full screen.
constexpr guint kAfterActivationMs = 300;

double seconds(gint64 microseconds) { return static_cast<double>(microseconds) / G_USEC_PER_SEC; }

// Runs a member once after `ms`, clearing the source's id first.
template <void (OverlayTimers::*Task)(), guint OverlayTimers::*Source>
gboolean once(gpointer self) {
  auto* timers = static_cast<OverlayTimers*>(self);
  timers->*Source = 0;
  (timers->*Task)();
  return G_SOURCE_REMOVE;
}

}  // namespace

OverlayTimers::OverlayTimers(OverlayController& overlay) : overlay_(overlay) {
  motion_.onMotion = [this] { pollSoon(); };
  overlay_.onShownChange = [this](bool shown) { shownChanged(shown); };
  overlay_.onFrameChange = [this] { pollSoon(); };
  shownChanged(overlay_.shown());

  GdkDisplay* display = defaultX11Display();
  if (!display) return;
  root_ = rootWindow(display);
  activeAtom_ = gdk_x11_get_xatom_by_name_for_display(display, "_NET_ACTIVE_WINDOW");
  desktopAtom_ = gdk_x11_get_xatom_by_name_for_display(display, "_NET_CURRENT_DESKTOP");
  // Added to what others select on the root window, not replacing it.
  gdk_window_set_events(root_, GdkEventMask(gdk_window_get_events(root_) | GDK_PROPERTY_CHANGE_MASK));
  gdk_window_add_filter(root_, &OverlayTimers::filter, this);
}

OverlayTimers::~OverlayTimers() {
  overlay_.onShownChange = nullptr;
  overlay_.onFrameChange = nullptr;
  if (root_) gdk_window_remove_filter(root_, &OverlayTimers::filter, this);
  for (guint source : {pollSoon_, graceEnd_, fallbackPoll_, insetTimer_, activationCheck_})
    if (source) g_source_remove(source);
}

GdkFilterReturn OverlayTimers::filter(GdkXEvent* xevent, GdkEvent*, gpointer self) {
  const auto* event = static_cast<const XEvent*>(xevent);
  auto* timers = static_cast<OverlayTimers*>(self);
  if (event->type != PropertyNotify) return GDK_FILTER_CONTINUE;
  if (event->xproperty.atom == timers->desktopAtom_) timers->overlay_.updateInset();
  if (event->xproperty.atom == timers->activeAtom_) timers->checkInsetSoon();
  return GDK_FILTER_CONTINUE;
}

void OverlayTimers::checkInsetSoon() {
  if (activationCheck_) g_source_remove(activationCheck_);
  activationCheck_ = g_timeout_add(kAfterActivationMs, [](gpointer self) -> gboolean {
    auto* timers = static_cast<OverlayTimers*>(self);
    timers->activationCheck_ = 0;
    timers->overlay_.updateInset();
    return G_SOURCE_REMOVE;
  }, this);
}

void OverlayTimers::shownChanged(bool shown) {
  if (motion_.available()) {
    motion_.setWatching(shown);
  } else if (shown && !fallbackPoll_) {
    fallbackPoll_ = g_timeout_add(kFallbackPollMs, [](gpointer self) -> gboolean {
      static_cast<OverlayTimers*>(self)->poll();
      return G_SOURCE_CONTINUE;
    }, this);
  } else if (!shown && fallbackPoll_) {
    g_source_remove(fallbackPoll_);
    fallbackPoll_ = 0;
  }
  // Nothing to keep clear while nothing shows; the capsule's appearing checks at once.
  if (shown && !insetTimer_) {
    armSecond(kInsetMs);
  } else if (!shown && insetTimer_) {
    g_source_remove(insetTimer_);
    insetTimer_ = 0;
  }
  // The capsule may appear under the pointer; once gone, its last hover state is cleared.
  if (shown) overlay_.updateInset();
  poll();
}

void OverlayTimers::secondPassed() {
  if (!insetTimer_) return;  // the capsule is hidden
  overlay_.updateInset();
  armSecond(kInsetMs + kTickSlackMs);
}

void OverlayTimers::ownSecond() {
  overlay_.updateInset();
  armSecond(kInsetMs);
}

void OverlayTimers::armSecond(guint ms) {
  if (insetTimer_) g_source_remove(insetTimer_);
  insetTimer_ = g_timeout_add(ms, &once<&OverlayTimers::ownSecond, &OverlayTimers::insetTimer_>, this);
}

void OverlayTimers::pollSoon() {
  if (pollSoon_) return;
  const gint64 since = (g_get_monotonic_time() - lastPoll_) / 1000;
  const auto wait = static_cast<guint>(std::clamp<gint64>(frameMs - since, 0, frameMs));
  pollSoon_ = g_timeout_add(wait, &once<&OverlayTimers::poll, &OverlayTimers::pollSoon_>, this);
}

void OverlayTimers::poll() {
  lastPoll_ = g_get_monotonic_time();
  overlay_.poll(seconds(lastPoll_));
  if (graceEnd_) {
    g_source_remove(graceEnd_);
    graceEnd_ = 0;
  }
  if (const std::optional<double> due = overlay_.pollDue()) {
    const double wait = std::max(0.0, *due - seconds(g_get_monotonic_time()));
    graceEnd_ = g_timeout_add(static_cast<guint>(wait * 1000) + 1, &once<&OverlayTimers::poll, &OverlayTimers::graceEnd_>,
                              this);
  }
}

}  // namespace tavi
