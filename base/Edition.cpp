/*
 * Decides once which edition runs and answers its names from that. Korean names are constants;
 * global ones come from the information file, with a built-in fallback through infoOr.
 */
#include "base/Edition.h"

#include <cstdlib>

#include "BuildConfig.h"

namespace tavi {

// The first source present decides, and the defaults differ: a TaviEdition other than "global"
// means kr, while a bundle identifier other than the Korean one means global. The test value
// counts only when both are absent.
Edition::Kind Edition::decide(const AppInfo& info, const char* testEdition) {
  if (auto e = info.info("TaviEdition")) return *e == "global" ? Kind::global : Kind::kr;
  if (auto id = info.bundleIdentifier()) return *id == build::krBundleId ? Kind::kr : Kind::global;
  if (testEdition) return std::string_view(testEdition) == "global" ? Kind::global : Kind::kr;
  return Kind::kr;
}

// AppInfo::setMain must run before the first call, since the kind is not decided again.
const Edition& Edition::current() {
  // Thread-safe one-time initialisation.
  static const Edition edition(decide(AppInfo::main(), std::getenv("TAVI_TEST_EDITION")),
                               AppInfo::main());
  return edition;
}

std::string Edition::infoOr(std::string_view key, std::string_view fallback) const {
  return info_->info(key).value_or(std::string(fallback));
}

std::string Edition::appName() const {
  return isGlobal() ? infoOr("CFBundleDisplayName", "Velmora") : "타비 타이머";
}

std::string Edition::supportFolder() const {
  return isGlobal() ? infoOr("TaviSupportFolder", build::globalSupportFolder) : "DaveViduz";
}

std::string Edition::awakeName() const {
  return isGlobal() ? infoOr("CFBundleDisplayName", "Velmora") + " practice running"
                    : "DaveViduz practice running";
}

std::string Edition::urlScheme() const {
  return isGlobal() ? infoOr("TaviURLScheme", "velmora") : "daveviduz";
}

std::string Edition::supportEmail() const {
  return isGlobal() ? infoOr("TaviSupportEmail", build::globalSupportEmail)
                    : build::krSupportEmail;
}

std::string Edition::youTubeOrigin() const {
  return isGlobal() ? infoOr("TaviYouTubeOrigin", build::youTubeOrigin) : build::youTubeOrigin;
}

// This may itself be the first use of current(), so the same order applies.
std::string loc(std::string_view kr, std::string_view en) {
  return std::string(Edition::current().isGlobal() ? en : kr);
}

}  // namespace tavi
