#pragma once

#include "base/DisplayList.h"
#include "base/SettingsStore.h"
#include "capsule/CapsuleControls.h"
#include "capsule/OverlayController.h"
#include "capsule/SkinBridge.h"
#include "faces/AppShell.h"
#include "faces/StaleFaces.h"
#include "music/MusicSourceHub.h"
#include "music/PlaylistController.h"
#include "music/SignInWindow.h"
#include "music/YouTubePlayerWindow.h"
#include "outputs/ChimePlayer.h"
#include "outputs/ChimeSink.h"
#include "remote/PhoneRemote.h"
#include "shortcuts/HotKeys.h"
#include "shortcuts/ShortcutSetup.h"
#include "timer/TimerEngine.h"

namespace tavi {

// The parts the launch made, as the tray menu and the control window read and change them. Every
// part outlives the faces that hold this.
struct AppParts {
  TimerEngine& engine;
  DisplayList& displays;
  OverlayController& overlay;
  SkinBridge& skin;
  CapsuleControls& capsule;
  PlaylistController& playlist;
  MusicSourceHub& musicHub;
  YouTubePlayerWindow& ytPlayer;
  SignInWindow& login;
  ChimeSink& chime;
  ChimePlayer& chimePlayer;
  const HotKeys& hotKeys;
  ShortcutSetup& shortcutSetup;
  PhoneRemote& remote;
  SettingsStore& settings;
  AppShell& shell;
  // Marked by whatever changes something the faces show; each face redraws once per turn.
  StaleFaces& faces;
};

}  // namespace tavi
