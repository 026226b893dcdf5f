#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/AppInfo.h"

namespace tavi {

// Which edition runs: Korean texts and fixed names, or English texts with names the
// information file may override.
class Edition {
 public:
  enum class Kind { kr, global };

  // Decided on first use from AppInfo::main() and the environment; never changes afterwards.
  static const Edition& current();
  // The decision itself; `testEdition` is TAVI_TEST_EDITION (only read without a bundle id).
  static Kind decide(const AppInfo& info, const char* testEdition);

  Edition(Kind kind, const AppInfo& info) : kind_(kind), info_(&info) {}

  Kind kind() const { return kind_; }
  bool isGlobal() const { return kind_ == Kind::global; }
  std::string_view rawValue() const { return isGlobal() ? "global" : "kr"; }

  std::string appName() const;
  std::string supportFolder() const;
  std::string awakeName() const;
  std::string urlScheme() const;
  std::string supportEmail() const;
  std::string youTubeOrigin() const;

 private:
  std::string infoOr(std::string_view key, std::string_view fallback) const;

  Kind kind_;
  const AppInfo* info_;
};

// The Korean text in the Korean edition, the English one in the global edition.
std::string loc(std::string_view kr, std::string_view en);

}  // namespace tavi
