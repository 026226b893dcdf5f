/*
 * Checks how the program picks one of its two editions and which names, folders and addresses
 * follow from the choice. The information values are asked first and the test variable only when
 * they settle nothing. The Korean edition then answers with built-in values, while the global one
 * reads the information values and falls back to built-in ones. The last tests cover the running
 * program's own edition and the reading of single values.
 */
#include "base/Edition.h"

#include <gtest/gtest.h>

#include "BuildConfig.h"

using namespace tavi;
using Kind = Edition::Kind;

namespace {

AppInfo infoWith(nlohmann::json values) { return AppInfo(std::move(values)); }

TEST(Edition, Decision) {
  struct Case {
    const char* name;
    nlohmann::json info;
    const char* testEdition;
    Kind expected;
  };
  // The comparison is exact: "Global" is not "global", so that row is Korean even though the test
  // variable says global. A value that is not a text counts as absent, which lets the bundle id
  // decide. The test variable matters only in the rows without either value.
  const Case cases[] = {
      {"TaviEdition global", {{"TaviEdition", "global"}}, nullptr, Kind::global},
      {"TaviEdition Global", {{"TaviEdition", "Global"}}, "global", Kind::kr},
      {"TaviEdition kr wins over a global id",
       {{"TaviEdition", "kr"}, {"CFBundleIdentifier", "other.id"}}, nullptr, Kind::kr},
      {"TaviEdition empty", {{"TaviEdition", ""}}, nullptr, Kind::kr},
      {"TaviEdition not a text", {{"TaviEdition", 1}, {"CFBundleIdentifier", "x.y"}}, nullptr,
       Kind::global},
      {"Korean bundle id", {{"CFBundleIdentifier", build::krBundleId}}, "global", Kind::kr},
      {"other bundle id", {{"CFBundleIdentifier", "x.y"}}, "kr", Kind::global},
      {"no id, env global", nlohmann::json::object(), "global", Kind::global},
      {"no id, env other", nlohmann::json::object(), "Global", Kind::kr},
      {"nothing", nlohmann::json::object(), nullptr, Kind::kr},
  };
  for (const Case& c : cases) {
    AppInfo info = infoWith(c.info);
    EXPECT_EQ(Edition::decide(info, c.testEdition), c.expected) << c.name;
  }
}

TEST(Edition, KoreanValuesAreFixed) {
  // Every value given here differs from the one expected below, so a Korean edition that read any
  // of them would fail.
  AppInfo info = infoWith({{"CFBundleDisplayName", "X"}, {"TaviURLScheme", "x"},
                           {"TaviSupportFolder", "F"}, {"TaviSupportEmail", "a@b"}});
  Edition kr(Kind::kr, info);
  EXPECT_EQ(kr.appName(), "타비 타이머");
  EXPECT_EQ(kr.supportFolder(), "DaveViduz");
  EXPECT_EQ(kr.awakeName(), "DaveViduz practice running");
  EXPECT_EQ(kr.urlScheme(), "daveviduz");
  EXPECT_EQ(kr.supportEmail(), build::krSupportEmail);
  EXPECT_EQ(kr.youTubeOrigin(), build::youTubeOrigin);
  EXPECT_EQ(kr.rawValue(), "kr");
}

TEST(Edition, GlobalValuesComeFromTheInformationFile) {
  AppInfo none;
  Edition bare(Kind::global, none);
  EXPECT_EQ(bare.appName(), "Velmora");
  EXPECT_EQ(bare.awakeName(), "Velmora practice running");
  EXPECT_EQ(bare.urlScheme(), "velmora");
  EXPECT_EQ(bare.supportFolder(), build::globalSupportFolder);
  EXPECT_EQ(bare.supportEmail(), build::globalSupportEmail);

  // Three cases at once: a text is used, an empty text is used as it is, and a number counts as
  // absent and brings the built-in value back.
  AppInfo info = infoWith({{"CFBundleDisplayName", "Clockwise"}, {"TaviURLScheme", ""},
                           {"TaviSupportFolder", "F"}, {"TaviSupportEmail", 7},
                           {"TaviYouTubeOrigin", "https://o.example/"}});
  Edition named(Kind::global, info);
  EXPECT_EQ(named.appName(), "Clockwise");
  EXPECT_EQ(named.awakeName(), "Clockwise practice running");
  EXPECT_EQ(named.urlScheme(), "");  // present and empty stays empty
  EXPECT_EQ(named.supportFolder(), "F");
  EXPECT_EQ(named.supportEmail(), build::globalSupportEmail);  // not a text
  EXPECT_EQ(named.youTubeOrigin(), "https://o.example/");
}

TEST(Edition, CurrentFollowsTheTestVariableAndLocChooses) {
  // Run without an information file, so TAVI_TEST_EDITION decides.
  const char* env = std::getenv("TAVI_TEST_EDITION");
  // The null check has to come first, because a string_view cannot be made from a null pointer.
  const bool global = env && std::string_view(env) == "global";
  EXPECT_EQ(Edition::current().isGlobal(), global);
  EXPECT_EQ(loc("편집", "Edit"), global ? "Edit" : "편집");
}

TEST(AppInfo, OnlyTextValuesAndMissingFilesReadAsAbsent) {
  AppInfo info = infoWith({{"a", "x"}, {"n", 3}, {"b", true}, {"o", {{"k", "v"}}}});
  EXPECT_EQ(info.info("a"), "x");
  EXPECT_EQ(info.info("n"), std::nullopt);
  EXPECT_EQ(info.info("b"), std::nullopt);
  EXPECT_EQ(info.info("o"), std::nullopt);
  EXPECT_EQ(info.info("missing"), std::nullopt);
  // An array has no named values, so a lookup in it must answer absent instead of throwing.
  EXPECT_EQ(AppInfo(nlohmann::json::array()).info("a"), std::nullopt);
  EXPECT_EQ(AppInfo::fromDirectory("/nonexistent").bundleIdentifier(), std::nullopt);
}

}  // namespace
