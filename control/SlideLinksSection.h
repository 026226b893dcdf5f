#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "control/ControlSurface.h"
#include "control/LinkCheck.h"
#include "faces/AppShell.h"
#include "links/ClipboardWriter.h"
#include "links/SlideLinkMaker.h"

namespace tavi {

// The control page's "Links for your slides": makes the teacher's own start link, offers the
// ready ones, copies a link as text or as a slide button, runs one as a slide would, and saves
// the deck of buttons. Links are named by their id; the page never hands over a link to copy.
class SlideLinksSection {
 public:
  // What the teacher's form shows before the page has sent it.
  static constexpr int initialMinutes = 10;

  // All three must outlive the section.
  SlideLinksSection(AppShell& shell, ClipboardWriter& clipboard, ControlSurface& surface);

  static bool handles(std::string_view action);
  void perform(const std::string& action, const nlohmann::json& value);
  // "ready" (id, caption, url of each), "made" (the same, or "reason"), "check" (text and kind "ok"
  // or "error" of the link pasted to check, while there is one) and "notice" (text and kind of
  // the last copy, run or save, until the next).
  nlohmann::json state() const;

  // The link as a slide button pasted into a slide or web editor: a link whose text is its caption.
  static std::string buttonHTML(const SlideLink& link);
  // The deck's buttons: the teacher's link first, unless a ready one does the same.
  std::vector<SlideLink> deckButtons() const;

 private:
  void make(const nlohmann::json& value);
  void check(const nlohmann::json& value);
  const SlideLink* find(const nlohmann::json& id) const;
  void saveDeck();
  void saved(std::string path);
  void tell(std::string text, std::string kind = "ok") { notice_ = {std::move(text), std::move(kind)}; }

  AppShell& shell_;
  ClipboardWriter& clipboard_;
  ControlSurface& surface_;
  std::vector<SlideLink> ready_;
  SlideLinkMaker::Result made_;
  std::optional<LinkCheck> checked_;
  std::optional<std::pair<std::string, std::string>> notice_;
  // The file chooser may answer after the section is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tavi
