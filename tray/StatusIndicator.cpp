#include "tray/StatusIndicator.h"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator-enum-types.h>

#include <vector>

#include "platform/IconFolder.h"
#include "platform/Signal.h"

// GtkStatusIcon is the only XEmbed tray icon GTK 3 has; it is deprecated with no successor on X11.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace tavi {

namespace {

struct TaviStatusIndicator {
  AppIndicator parent;
};

struct TaviStatusIndicatorClass {
  AppIndicatorClass parentClass;
};

GType tavi_status_indicator_get_type();
G_DEFINE_TYPE(TaviStatusIndicator, tavi_status_indicator, APP_INDICATOR_TYPE)

// Shows the indicator's status on the tray icon: hidden while passive, the attention icon when asked.
void showStatus(AppIndicator* indicator, GtkStatusIcon* icon) {
  const AppIndicatorStatus status = app_indicator_get_status(indicator);
  const char* name = status == APP_INDICATOR_STATUS_ATTENTION ? app_indicator_get_attention_icon(indicator)
                                                              : app_indicator_get_icon(indicator);
  if (name) gtk_status_icon_set_from_icon_name(icon, name);
  gtk_status_icon_set_visible(icon, status != APP_INDICATOR_STATUS_PASSIVE);
}

// The icons of our own theme folder, looked up by the tray icon through GTK's default theme.
void addThemePath(AppIndicator* indicator) {
  if (const char* path = app_indicator_get_icon_theme_path(indicator)) addIconFolder(path);
}

void popUpMenu(AppIndicator* indicator) {
  if (GtkMenu* menu = app_indicator_get_menu(indicator)) gtk_menu_popup_at_pointer(menu, nullptr);
}

// Left unnamed: naming a shown icon (and a new one is shown at once) re-creates its window.
// The library's own unfallback hides it and lets it go, which drops the handlers kept on it.
GtkStatusIcon* makeTrayIcon(AppIndicator* indicator) {
  GtkStatusIcon* icon = gtk_status_icon_new();
  if (const char* title = app_indicator_get_title(indicator)) gtk_status_icon_set_title(icon, title);
  addThemePath(indicator);
  showStatus(indicator, icon);

  auto* handlers = new std::vector<SignalConnection>();
  for (const char* change : {APP_INDICATOR_SIGNAL_NEW_ICON, APP_INDICATOR_SIGNAL_NEW_ATTENTION_ICON})
    handlers->push_back(connectSignal(indicator, change, [icon](AppIndicator* from) { showStatus(from, icon); }));
  handlers->push_back(connectSignal(indicator, APP_INDICATOR_SIGNAL_NEW_STATUS,
                                    [icon](AppIndicator* from, const char*) { showStatus(from, icon); }));
  handlers->push_back(connectSignal(icon, "activate", [indicator](GtkStatusIcon*) { popUpMenu(indicator); }));
  handlers->push_back(
      connectSignal(icon, "popup-menu", [indicator](GtkStatusIcon*, guint, guint) { popUpMenu(indicator); }));
  g_object_set_data_full(G_OBJECT(icon), "tavi-handlers", handlers,
                         [](gpointer data) { delete static_cast<std::vector<SignalConnection>*>(data); });
  return icon;
}

void tavi_status_indicator_class_init(TaviStatusIndicatorClass* klass) {
  APP_INDICATOR_CLASS(klass)->fallback = makeTrayIcon;
}

void tavi_status_indicator_init(TaviStatusIndicator*) {}

}  // namespace

GObjectPtr<AppIndicator> newStatusIndicator(const std::string& id, const std::string& iconName,
                                            const std::optional<std::string>& iconThemePath) {
  g_autoptr(GEnumClass) categories = G_ENUM_CLASS(g_type_class_ref(APP_INDICATOR_TYPE_INDICATOR_CATEGORY));
  const char* category = g_enum_get_value(categories, APP_INDICATOR_CATEGORY_APPLICATION_STATUS)->value_nick;
  return GObjectPtr<AppIndicator>::adopt(APP_INDICATOR(
      g_object_new(tavi_status_indicator_get_type(), "id", id.c_str(), "category", category, "icon-name",
                   iconName.c_str(), "icon-theme-path", iconThemePath ? iconThemePath->c_str() : nullptr, nullptr)));
}

}  // namespace tavi

G_GNUC_END_IGNORE_DEPRECATIONS
