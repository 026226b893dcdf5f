#include "tray/AppIndicatorStatusItem.h"

#include <memory>
#include <string>
#include <utility>

#include "BuildConfig.h"
#include "base/AppInfo.h"
#include "base/Edition.h"
#include "outputs/Diag.h"
#include "tray/StatusIndicator.h"

namespace tavi {

namespace {

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kNoTrayHost = "트레이 없음 → 창에서 조작";

// The running application's id; the installed edition's, or the Korean one's from the build tree.
std::string applicationId() {
  if (GApplication* app = g_application_get_default())
    if (const char* id = g_application_get_application_id(app)) return id;
  return AppInfo::main().bundleIdentifier().value_or(std::string(build::krBundleId));
}

// A panel without a StatusNotifierWatcher shows no status item; the control window still works.
void reportMissingTrayHost() {
  g_autoptr(GError) error = nullptr;
  auto bus = GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
  if (!bus) {
    Diag::log(kNoTrayHost);
    return;
  }
  g_dbus_connection_call(
      bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", kWatcherName), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer) {
        g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
        gboolean owned = FALSE;
        if (reply) g_variant_get(reply, "(b)", &owned);
        if (!owned) Diag::log(kNoTrayHost);
      },
      nullptr);
}

}  // namespace

AppIndicatorStatusItem::AppIndicatorStatusItem(AppParts parts) : menu_(parts), faces_(parts.faces) {
  const std::string id = applicationId();
  // Panels recolour a symbolic icon to suit their own colours.
  const std::string icon = id + "-symbolic";
  indicator_ = newStatusIndicator(id, icon, AppInfo::main().iconFolder());
  const std::string appName = Edition::current().appName();
  app_indicator_set_icon_full(indicator_.get(), icon.c_str(), appName.c_str());
  app_indicator_set_title(indicator_.get(), appName.c_str());
  refresh();
  face_ = faces_.join([this] { refresh(); });
  app_indicator_set_status(indicator_.get(), APP_INDICATOR_STATUS_ACTIVE);
  reportMissingTrayHost();
}

AppIndicatorStatusItem::~AppIndicatorStatusItem() {
  faces_.leave(face_);
  if (sweep_) g_source_remove(sweep_);
  popup_.reset();
  indicator_ = {};  // leaves the tray and lets go of its menu
  tray_.reset();
  retired_.clear();
}

// Handlers first, so destroying the items runs none; the key groups last, as the items leave them
// while they are destroyed.
AppIndicatorStatusItem::MenuWidgets::~MenuWidgets() {
  handlers.clear();
  if (menu) gtk_widget_destroy(menu.get());
  menu = {};
  keys.clear();
}

void AppIndicatorStatusItem::refresh() {
  if (built_ && menu_.lines() == *built_) return;
  auto lines = menu_.lines(true);
  auto fresh = buildMenu(lines);
  app_indicator_set_menu(indicator_.get(), GTK_MENU(fresh->menu.get()));
  retire(std::exchange(tray_, std::move(fresh)));
  built_ = std::move(lines);
  ++rebuilds_;
}

