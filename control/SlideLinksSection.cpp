/*
 * Holds the ready links, loaded once, and the result of the teacher's form, and acts on them by
 * id. perform() either makes, checks or saves, or looks a link up and then copies or runs it. The
 * outcome lands in the members, and state() turns them into JSON when asked. Saving is the one
 * action that finishes later, in the file chooser's callback, which sets its notice then.
 */
#include "control/SlideLinksSection.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "base/Edition.h"
#include "base/XmlText.h"
#include "links/SlideDeck.h"

namespace tavi {

namespace {

nlohmann::json described(const SlideLink& link) {
  return {{"id", link.id}, {"caption", link.caption}, {"url", link.url}};
}

}  // namespace

SlideLinksSection::SlideLinksSection(AppShell& shell, ClipboardWriter& clipboard, ControlSurface& surface)
    : shell_(shell),
      clipboard_(clipboard),
      surface_(surface),
      ready_(SlideLinkMaker::readyList()),
      made_(SlideLinkMaker::start(initialMinutes, "")) {}

bool SlideLinksSection::handles(std::string_view action) {
  return action == "linkMake" || action == "linkCopy" || action == "linkButton" || action == "linkTry" ||
         action == "linkCheck" || action == "deckSave";
}

void SlideLinksSection::perform(const std::string& action, const nlohmann::json& value) {
  if (action == "linkMake") return make(value);
  if (action == "linkCheck") return check(value);
  if (action == "deckSave") return saveDeck();
  // The actions left all name a link by its id. An id that matches none does nothing, and the
  // earlier notice stays.
  const SlideLink* link = find(value);
  if (!link) return;
  if (action == "linkCopy") {
    clipboard_.put(link->url, std::nullopt);
    tell(loc("링크를 복사했어요", "Link copied"));
  } else if (action == "linkButton") {
    clipboard_.put(link->url, buttonHTML(*link));
    tell(loc("슬라이드 버튼을 복사했어요. 슬라이드에 붙여 넣으세요", "Slide button copied. Paste it into a slide"));
  } else if (action == "linkTry") {
    // Set before the link runs, so a state read during the run already has the new notice.
    tell(loc("슬라이드에서 누른 것처럼 실행했어요", "Run as if clicked in a slide"));
    shell_.openLink(link->url);
  }
}

void SlideLinksSection::make(const nlohmann::json& value) {
  if (!value.is_object()) return;
  const auto minutes = value.find("min");
  const auto label = value.find("label");
  // A field left empty reads as a number no link has, so the reason is shown.
  const double number = minutes != value.end() && minutes->is_number() ? minutes->get<double>() : 0;
  // A label that is missing or not a string counts as empty. A refusal replaces the link made
  // before, so that link can no longer be copied or run.
  made_ = SlideLinkMaker::start(number, label != value.end() && label->is_string() ? label->get<std::string>() : "");
}

void SlideLinksSection::check(const nlohmann::json& value) {
  if (!value.is_string()) return;
  const auto pasted = value.get<std::string>();
  // A blank paste takes the last verdict away instead of being judged. Other text is passed on
  // untrimmed.
  if (pasted.find_first_not_of(" \t\r\n") == std::string::npos)
    checked_.reset();
  else
    checked_ = LinkCheck::of(pasted);
}

const SlideLink* SlideLinksSection::find(const nlohmann::json& id) const {
  if (!id.is_string()) return nullptr;
  const std::string name = id.get<std::string>();
  // The pointer goes into made_ or ready_, so one to the made link must not be kept across the
  // next make().
  if (const auto* made = std::get_if<SlideLink>(&made_); made && made->id == name) return made;
  const auto it = std::ranges::find(ready_, name, &SlideLink::id);
  return it == ready_.end() ? nullptr : &*it;
}

std::vector<SlideLink> SlideLinksSection::deckButtons() const {
  std::vector<SlideLink> buttons;
  // Compares what the links do, not their ids or captions: a made link with the same command as a
  // ready one would put two buttons with one effect in the deck.
  if (const auto* made = std::get_if<SlideLink>(&made_);
      made && std::ranges::find(ready_, made->command, &SlideLink::command) == ready_.end())
    buttons.push_back(*made);
  buttons.insert(buttons.end(), ready_.begin(), ready_.end());
  return buttons;
}

void SlideLinksSection::saveDeck() {
  surface_.chooseSaveFile(loc("버튼 슬라이드 저장", "Save a deck of buttons"), loc("타이머 버튼.odp", "Timer buttons.odp"),
                          [alive = std::weak_ptr<bool>(alive_), this](std::optional<std::string> path) {
                            // The weak pointer is tested before any member is touched, because
                            // `this` dangles once the section is gone. No path, or an empty one,
                            // ends the save without a notice.
                            if (alive.expired() || !path || path->empty()) return;
                            saved(std::move(*path));
                          });
}

void SlideLinksSection::saved(std::string path) {
  if (!SlideDeck::isDeckFile(path)) path += ".odp";
  // write() gives back a text only when it fails, and that text is shown after the prefix.
  if (const auto failure = SlideDeck(deckButtons()).write(path))
    tell(loc("저장하지 못했어요: ", "Could not save: ") + *failure, "error");
  else
    tell(loc("저장했어요: ", "Saved: ") + path);
}

nlohmann::json SlideLinksSection::state() const {
  nlohmann::json ready = nlohmann::json::array();
  for (const auto& link : ready_) ready.push_back(described(link));
  nlohmann::json state = {{"ready", ready}};
  if (const auto* made = std::get_if<SlideLink>(&made_))
    state["made"] = described(*made);
  else
    state["made"] = {{"reason", std::get<SlideLinkMaker::Refusal>(made_).reason}};
  if (checked_) state["check"] = {{"text", checked_->text}, {"kind", checked_->runs ? "ok" : "error"}};
  if (notice_) state["notice"] = {{"text", notice_->first}, {"kind", notice_->second}};
  return state;
}

// Both parts are escaped, since a quote in the link would end the href and a '<' in the caption
// would open a tag. The charset keeps a Korean caption readable where the HTML is read as bytes.
std::string SlideLinksSection::buttonHTML(const SlideLink& link) {
  return R"(<meta charset="utf-8"><a href=")" + htmlEscaped(link.url) + R"(">)" + htmlEscaped(link.caption) + "</a>";
}

}  // namespace tavi
