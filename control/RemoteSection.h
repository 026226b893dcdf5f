#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "links/ClipboardWriter.h"
#include "remote/PhoneRemote.h"

namespace tavi {

// The control page's "Phone remote": the switch, the pairing link as a QR code and as text to
// copy, the addresses a phone on the same network reaches, and "New code", which unpairs every
// phone.
class RemoteSection {
 public:
  // All must outlive the section.
  RemoteSection(PhoneRemote& remote, ClipboardWriter& clipboard);

  static bool handles(std::string_view action);
  void perform(const std::string& action, const nlohmann::json& value);
  // {on, link, qr (a data: URL, empty when the link makes none), addresses, port, loopbackOnly
  // (on, but no address a phone can reach), failed (it could not listen), notice (the
  // last copy or new code, until the next change)}.
  nlohmann::json state() const;

 private:
  const std::string& qrOf(const std::string& link) const;

  PhoneRemote& remote_;
  ClipboardWriter& clipboard_;
  std::optional<std::string> notice_;
  // The code is drawn again only when the link changes, not at every push.
  mutable std::string qrLink_;
  mutable std::string qr_;
};

}  // namespace tavi