// The tray's click is answered at once and carried out by a zero timeout on the next turn of the
// loop, on the item it named; a menu replaced in between must still be there to carry it out.
// Idle sources of low priority run only after every such timeout.
void AppIndicatorStatusItem::retire(std::unique_ptr<MenuWidgets> menu) {
  if (!menu) return;
  retired_.push_back(std::move(menu));
  if (sweep_) return;
  sweep_ = g_idle_add_full(
      G_PRIORITY_LOW,
      [](gpointer data) {
        auto* self = static_cast<AppIndicatorStatusItem*>(data);
        self->sweep_ = 0;
        self->retired_.clear();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
}

void AppIndicatorStatusItem::popUpMenu(GtkWidget* widget) {
  if (!widget) return;
  popup_.reset();
  popup_ = buildMenu(menu_.lines(true));
  GtkMenu* menu = GTK_MENU(popup_->menu.get());
  GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
  gtk_menu_attach_to_widget(menu, toplevel, nullptr);
  // A menu outliving the window it is attached to would detach from a freed widget later.
  popup_->handlers.push_back(connectSignal(toplevel, "destroy", [this](GtkWidget*) { popup_.reset(); }));

  if (GdkEvent* event = gtk_get_current_event()) {
    gtk_menu_popup_at_pointer(menu, event);
    gdk_event_free(event);
    return;
  }
  // Asked from a page's message, not from an event: the pointer's place over the view, or the
  // origin when the view has no window. GTK takes the menu's grab from a trigger event, so the
  // click in the page is given as one.
  GdkWindow* window = gtk_widget_get_window(widget);
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(widget));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  GdkRectangle at{0, 0, 1, 1};
  if (window && pointer)
    gdk_window_get_device_position(window, pointer, &at.x, &at.y, nullptr);
  else if (!window)
    window = gdk_get_default_root_window();
  std::unique_ptr<GdkEvent, decltype(&gdk_event_free)> click(gdk_event_new(GDK_BUTTON_PRESS), gdk_event_free);
  click->button.window = GDK_WINDOW(g_object_ref(window));
  click->button.send_event = TRUE;
  click->button.time = GDK_CURRENT_TIME;
  click->button.x = at.x;
  click->button.y = at.y;
  click->button.button = GDK_BUTTON_PRIMARY;
  if (pointer) gdk_event_set_device(click.get(), pointer);
  gtk_menu_popup_at_rect(menu, window, &at, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, click.get());
}

std::unique_ptr<AppIndicatorStatusItem::MenuWidgets> AppIndicatorStatusItem::buildMenu(
    const std::vector<StatusMenuLine>& lines) {
  auto widgets = std::make_unique<MenuWidgets>();
  widgets->menu = GObjectPtr<GtkWidget>::adopt(buildMenu(lines, *widgets));
  return widgets;
}

GtkWidget* AppIndicatorStatusItem::buildMenu(const std::vector<StatusMenuLine>& lines, MenuWidgets& widgets) {
  GtkWidget* menu = gtk_menu_new();
  for (const StatusMenuLine& line : lines) appendLine(menu, line, widgets);
  gtk_widget_show_all(menu);
  return menu;
}

void AppIndicatorStatusItem::appendLine(GtkWidget* menu, const StatusMenuLine& line, MenuWidgets& widgets) {
  if (line.separator) {
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
    return;
  }
  GtkWidget* item = line.mark == StatusMenuLine::Mark::none ? gtk_menu_item_new_with_label(line.title.c_str())
                                                            : gtk_check_menu_item_new_with_label(line.title.c_str());
  if (line.mark != StatusMenuLine::Mark::none) {
    // Drawn (and announced to the tray) as a radio choice, but with the mark the model gives: none
    // of them is marked when the chosen screen is gone.
    gtk_check_menu_item_set_draw_as_radio(GTK_CHECK_MENU_ITEM(item), line.mark == StatusMenuLine::Mark::radio);
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), line.marked);
  }
  gtk_widget_set_sensitive(item, line.enabled);
  if (!line.key.empty()) {
    // Through an accelerator group, so the tray shows the key too and it works in the open menu.
    GtkAccelGroup* keys = gtk_menu_get_accel_group(GTK_MENU(menu));
    if (!keys) {
      widgets.keys.push_back(GObjectPtr<GtkAccelGroup>::adopt(gtk_accel_group_new()));
      keys = widgets.keys.back().get();
      gtk_menu_set_accel_group(GTK_MENU(menu), keys);
    }
    gtk_widget_add_accelerator(item, "activate", keys, gdk_keyval_from_name(line.key.c_str()), GDK_CONTROL_MASK,
                               GTK_ACCEL_VISIBLE);
  }
  if (!line.submenu.empty()) gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), buildMenu(line.submenu, widgets));
  // Connected after the mark is set, so setting it is not taken for a choice.
  if (line.action)
    widgets.handlers.push_back(connectSignal(
        item, "activate",
        [this, marked = line.marked, action = line.action](GtkMenuItem* chosen) { choose(chosen, marked, action); }));
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
}

void AppIndicatorStatusItem::choose(GtkMenuItem* item, bool marked, const std::function<void()>& action) {
  if (restoring_) return;
  // The item flipped its own mark; the model decides the marks once the action has run.
  if (GTK_IS_CHECK_MENU_ITEM(item) && gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item)) != marked) {
    restoring_ = true;
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), marked);
    restoring_ = false;
  }
  // The action may rebuild this very menu; it runs after the signal that chose it, and both faces
  // show what it changed on the next turn.
  scheduler_.after(0, [this, action] {
    action();
    faces_.mark();
  });
}

}  // namespace tavi
