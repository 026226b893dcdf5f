/*
 * Checks the catalogue of settings: the key, choices, default and texts of each, and how a stored
 * value is matched to a choice. The expected catalogue is written out once in declared(), and two
 * tests walk through it, so a new or changed setting needs its row there. The remaining tests
 * cover matching by type, the tolerance for numbers and the list handed to the settings page.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/Edition.h"
#include "base/JsonSettingsStore.h"
#include "base/SettingsCatalogue.h"

using namespace tavi;
using json = nlohmann::json;

namespace {

// One expected setting. The values and the two lists of texts run in parallel, so the same
// position in each describes the same choice.
struct Declared {
  const Setting* setting;
  std::string key;
  json values;
  json krDefault;
  json globalDefault;
  std::vector<std::string> kr;
  std::vector<std::string> en;
};

std::vector<Declared> declared() {
  using namespace SettingsCatalogue;
  return {
      {&capsuleScale(), "scale", {0.8, 1.0, 1.25, 1.5}, 1.0, 1.0, {"작게", "보통", "크게", "아주 크게"},
       {"Small", "Medium", "Large", "Extra large"}},
      {&capsuleLang(), "capsule.lang", {"ko", "en"}, "ko", "en", {"한국어", "English"}, {"한국어", "English"}},
      {&chime(), "chime", {"glass", "tink", "twoTone"}, "twoTone", "twoTone", {"① Glass", "② Tink", "③ 두 음 차임"},
       {"① Glass", "② Tink", "③ Two-tone chime"}},
      {&playerPlacement(), "music.placement", {"minimized", "corner"}, "minimized", "minimized",
       {"최소화", "노트북 구석"}, {"Minimized", "Laptop corner"}},
      {&musicSource(), "music.source", {"youtube", "files"}, "youtube", "youtube", {"유튜브", "내 폴더"},
       {"YouTube", "My folder"}},
      {&musicOn(), "music.on", {false, true}, true, true, {"꺼짐", "켜짐"}, {"Off", "On"}},
      {&musicVolume(), "music.volume.default", {30, 60, 100}, 60, 60, {"작게", "보통", "크게"},
       {"Low", "Medium", "High"}},
  };
}

}  // namespace

TEST(SettingsCatalogue, DeclaresEachSettingsKeyChoicesDefaultAndTextsInBothEditions) {
  // The edition is fixed for the whole run, so one run checks the default and shown text of that
  // edition only, but the stored texts of both.
  const bool global = Edition::current().isGlobal();
  for (const Declared& d : declared()) {
    SCOPED_TRACE(d.key);
    const Setting& s = *d.setting;
    EXPECT_EQ(s.key, d.key);
    json values = json::array();
    std::vector<std::string> kr, en, shown;
    for (const SettingChoice& c : s.choices) {
      values.push_back(c.value);
      kr.emplace_back(c.kr);
      en.emplace_back(c.en);
      shown.push_back(c.text());
    }
    EXPECT_EQ(values, d.values);
    EXPECT_EQ(kr, d.kr);
    EXPECT_EQ(en, d.en);
    EXPECT_EQ(shown, global ? d.en : d.kr);
    EXPECT_EQ(s.defaultChoice().value, global ? d.globalDefault : d.krDefault);
    // A setting must recognise its own choices, since reading a stored value depends on this
    // match.
    for (const SettingChoice& c : s.choices) EXPECT_TRUE(s.holds(c.value)) << c.value;
  }
}

TEST(SettingsCatalogue, AStoredChoiceIsReadAndAnythingElseReadsAsTheDefault) {
  for (const Declared& d : declared()) {
    SCOPED_TRACE(d.key);
    const Setting& s = *d.setting;
    JsonSettingsStore settings;
    // Addresses are compared, not values: stored() must return the setting's own choice and not a
    // copy.
    EXPECT_EQ(&s.stored(settings), &s.defaultChoice()) << "nothing stored";
    for (const SettingChoice& c : s.choices) {
      settings.set(s.key, c.value);
      EXPECT_EQ(&s.stored(settings), &c);
    }
    // None of these belongs to any setting. 1.1 lies between the scales 1.0 and 1.25, the whole
    // numbers miss 30, 60 and 100, and "Glass" differs from "glass" in its capital.
    for (const json& outside : {json(1.1), json(2), json(7), json(40), json("Glass"), json("big"), json(nullptr), json::array()}) {
      settings.set(s.key, outside);
      EXPECT_EQ(s.find(outside), nullptr) << outside;
      EXPECT_EQ(&s.stored(settings), &s.defaultChoice()) << outside;
    }
  }
}

TEST(SettingsCatalogue, AValueOfAnotherTypeNamesNoChoice) {
  // A number is not taken for a truth value or the other way round, although 1 and true could be
  // converted into each other.
  EXPECT_EQ(SettingsCatalogue::musicOn().find(1), nullptr);
  EXPECT_EQ(SettingsCatalogue::capsuleScale().find(true), nullptr);
  EXPECT_EQ(SettingsCatalogue::capsuleScale().find("1.5"), nullptr);
}

TEST(SettingsCatalogue, NumbersMatchWithinAHundredth) {
  // 1.255 is 0.005 away from 1.25 and still finds it; 1.26 is 0.01 away and finds nothing. The
  // whole number 1 finds 1.0, so the JSON number type does not matter.
  const Setting& scale = SettingsCatalogue::capsuleScale();
  const struct {
    double value;
    std::optional<double> choice;
  } cases[] = {{1.25, 1.25}, {1.255, 1.25}, {1.245, 1.25}, {1.26, std::nullopt}, {0.8, 0.8}, {1, 1.0}, {2, std::nullopt}};
  for (const auto& c : cases) {
    const SettingChoice* found = scale.find(c.value);
    // No match becomes an empty optional, so that both outcomes fit in one comparison.
    EXPECT_EQ(found ? std::optional(found->value.get<double>()) : std::nullopt, c.choice) << c.value;
  }
}

TEST(SettingsCatalogue, ThePageGetsEveryChoiceWithBothTexts) {
  const json page = SettingsCatalogue::pageChoices();
  EXPECT_EQ(page["scale"],
            json::parse(R"([{"v":0.8,"t":["작게","Small"]},{"v":1.0,"t":["보통","Medium"]},)"
                        R"({"v":1.25,"t":["크게","Large"]},{"v":1.5,"t":["아주 크게","Extra large"]}])"));
  EXPECT_EQ(page["chime"][2], json::parse(R"({"v":"twoTone","t":["③ 두 음 차임","③ Two-tone chime"]})"));
  std::vector<std::string> names;
  for (const auto& [name, list] : page.items()) names.push_back(name);
  // The JSON object keeps its keys sorted, which gives this alphabetical order. The page uses
  // short names of its own, such as "lang" for "capsule.lang", and gets no list for the default
  // volume.
  EXPECT_EQ(names, (std::vector<std::string>{"chime", "lang", "musicOn", "placement", "scale", "source"}));
}
