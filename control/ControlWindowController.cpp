/*
 * Turns what the control page asks for into calls on the application's parts, and sends the
 * application's state back to the page as scripts. A message enters through handleMessage, perform
 * picks its handler, and marking the faces stale afterwards leads back through refresh to push,
 * which builds one JSON state and queues it. Before the page has reported "ready", pushes return
 * without doing anything. Work that finishes later, such as timers, script answers and choosers,
 * holds a weak pointer to alive_ and does nothing once the controller is gone.
 */
#include "control/ControlWindowController.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "base/Edition.h"
#include "base/JsonNumber.h"
#include "base/SettingsCatalogue.h"
#include "control/ControlState.h"
#include "control/Feedback.h"
#include "links/StartValue.h"
#include "music/MusicSourceKind.h"
#include "outputs/ChimeKind.h"
#include "outputs/Diag.h"
#include "timer/Command.h"
#include "web/ScriptLiteral.h"

namespace tavi {

namespace {

// Unfolds the section first when it is shown folded, then focuses the field. The last expression
// is the script's answer, so the log tells whether the focus really landed on "url".
constexpr const char* focusScript =
    "var f=document.getElementById('fold');if(f&&!f.hidden)f.click();document.getElementById('url').focus();"
    "document.activeElement.id";
// The value is read before the click, so the answer is what was pasted and not what saving leaves
// in the field.
constexpr const char* saveScript =
    "var v=document.getElementById('url').value;document.getElementById('save').click();v";
constexpr const char* testScript = "document.getElementById('test').click()";

// Only the exact value "1" counts; "true" or "01" does not. The null test must come first, because
// a string_view cannot be made from a null pointer.
bool selfTestRequested() {
  const char* flag = std::getenv("TAVI_SELFTEST");
  return flag && std::string_view(flag) == "1";
}

}  // namespace

// The callbacks capture a bare `this`, so the destructor has to take each of them back. The face
// is joined last, when the queue and the links section that refresh uses exist.
ControlWindowController::ControlWindowController(AppParts parts, ScriptHost& page, ControlSurface& surface,
                                                 ClipboardWriter& clipboard, Scheduler& scheduler,
                                                 LecturePanel* lecture)
    : parts_(parts),
      page_(page),
      surface_(surface),
      scheduler_(scheduler),
      lecture_(lecture),
      queue_(page),
      links_(parts.shell, clipboard, surface) {
  page_.onMessage = [this](const nlohmann::json& body) { handleMessage(body); };
  page_.onTerminated = [this] { webProcessTerminated(); };
  surface_.onClosed = [this] { windowClosed(); };
  face_ = parts_.faces.join([this] { refresh(); });
}

// The page, the surface and the faces outlive the controller, so everything that could still call
// into it is undone here. Steps already handed out through later, ask or a chooser are not
// cancelled; their alive_ test stops them.
ControlWindowController::~ControlWindowController() {
  parts_.faces.leave(face_);
  stopTicks();
  page_.onMessage = nullptr;
  page_.onTerminated = nullptr;
  surface_.onClosed = nullptr;
}

// Before the page is ready the refresh sends nothing, and the page's own "ready" message brings
// the first state instead. Calling this again while the window is open is harmless to the ticking,
// since scheduleTick replaces the pending tick.
void ControlWindowController::show() {
  parts_.login.refresh();
  refresh();
  surface_.present();
  scheduleTick();
}

void ControlWindowController::refresh() { push(true); }

void ControlWindowController::refreshIfChanged() { push(false); }

// With `unchangedToo` the state goes out even when it equals pushed_, which a reloaded page needs
// because it has lost what the old one was sent. The early return comes before clearURL_ is reset,
// so a request to empty the link field waits until the page is ready. After that it is part of one
// built state only.
void ControlWindowController::push(bool unchangedToo) {
  if (!queue_.ready()) return;
  nlohmann::json state = ControlState::build(parts_, clearURL_, urlError_);
  state["links"] = links_.state();
  clearURL_ = false;
  const auto json = ScriptLiteral::json(state);
  if (json && (unchangedToo || *json != pushed_)) {
    pushed_ = *json;
    queue_.sendIfReady("ui.update(" + *json + ")");
  }
  refreshLecture(false);
}

// The queue is tested before update is called, so no model is taken that could not be sent. The
// script checks for lectureView itself, so a page that has not defined it skips the call.
void ControlWindowController::refreshLecture(bool force) {
  if (!lecture_ || !queue_.ready()) return;
  if (const auto model = lecture_->update(force))
    if (const auto json = ScriptLiteral::json(*model))
      queue_.sendIfReady("window.lectureView&&lectureView.update(" + *json + ")");
}

// A body that is not an object, or whose "a" is missing or not a string, is dropped without
// marking the faces. An unknown action does mark them, though perform does nothing for it.
void ControlWindowController::handleMessage(const nlohmann::json& body) {
  if (!body.is_object()) return;
  const auto name = body.find("a");
  if (name == body.end() || !name->is_string()) return;
  const std::string action = name->get<std::string>();
  const auto given = body.find("v");
  // A missing "v" becomes JSON null, and each handler decides what that means: "start" runs the
  // default length, "musicOn" switches on, "screen" clears the choice, and "chime" ignores the
  // message.
  const nlohmann::json value = given == body.end() ? nlohmann::json() : *given;
  // Both come many times a second while the teacher drags or the page lays itself out.
  if (action != "size" && action != "volume")
    Diag::log("ui " + Diag::name(action) + " " + (given == body.end() ? "" : Diag::json(value)));
  perform(action, value);
  parts_.faces.mark();
}

// The slide links section is asked first, so a name it handles does not reach the table. The
// handlers capture nothing and get the controller as an argument, which lets one static table of
// plain function pointers serve every instance. Its string_view keys point at literals, which live
// as long as the program.
void ControlWindowController::perform(const std::string& action, const nlohmann::json& value) {
  using Self = ControlWindowController;
  using Handler = void (*)(Self&, const nlohmann::json&);
  static const std::unordered_map<std::string_view, Handler> table = {
      {"ready",
       [](Self& c, const nlohmann::json&) {
         // Has to come before the two refreshes, as both return early while the queue is not
         // ready.
         c.queue_.pageReady();
         c.refreshLecture(true);
         // A new page gets the state at once.
         c.refresh();
         // Runs for each page that reports ready, so with the variable set a reload after a lost
         // web process starts the self test again.
         if (selfTestRequested()) c.selfTest();
       }},
      {"size", [](Self& c, const nlohmann::json& v) { c.resize(v); }},
      {"start", [](Self& c, const nlohmann::json& v) { c.start(v); }},
      {"test",
       [](Self& c, const nlohmann::json&) {
         c.parts_.settings.set(ControlState::testedKey, true);
         c.parts_.engine.handle(command::StartTest{testSeconds});
       }},
      {"plus1", [](Self& c, const nlohmann::json&) { c.parts_.engine.handle(command::Adjust{1}); }},
      {"minus1", [](Self& c, const nlohmann::json&) { c.parts_.engine.handle(command::Adjust{-1}); }},
      {"finish", [](Self& c, const nlohmann::json&) { c.parts_.engine.handle(command::Finish{}); }},
      {"showCap", [](Self& c, const nlohmann::json&) { c.parts_.capsule.perform(CapsuleControls::Action::expand); }},
      {"login", [](Self& c, const nlohmann::json&) { c.parts_.login.show(); }},
      {"hear", [](Self& c, const nlohmann::json&) { c.parts_.chimePlayer.play(c.parts_.chime.kind()); }},
      {"chime",
       [](Self& c, const nlohmann::json& v) {
         // Reading a string out of another JSON type throws, so the type is tested first. A name
         // that is no known chime leaves the present one in place.
         if (!v.is_string()) return;
         if (const auto kind = chimeKindFromRaw(v.get<std::string>())) c.parts_.chime.setKind(*kind);
       }},
      {"quit", [](Self& c, const nlohmann::json&) { c.parts_.shell.quit(); }},
      {"feedback",
       [](Self& c, const nlohmann::json&) {
         if (const auto mail = Feedback::currentURL()) c.parts_.shell.openURI(*mail);
       }},
      {"menu", [](Self& c, const nlohmann::json&) { c.parts_.shell.popUpMenu(); }},
      {"keysSetUp", [](Self& c, const nlohmann::json&) { c.parts_.shortcutSetup.setUp(); }},
      {"keysRemove", [](Self& c, const nlohmann::json&) { c.parts_.shortcutSetup.remove(); }},
      {"musicOn",
       [](Self& c, const nlohmann::json& v) {
         // The page's Booleans, and numbers as Booleans; anything else means on.
         const bool on = v.is_boolean() ? v.get<bool>() : v.is_number() ? v.get<double>() != 0 : true;
         c.parts_.playlist.setEnabled(on);
       }},
      {"volume", [](Self& c, const nlohmann::json& v) { c.setVolume(v); }},
      {"saveVol", [](Self& c, const nlohmann::json&) { c.parts_.playlist.saveAsDefault(); }},
      {"placement",
       [](Self& c, const nlohmann::json& v) {
         if (!v.is_string()) return;
         if (const auto placement = placementFromRaw(v.get<std::string>())) c.parts_.ytPlayer.setPlacement(*placement);
       }},
      {"scale",
       [](Self& c, const nlohmann::json& v) {
         // The scale is taken from the catalogue's matching entry, so a number the catalogue does
         // not offer changes nothing.
         if (const SettingChoice* scale = SettingsCatalogue::capsuleScale().find(v))
           c.parts_.overlay.setScale(scale->value.get<double>());
       }},
      {"screen", [](Self& c, const nlohmann::json& v) { c.chooseScreen(v); }},
      {"resetPos", [](Self& c, const nlohmann::json&) { c.parts_.overlay.resetPosition(); }},
      {"lang",
       [](Self& c, const nlohmann::json& v) {
         const std::string lang = v.is_string() && v.get<std::string>() == "en" ? "en" : "ko";
         SkinBridge::setLangSetting(c.parts_.settings, lang);
         c.parts_.skin.setLang(lang);
       }},
      {"url", [](Self& c, const nlohmann::json& v) { c.applyLink(v); }},
      {"musicSource",
       [](Self& c, const nlohmann::json& v) {
         // The music source stays as it is while a practice runs; "chooseFolder" below keeps the
         // same rule, since a chosen folder also switches the source.
         if (c.practiceRuns() || !v.is_string()) return;
         if (const auto kind = musicSourceKindFromRaw(v.get<std::string>())) c.parts_.musicHub.select(*kind);
       }},
      {"lecture", [](Self& c, const nlohmann::json& v) { c.showLecture(v); }},
      {"lectureSave", [](Self& c, const nlohmann::json& v) { c.saveLecture(v); }},
      {"chooseFolder",
       [](Self& c, const nlohmann::json&) {
         if (!c.practiceRuns()) c.chooseMusicFolder();
       }},
  };
  if (SlideLinksSection::handles(action))
    links_.perform(action, value);
  else if (const auto entry = table.find(action); entry != table.end())
    entry->second(*this, value);
}

// Without a usable "min" the default length runs and also replaces the stored one: {"label":"A"}
// starts defaultMinutes and saves that number. A label that is not a string is left out, and the
// practice still starts.
void ControlWindowController::start(const nlohmann::json& value) {
  int minutes = ControlState::defaultMinutes;
  std::optional<std::string> label;
  if (value.is_object()) {
    if (const auto min = value.find("min"); min != value.end())
      if (const auto number = finiteNumber(*min))
        // What the engine would make of it anyway, so the page offers the length that ran.
        minutes = startMinutes(*number);
    if (const auto text = value.find("label"); text != value.end() && text->is_string())
      label = startLabel(text->get<std::string>());
  }
  parts_.settings.set(ControlState::minutesKey, minutes);
  parts_.engine.handle(command::Start{minutes, std::move(label)});
}

void ControlWindowController::setVolume(const nlohmann::json& value) {
  // std::round takes halves away from zero.
  if (const auto volume = finiteNumber(value)) parts_.playlist.userSetVolume(truncatedInt(std::round(*volume)));
}

// The page counts screens from 1, and 0 or anything but a number clears the choice. With two
// displays, 2 picks displays[1], while 3, 1.5 and -1 change nothing. The range is tested before
// the cast, because converting a negative or too large double to size_t is undefined.
void ControlWindowController::chooseScreen(const nlohmann::json& value) {
  const auto number = value.is_number() ? std::optional(value.get<double>()) : std::nullopt;
  if (!number || *number == 0) {
    parts_.overlay.choose(std::nullopt);
    return;
  }
  const auto displays = parts_.displays.displays();
  if (*number >= 1 && *number <= double(displays.size()) && *number == std::trunc(*number))
    parts_.overlay.choose(displays[static_cast<std::size_t>(*number) - 1].key);
}

// A value that is not a string is applied as empty text. An error stays in urlError_ and goes out
// with each state until the next link is applied; the field is emptied only on success, so a
// refused link can still be corrected.
void ControlWindowController::applyLink(const nlohmann::json& value) {
  urlError_ = parts_.shell.applyPlaylistInput(value.is_string() ? value.get<std::string>() : "");
  clearURL_ = !urlError_;
}

// The height is kept before fitting, so that windowFramed can repeat the fit with the real
// decorations.
void ControlWindowController::resize(const nlohmann::json& value) {
  const auto height = finiteNumber(value);
  if (!height) return;
  pageHeight_ = height;
  fit(*height);
}

void ControlWindowController::windowFramed() {
  if (pageHeight_) fit(*pageHeight_);
}

void ControlWindowController::fit(double pageHeight) {
  if (const auto frame = fittedFrame(surface_.frame(), surface_.decorations(), pageHeight, surface_.workArea()))
    surface_.setFrame(*frame);
}

// The height is limited before the top edge moves, so moving up cannot push the top out of the
// work area. For a 700 page with 40 of decorations at y 300, in a work area from 0 to 900, the
// height is 740 (the limit is 876); the bottom would be at 1040, so y becomes 160. A page of 1000
// gets 876 and y 24. Without a work area neither step applies.
std::optional<Rect> ControlWindowController::fittedFrame(Rect frame, Size decorations, double pageHeight,
                                                         std::optional<Rect> workArea) {
  if (!std::isfinite(pageHeight) || pageHeight <= minimumPageHeight) return std::nullopt;
  double height = pageHeight + decorations.height;
  double y = frame.y;
  if (workArea) {
    height = std::min(height, workArea->height - screenMargin);
    if (y + height > workArea->maxY()) y = workArea->maxY() - height;
  }
  return Rect{frame.x, y, frame.width, height};
}

// The alive test comes before any use of `this`, since the answer may arrive after the controller
// is destroyed. A cancelled chooser gives no path and changes nothing.
void ControlWindowController::chooseMusicFolder() {
  surface_.chooseFolder([alive = std::weak_ptr<bool>(alive_), this](std::optional<std::string> path) {
    if (alive.expired() || !path || path->empty()) return;
    folderChosen(*path);
  });
}

// The folder is set first, so both branches work with the new one. The chooser answers long after
// handleMessage has marked the faces, so they are marked again here.
void ControlWindowController::folderChosen(const std::string& path) {
  parts_.musicHub.files().setFolder(path);
  if (parts_.musicHub.kind() == MusicSourceKind::files)
    parts_.playlist.sourceChanged();
  else
    parts_.musicHub.select(MusicSourceKind::files);
  parts_.faces.mark();
}

void ControlWindowController::showLecture(const nlohmann::json& value) {
  if (!lecture_ || !value.is_string()) return;
  lecture_->go(value.get<std::string>());
}

// The format is copied into the callback because the answer comes after this method has returned.
// Without a file name for the format no chooser opens, and a cancelled chooser sends the page
// nothing; a failed save is reported with "ok" false.
void ControlWindowController::saveLecture(const nlohmann::json& value) {
  if (!lecture_ || !value.is_string()) return;
  const std::string format = value.get<std::string>();
  const auto name = lecture_->fileName(format);
  if (!name) return;
  surface_.chooseSaveFile(loc("실습 그림 저장", "Save the picture"), *name, [alive = std::weak_ptr<bool>(alive_), this, format](std::optional<std::string> path) {
    if (alive.expired() || !path || path->empty() || !lecture_) return;
    const bool saved = lecture_->save(*path, format);
    Diag::log(std::string(saved ? "실습 그림 저장 " : "실습 그림 저장 실패 ") + *path);
    const nlohmann::json result = {{"ok", saved}, {"file", *path}};
    if (const auto json = ScriptLiteral::json(result))
      queue_.sendIfReady("window.lectureView&&lectureView.saved(" + *json + ")");
  });
}

bool ControlWindowController::practiceRuns() const { return parts_.engine.snap().phase == Phase::run; }

void ControlWindowController::selfTest() {
  Diag::log("자체 시험 시작");
  show();
  later(1.0, [](ControlWindowController& c) {
    c.surface_.focusPage();
    c.ask(focusScript, [](ControlWindowController& c, const nlohmann::json& focused) {
      Diag::log("자체 시험: 포커스 " + Diag::json(focused));
      c.surface_.pressPasteKey();
      c.later(0.8, [](ControlWindowController& c) {
        c.ask(saveScript, [](ControlWindowController& c, const nlohmann::json& pasted) {
          Diag::log("자체 시험: Ctrl+V로 들어간 주소 " + Diag::json(pasted) + ", 저장 누름");
          c.later(4.0, [](ControlWindowController& c) {
            c.ask(testScript, [](ControlWindowController&, const nlohmann::json&) {
              Diag::log("자체 시험: 1분 시험 실습 누름");
            });
          });
        });
      });
    });
  });
}

// The queue learns of the loss before the reload. The new page then sends "ready" like the first
// one and gets the whole state again.
void ControlWindowController::webProcessTerminated() {
  Diag::log("창 웹 프로세스 종료 → 다시 불러옴");
  queue_.pageLost({});
  page_.reload();
}

// The focus is handed back from a scheduled step, not from inside the surface's close callback.
void ControlWindowController::windowClosed() {
  stopTicks();
  later(0, [](ControlWindowController& c) { c.parts_.shell.returnFocus(); });
}

// Each tick is a single task that sets up the next one after its push. Stopping first keeps at
// most one pending, however often show is called.
void ControlWindowController::scheduleTick() {
  stopTicks();
  tick_ = later(refreshInterval, [](ControlWindowController& c) {
    // This task has already fired, so its ID is forgotten before scheduleTick could try to cancel
    // it.
    c.tick_.reset();
    c.refreshIfChanged();
    c.scheduleTick();
  });
}

void ControlWindowController::stopTicks() {
  if (tick_) scheduler_.cancel(*tick_);
  tick_.reset();
}

// Only the tick's ID is kept for cancelling; the other callers drop theirs and rely on the alive
// test.
Scheduler::TaskID ControlWindowController::later(double seconds, std::function<void(ControlWindowController&)> step) {
  return scheduler_.after(seconds, [alive = std::weak_ptr<bool>(alive_), this, step = std::move(step)] {
    if (!alive.expired()) step(*this);
  });
}

void ControlWindowController::ask(const std::string& script,
                                  std::function<void(ControlWindowController&, const nlohmann::json&)> done) {
  page_.evaluateForJSON(script, [alive = std::weak_ptr<bool>(alive_), this, done = std::move(done)](nlohmann::json answer) {
    if (!alive.expired()) done(*this, answer);
  });
}

}  // namespace tavi
