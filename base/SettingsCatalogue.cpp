/*
 * Keeps the one table of user settings and turns whatever JSON is stored under a key into one of
 * the listed choices. A read goes through stored(), which matches the store's value with find()
 * and falls back to defaultChoice() for a missing, mistyped or unlisted one. Each setting is a
 * function-local static, built at the first call and then shared, so the references and views
 * handed out point into it and stay valid while it lives.
 */
#include "base/SettingsCatalogue.h"

#include <cmath>

#include "base/Edition.h"

namespace tavi {

std::string SettingChoice::text() const { return loc(kr, en); }

const SettingChoice& Setting::defaultChoice() const {
  const nlohmann::json& wanted = Edition::current().isGlobal() ? globalDefault : krDefault;
  const SettingChoice* choice = find(wanted);
  // A default missing from the list yields the first choice, so a setting needs at least one:
  // front() on an empty vector is undefined.
  return choice ? *choice : choices.front();
}

bool Setting::holds(const nlohmann::json& value) const {
  switch (type) {
    case Type::number: return value.is_number();
    case Type::text: return value.is_string();
    case Type::boolean: return value.is_boolean();
  }
  return false;
}

const SettingChoice* Setting::find(const nlohmann::json& value) const {
  // The type check comes first because get<double>() below throws on text.
  if (!holds(value)) return nullptr;
  // With the scale's choices, 1.249 is 0.001 from 1.25 and finds "Large"; 1.1 is near none and
  // finds nothing.
  for (const SettingChoice& choice : choices)
    if (type == Type::number ? std::abs(choice.value.get<double>() - value.get<double>()) < 0.01 : choice.value == value)
      return &choice;
  return nullptr;
}

const SettingChoice& Setting::stored(const SettingsStore& settings) const {
  // The returned choice belongs to the setting, not to the local value, so it outlives this call.
  if (const auto value = settings.value(key))
    if (const SettingChoice* choice = find(*value)) return *choice;
  return defaultChoice();
}

std::string_view Setting::raw(std::size_t index) const {
  // The view points into the choice's own JSON string. A bad index throws from at(), a number or
  // boolean from get_ref().
  return choices.at(index).value.get_ref<const std::string&>();
}

nlohmann::json Setting::pageChoices() const {
  nlohmann::json list = nlohmann::json::array();
  // nlohmann makes an object only of a list whose items are all pairs starting with a string, so
  // {kr, en} stays an array.
  for (const SettingChoice& choice : choices) list.push_back({{"v", choice.value}, {"t", {choice.kr, choice.en}}});
  return list;
}

namespace SettingsCatalogue {

const Setting& capsuleScale() {
  static const Setting setting{"scale",
                               Setting::Type::number,
                               {{0.8, "작게", "Small"}, {1.0, "보통", "Medium"}, {1.25, "크게", "Large"},
                                {1.5, "아주 크게", "Extra large"}},
                               1.0,
                               1.0};
  return setting;
}

const Setting& capsuleLang() {
  // Each language is named in itself, in both editions.
  static const Setting setting{"capsule.lang",
                               Setting::Type::text,
                               {{"ko", "한국어", "한국어"}, {"en", "English", "English"}},
                               "ko",
                               "en"};
  return setting;
}

const Setting& chime() {
  static const Setting setting{"chime",
                               Setting::Type::text,
                               {{"glass", "① Glass", "① Glass"},
                                {"tink", "② Tink", "② Tink"},
                                {"twoTone", "③ 두 음 차임", "③ Two-tone chime"}},
                               "twoTone",
                               "twoTone"};
  return setting;
}

const Setting& playerPlacement() {
  static const Setting setting{"music.placement",
                               Setting::Type::text,
                               {{"minimized", "최소화", "Minimized"}, {"corner", "노트북 구석", "Laptop corner"}},
                               "minimized",
                               "minimized"};
  return setting;
}

const Setting& musicSource() {
  static const Setting setting{"music.source",
                               Setting::Type::text,
                               {{"youtube", "유튜브", "YouTube"}, {"files", "내 폴더", "My folder"}},
                               "youtube",
                               "youtube"};
  return setting;
}

const Setting& musicOn() {
  static const Setting setting{
      "music.on", Setting::Type::boolean, {{false, "꺼짐", "Off"}, {true, "켜짐", "On"}}, true, true};
  return setting;
}

const Setting& musicVolume() {
  // A slider value between the steps, such as 45, matches no choice, and stored() then answers 60;
  // the exact volume has to be read from the store.
  static const Setting setting{"music.volume.default",
                               Setting::Type::number,
                               {{30, "작게", "Low"}, {60, "보통", "Medium"}, {100, "크게", "High"}},
                               60,
                               60};
  return setting;
}

nlohmann::json pageChoices() {
  // These names are the page's own and differ from the store keys: "lang" here is "capsule.lang"
  // there.
  return {{"scale", capsuleScale().pageChoices()},
          {"lang", capsuleLang().pageChoices()},
          {"chime", chime().pageChoices()},
          {"placement", playerPlacement().pageChoices()},
          {"source", musicSource().pageChoices()},
          {"musicOn", musicOn().pageChoices()}};
}

}  // namespace SettingsCatalogue

}  // namespace tavi
