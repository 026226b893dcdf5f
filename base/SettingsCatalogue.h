#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/SettingsStore.h"

namespace tavi {

// One choice of a setting: the value stored for it and its text, Korean first.
struct SettingChoice {
  nlohmann::json value;
  std::string_view kr;
  std::string_view en;

  // The text in the running edition.
  std::string text() const;
};

// A setting the tray and the control window offer: the key it is stored under, the values it may
// hold and the choice that stands for a missing or unknown one, in either edition.
struct Setting {
  enum class Type { number, text, boolean };

  std::string_view key;
  Type type;
  std::vector<SettingChoice> choices;
  nlohmann::json krDefault;
  nlohmann::json globalDefault;

  // Whether `value` is of the setting's type.
  bool holds(const nlohmann::json& value) const;
  // The default of the running edition.
  const SettingChoice& defaultChoice() const;
  // The choice `value` names (numbers within a hundredth); none for a value outside the choices.
  const SettingChoice* find(const nlohmann::json& value) const;
  // The stored choice; the default while the stored value names none.
  const SettingChoice& stored(const SettingsStore& settings) const;
  // The stored text of the choice at `index`, for a text setting.
  std::string_view raw(std::size_t index) const;
  // The choices as the control page reads them: [{v: value, t: [Korean, English]}].
  nlohmann::json pageChoices() const;
};

// Every setting the two faces offer, declared once; the faces and the parts that apply a setting
// read it from here.
namespace SettingsCatalogue {

// The capsule's size: a factor of its base size.
const Setting& capsuleScale();
// The capsule's language, whatever the edition.
const Setting& capsuleLang();
const Setting& chime();
// Where the YouTube player window sits while it plays.
const Setting& playerPlacement();
const Setting& musicSource();
const Setting& musicOn();
// The volume a practice starts at; the choices are the tray's steps, the page's slider takes any
// whole number from 0 to 100.
const Setting& musicVolume();

// The page's choices of every setting it shows as a choice, by the name of its control.
nlohmann::json pageChoices();

}  // namespace SettingsCatalogue

}  // namespace tavi
