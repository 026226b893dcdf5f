/*
 * Stores shortcuts in GSettings in two places that must agree: a list of paths, and one small
 * settings object at each path. add() fills the object before listing its path, and remove()
 * unlists the path before clearing the object, so a listed path has its values throughout. Ids are
 * the last part of a path, converted by pathOf() and idOf(). list_ stays empty when the schemas
 * are missing, and every public operation on the object checks it first.
 */
#include "shortcuts/GSettingsCustomShortcuts.h"

#include <algorithm>

namespace tavi {

namespace {

constexpr const char* kListSchema = "org.gnome.settings-daemon.plugins.media-keys";
constexpr const char* kEntrySchema = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
constexpr const char* kListKey = "custom-keybindings";
constexpr const char* kFolder = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/";

std::string pathOf(const std::string& id) { return kFolder + id + "/"; }

// The last part of an entry's path; entries outside the usual folder keep theirs too.
std::string idOf(const std::string& path) {
  // ".../custom-keybindings/custom0/" is trimmed of its closing slash and gives "custom0". A path
  // without any slash is returned whole, because npos + 1 wraps to 0.
  std::string trimmed = path;
  while (!trimmed.empty() && trimmed.back() == '/') trimmed.pop_back();
  return trimmed.substr(trimmed.rfind('/') + 1);
}

std::vector<std::string> paths(GSettings* list) {
  std::vector<std::string> out;
  g_auto(GStrv) values = g_settings_get_strv(list, kListKey);
  for (char** p = values; p && *p; ++p) out.emplace_back(*p);
  return out;
}

// The array borrows the strings of `values` and ends with the null that GSettings needs to find
// its end; an empty vector writes an empty list.
bool writePaths(GSettings* list, const std::vector<std::string>& values) {
  std::vector<const char*> raw;
  for (const auto& v : values) raw.push_back(v.c_str());
  raw.push_back(nullptr);
  return g_settings_set_strv(list, kListKey, raw.data());
}

// The schema must be installed, which callers ensure through schemasInstalled() or list_. `path`
// is null for the list, whose schema has a fixed path, and is required for an entry, whose schema
// is relocatable. The caller owns the returned reference.
GSettings* newSettings(const char* schema, GSettingsBackend* backend, const char* path) {
  g_autoptr(GSettingsSchema) found = g_settings_schema_source_lookup(g_settings_schema_source_get_default(), schema, TRUE);
  return g_settings_new_full(found, backend, path);
}

}  // namespace

bool GSettingsCustomShortcuts::schemasInstalled() {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (!source) return false;
  g_autoptr(GSettingsSchema) list = g_settings_schema_source_lookup(source, kListSchema, TRUE);
  g_autoptr(GSettingsSchema) entry = g_settings_schema_source_lookup(source, kEntrySchema, TRUE);
  // The key is checked as well as the schema, since reading a key that a schema lacks also aborts
  // the process.
  return list && entry && g_settings_schema_has_key(list, kListKey);
}

GSettingsCustomShortcuts::GSettingsCustomShortcuts(GSettingsBackend* backend)
    : backend_(GObjectPtr<GSettingsBackend>::ref(backend)) {
  if (schemasInstalled()) list_ = GObjectPtr<GSettings>::adopt(newSettings(kListSchema, backend, nullptr));
}

GObjectPtr<GSettings> GSettingsCustomShortcuts::entrySettings(const std::string& id) const {
  return GObjectPtr<GSettings>::adopt(newSettings(kEntrySchema, backend_.get(), pathOf(id).c_str()));
}

std::vector<std::string> GSettingsCustomShortcuts::ids() const {
  std::vector<std::string> out;
  if (!list_) return out;
  for (const auto& path : paths(list_.get())) out.push_back(idOf(path));
  return out;
}

bool GSettingsCustomShortcuts::add(const std::vector<Entry>& entries) {
  if (!list_) return false;
  // Starting from the current paths keeps the shortcuts that others put in the list.
  std::vector<std::string> list = paths(list_.get());
  for (const Entry& entry : entries) {
    auto settings = entrySettings(entry.id);
    // Written before the list names it, so the desktop never sees a half-made shortcut.
    if (!g_settings_set_string(settings.get(), "name", entry.name.c_str()) ||
        !g_settings_set_string(settings.get(), "command", entry.command.c_str()) ||
        !g_settings_set_string(settings.get(), "binding", entry.binding.c_str()))
      return false;
    // An id that is already listed gets its values overwritten but no second place in the list.
    if (std::find(list.begin(), list.end(), pathOf(entry.id)) == list.end()) list.push_back(pathOf(entry.id));
  }
  const bool written = writePaths(list_.get(), list);
  // GSettings queues its writes; this waits for them, so they are not lost if the process exits
  // soon after.
  g_settings_sync();
  return written;
}

bool GSettingsCustomShortcuts::remove(const std::vector<std::string>& ids) {
  if (!list_) return false;
  std::vector<std::string> list = paths(list_.get());
  // Matching goes by id, so paths whose ids were not asked for stay, in their order.
  std::erase_if(list, [&](const std::string& path) { return std::find(ids.begin(), ids.end(), idOf(path)) != ids.end(); });
  const bool written = writePaths(list_.get(), list);
  for (const auto& id : ids) {
    auto settings = entrySettings(id);
    // Resetting drops the stored values instead of writing empty ones. The return value reports
    // only the list write, not these resets.
    for (const char* key : {"name", "command", "binding"}) g_settings_reset(settings.get(), key);
  }
  g_settings_sync();
  return written;
}

}  // namespace tavi
