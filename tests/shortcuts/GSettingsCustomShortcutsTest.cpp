/*
 * Adds and removes GNOME custom keybindings through GSettingsCustomShortcuts, then reads them back
 * with plain GSettings calls, so the class is not checked by its own reading code. Both sides
 * share one key file backend in a temporary folder. The macro has to come before the include,
 * since GIO's backend header refuses to compile without it.
 */
#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gsettingsbackend.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shortcuts/GSettingsCustomShortcuts.h"
#include "shortcuts/ShortcutSetup.h"
#include "tests/support/ReadFile.h"
#include "tests/support/TempDir.h"

namespace tavi {
namespace {

// Ends in a slash because ids are appended directly, and a GSettings path must itself end in one:
// custom0 becomes this folder plus "custom0/".
constexpr const char* kFolder = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/";

// GNOME's real schemas over a key file of the test's own, so the session's settings stay untouched.
class GSettingsCustomShortcutsTest : public testing::Test {
 protected:
  // GSettings aborts the whole process when a schema is missing, so the check has to come before
  // anything opens one.
  void SetUp() override {
    if (!GSettingsCustomShortcuts::schemasInstalled())
      GTEST_SKIP() << "gnome-settings-daemon-common's schemas are not installed";
    backend_ = g_keyfile_settings_backend_new((dir_ / "keyfile").c_str(), "/", nullptr);
    shortcuts_.emplace(backend_);
  }
  // Runs after a skipped SetUp too, when backend_ is still null. The shortcuts go first, while the
  // fixture still holds its reference to the backend.
  void TearDown() override {
    shortcuts_.reset();
    if (backend_) g_object_unref(backend_);
  }

  std::vector<std::string> listed() {
    g_autoptr(GSettings) list =
        g_settings_new_with_backend("org.gnome.settings-daemon.plugins.media-keys", backend_);
    g_auto(GStrv) paths = g_settings_get_strv(list, "custom-keybindings");
    // The strings are copied into the vector before paths is freed on return.
    return {paths, paths + g_strv_length(paths)};
  }
  // The entry schema has no fixed path, so each id needs its own. A key that was never written, or
  // was reset, reads as the schema's default.
  std::string entryKey(const std::string& id, const char* key) {
    g_autoptr(GSettings) entry = g_settings_new_with_backend_and_path(
        "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding", backend_, (kFolder + id + "/").c_str());
    g_autofree char* value = g_settings_get_string(entry, key);
    return value;
  }

  test::TempDir dir_;
  GSettingsBackend* backend_ = nullptr;
  std::optional<GSettingsCustomShortcuts> shortcuts_;
};

TEST_F(GSettingsCustomShortcutsTest, WritesEntriesGnomeReadsAndRemovesOnlyThose) {
  // The teacher's own shortcut, made as GNOME's settings make them.
  ASSERT_TRUE(shortcuts_->add({{"custom0", "Terminal", "gnome-terminal", "<Super>t"}}));
  const auto entries = ShortcutSetup::entries("/opt/tavi/bin/daveviduz", "daveviduz");
  ASSERT_TRUE(shortcuts_->add(entries));

  std::vector<std::string> expected = {std::string(kFolder) + "custom0/"};
  for (const auto& e : entries) expected.push_back(kFolder + e.id + "/");
  EXPECT_EQ(listed(), expected);
  // The one existing shortcut plus our eight.
  EXPECT_EQ(shortcuts_->ids().size(), 9u);
  EXPECT_EQ(entryKey("daveviduz-take-5", "binding"), "<Shift><Control><Alt>5");
  EXPECT_EQ(entryKey("daveviduz-take-5", "name"), entries[4].name);

  // GNOME splits the command as a shell would: the program and one link.
  const std::string command = entryKey("daveviduz-take-5", "command");
  int argc = 0;
  // Must start as null: it is freed on leaving the scope, even if parsing fails and never sets it.
  g_auto(GStrv) argv = nullptr;
  ASSERT_TRUE(g_shell_parse_argv(command.c_str(), &argc, &argv, nullptr));
  EXPECT_EQ(std::vector<std::string>(argv, argv + argc),
            (std::vector<std::string>{"/opt/tavi/bin/daveviduz", "daveviduz://adjust?min=-5"}));

  std::vector<std::string> ours;
  for (const auto& e : entries) ours.push_back(e.id);
  ASSERT_TRUE(shortcuts_->remove(ours));
  EXPECT_EQ(listed(), std::vector<std::string>{std::string(kFolder) + "custom0/"});
  // Taking the path off the list would not be enough. The entry's own keys must be reset as well,
  // or the old command would still be read here.
  EXPECT_EQ(entryKey("daveviduz-take-5", "command"), "") << "nothing of ours is left behind";
  EXPECT_EQ(entryKey("custom0", "command"), "gnome-terminal");
  // Written to the key file, where another process (GNOME's daemon) would read it.
  EXPECT_NE(test::readFile(dir_ / "keyfile").find("custom0"), std::string::npos);
}

}  // namespace
}  // namespace tavi
