#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/AppInfo.h"

namespace tavi {

// The mailto link of a new feedback mail to the edition's support address, with the
// application's version and the system's version under the teacher's words.
struct Feedback {
  static std::string to();
  static std::string subject();
  // mailto:ADDRESS?subject=...&body=...
  static std::optional<std::string> mailURL(const std::string& version, const std::string& build,
                                            const std::string& os);
  static std::optional<std::string> currentURL(const AppInfo& info = AppInfo::main());
  // "6.1.0-18-amd64" -> "6.1.0": the leading numbers of a kernel release, three of them.
  static std::string osVersion(std::string_view release);
};

}  // namespace tavi
