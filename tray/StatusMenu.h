#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "faces/AppParts.h"
#include "timer/Calendar.h"
#include "tray/StatusMenuLine.h"

namespace tavi {

// The status menu, built from the current state each time it is shown: what the timer is doing,
// the usual practices, and the display, size, music and end-sound settings with a mark on the
// current choice. Holds no state of its own. The lines' actions call this object, so they must not
// outlive it.
class StatusMenu {
 public:
  // Times of day are read in `calendar`, or in the user's current zone when none is given.
  explicit StatusMenu(AppParts parts, std::optional<Calendar> calendar = std::nullopt);

  // The menu as it stands. `showing`: it is built to be shown, so the sign-in state is checked
  // again first (its answer may come later and change the menu again).
  std::vector<StatusMenuLine> lines(bool showing = false);

  // Tag 1 is the one-minute test; any other tag starts that many minutes.
  void startFromMenu(int tag);
  void finish();
  void showCapsule();
  // Tag 0 is the automatic choice; tag n the n-th screen connected now, if there still is one.
  void chooseScreen(int tag);
  // A missing scale counts as 1.
  void chooseScale(std::optional<double> scale);
  void resetPos();
  void showLogin();
  void openControl();
  void toggleMusic();
  // Turned on, the control window opens to show the code (or why it could not listen).
  void toggleRemote();
  void chooseVolume(int volume);
  // A raw value that names no placement or end sound is ignored.
  void choosePlacement(std::string_view raw);
  void chooseChime(std::string_view raw);
  void previewChime();
  // The teacher's consent: the shortcuts go into GNOME's settings, or out again.
  void setUpShortcuts();
  void removeShortcuts();
  void quit();

 private:
  std::string statusLine() const;
  std::vector<StatusMenuLine> displayLines();
  std::vector<StatusMenuLine> sizeLines();
  std::vector<StatusMenuLine> playlistLines(bool showing);
  void shortcutLines(std::vector<StatusMenuLine>& menu);

  AppParts parts_;
  std::optional<Calendar> calendar_;
};

}  // namespace tavi
