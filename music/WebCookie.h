#pragma once

#include <optional>
#include <string>

#include "timer/Date.h"

namespace tavi {

// What the sign-in check needs to know of one cookie in the web data store.
struct WebCookie {
  // As stored: a leading dot marks a cookie for the domain and its subdomains.
  std::string domain;
  std::string name;
  // None for a cookie that lasts as long as the browsing session.
  std::optional<Date> expires;

  bool operator==(const WebCookie&) const = default;
};

}  // namespace tavi
