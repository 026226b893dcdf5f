/*
 * Gathers the current state of the program's parts into one JSON object for the control page.
 * `build` makes the outer object and calls a helper for most nested ones; nothing is kept between
 * calls, so each result stands for the moment it was made. Optional texts such as the timer's end,
 * the music title and the link error are left out when there are none, so the page must test for
 * the key.
 */
#include "control/ControlState.h"

#include "base/SettingsCatalogue.h"
#include "music/MusicSourceKind.h"
#include "outputs/ChimeKind.h"
#include "timer/ClockText.h"

namespace tavi::ControlState {

namespace {

nlohmann::json timerState(const Snapshot& snap, const Calendar& calendar) {
  nlohmann::json timer = {{"phase", rawValue(snap.phase)}, {"remain", snap.remain}};
  if (snap.end) timer["end"] = formatClockDisplay(*snap.end, calendar);
  if (snap.label) timer["label"] = *snap.label;
  return timer;
}

// No answer yet is kept apart from "no", so the page can tell an unchecked login from a missing
// one.
std::string loginState(std::optional<bool> loggedIn) {
  if (!loggedIn) return "unknown";
  return *loggedIn ? "yes" : "no";
}

// The page learns whether there is a video, but not its ID.
nlohmann::json musicState(const PlaylistController& playlist) {
  nlohmann::json music = {{"kind", rawValue(playlist.statusKind())},
                          {"status", playlist.status()},
                          {"hasURL", playlist.videoID().has_value()},
                          {"count", playlist.listCount()}};
  if (playlist.title()) music["title"] = *playlist.title();
  return music;
}

// The names follow what a desktop assigned; `desktop` tells the page what a Wayland session does
// to them: deaf (native Wayland windows keep them from us), GNOME's settings could carry them
// (`offer`), or already do (`setUp`).
nlohmann::json keysState(const AppParts& parts) {
  // Names are added in ID order, so a name's place in the array is its shortcut's ID.
  nlohmann::json names = nlohmann::json::array();
  for (int id = 0; id < static_cast<int>(HotKeys::bindings.size()); ++id) names.push_back(parts.hotKeys.name(id));
  const ShortcutSetup& setup = parts.shortcutSetup;
  // GNOME's settings are read once per push.
  const bool setUp = setup.isSetUp();
  // Shortcuts already set up in GNOME's settings work despite a deaf grab, so `deaf` and `setUp`
  // are never both true. `offer` needs `deaf` as well: once set up, there is nothing left to
  // offer.
  const bool deaf = setup.session().grabIsDeaf() && !setUp;
  return {{"names", std::move(names)}, {"deaf", deaf}, {"offer", deaf && setup.canSetUp()}, {"setUp", setUp}};
}

nlohmann::json options(const AppParts& parts) {
  // The list is read once, so that `screen` counts within the same names that are sent beside it.
  const std::vector<DisplayInfo> displays = parts.displays.displays();
  nlohmann::json names = nlohmann::json::array();
  for (const auto& display : displays) names.push_back(display.name);
  return {{"musicOn", parts.playlist.enabled()},
          {"volume", parts.playlist.baseVolume()},
          {"volDefault", parts.playlist.defaultVolume()},
          {"placement", rawValue(parts.ytPlayer.placement())},
          {"scale", parts.overlay.scale()},
          {"screens", std::move(names)},
          {"screen", screenPosition(displays, parts.overlay.chosenScreenID())},
          {"lang", SkinBridge::lang(parts.settings)}};
}

}  // namespace

nlohmann::json build(const AppParts& parts, bool clearURL, const std::optional<std::string>& urlError,
                     const Calendar& calendar) {
  // Read once for `unfold`, which is true for a warning or an error.
  const MusicStatusKind kind = parts.playlist.statusKind();
  nlohmann::json state = {
      {"timer", timerState(parts.engine.snap(), calendar)},
      {"login", loginState(parts.login.loggedIn())},
      {"music", musicState(parts.playlist)},
      {"chime", rawValue(parts.chime.kind())},
      {"keysFailed", parts.hotKeys.failed()},
      {"keys", keysState(parts)},
      {"clearURL", clearURL},
      {"minutes", parts.settings.integer(minutesKey).value_or(defaultMinutes)},
      {"tested", parts.settings.boolean(testedKey).value_or(false)},
      {"unfold", kind == MusicStatusKind::warn || kind == MusicStatusKind::error},
      {"capHidden", parts.capsule.mini()},
      {"opt", options(parts)},
      {"src", MusicSourceHub::controlState(&parts.musicHub, parts.settings)},
      {"choices", SettingsCatalogue::pageChoices()},
  };
  if (urlError) state["urlError"] = *urlError;
  return state;
}

// With screens keyed A and B, choosing B gives 1 + 1 = 2, and choosing an absent C gives 0. If two
// screens share a key, the first one wins.
int screenPosition(const std::vector<DisplayInfo>& displays, const std::optional<std::string>& chosenKey) {
  if (!chosenKey) return 0;
  for (std::size_t i = 0; i < displays.size(); ++i)
    if (displays[i].key == *chosenKey) return static_cast<int>(i) + 1;
  return 0;
}

}  // namespace tavi::ControlState
