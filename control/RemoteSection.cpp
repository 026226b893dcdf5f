/*
 * Carries the page's remote actions to the phone remote and the clipboard, and reports the remote
 * back as one JSON object. Only the last notice and the last drawn code are kept here; state()
 * asks the remote for the rest at each call.
 */
#include "control/RemoteSection.h"

#include "base/Edition.h"
#include "remote/QrCode.h"

namespace tavi {

RemoteSection::RemoteSection(PhoneRemote& remote, ClipboardWriter& clipboard)
    : remote_(remote), clipboard_(clipboard) {}

bool RemoteSection::handles(std::string_view action) {
  return action == "remoteOn" || action == "remoteNewCode" || action == "remoteCopy";
}

// An action that is neither of the first two is taken as a copy, so the caller asks handles()
// first.
void RemoteSection::perform(const std::string& action, const nlohmann::json& value) {
  if (action == "remoteOn") {
    if (!value.is_boolean()) return;
    notice_.reset();
    remote_.setOn(value.get<bool>());
  } else if (action == "remoteNewCode") {
    // While the remote is off the request is dropped, and the earlier notice stays.
    if (!remote_.on()) return;
    remote_.newCode();
    notice_ = loc("새 코드를 만들었어요. 휴대폰으로 QR 코드를 다시 찍으세요", "New code made. Scan the QR code again on each phone");
  } else if (const auto link = remote_.pairingLink()) {
    clipboard_.put(*link, std::nullopt);
    notice_ = loc("링크를 복사했어요", "Link copied");
  }
}

nlohmann::json RemoteSection::state() const {
  const bool on = remote_.on();
  const auto link = remote_.pairingLink();
  const auto addresses = remote_.addresses();
  nlohmann::json state = {
      {"on", on},
      {"link", link.value_or("")},
      {"qr", link ? qrOf(*link) : ""},
      {"addresses", addresses},
      {"loopbackOnly", on && addresses.empty()},
      {"failed", remote_.failed()},
  };
  if (const auto port = remote_.port()) state["port"] = *port;
  if (notice_) state["notice"] = *notice_;
  return state;
}

const std::string& RemoteSection::qrOf(const std::string& link) const {
  if (link != qrLink_) {
    const auto code = QrCode::of(link);
    // A link that makes no code is remembered with an empty image, so it is not tried again at the
    // next push.
    qr_ = code ? code->dataURL() : "";
    qrLink_ = link;
  }
  return qr_;
}

}  // namespace tavi
