// Messages from the control page, one JSON text per line, through the real controller over the
// test rig's parts. After each one: nothing crashed, and nothing changed beyond what the message
// table allows.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include "control/ControlWindowController.h"
#include "tests/support/AppRig.h"
#include "tests/support/FakeClipboard.h"
#include "tests/support/FakeControlSurface.h"

using namespace tavi;

namespace {

// Aborts by itself rather than through assert, so the checks also hold in builds with NDEBUG. The
// fuzzer takes the abort as a crash and keeps the input.
void require(bool condition) {
  if (!condition) std::abort();
}

// Counts characters as a reader sees them, not bytes or code points: "é" written as "e" and a
// combining accent is one. first() stands at the start and each next() passes one character, so an
// empty text gives 0.
int characters(const std::string& text) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> breaks(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  require(U_SUCCESS(status));
  breaks->setText(icu::UnicodeString::fromUTF8(text));
  int count = 0;
  for (breaks->first(); breaks->next() != icu::BreakIterator::DONE;) ++count;
  return count;
}

// Readings taken just before a message, to compare with the same ones after it.
struct Before {
  Phase phase;
  MusicSourceKind source;
  std::size_t shellCalls;
  std::size_t frames;
};

// The one call on the application's own operations an action may make, if any.
std::optional<std::string> shellCallOf(const std::string& action) {
  // These are beginnings of the recorded calls, matched with starts_with; where one ends in a
  // colon or a space, the argument follows.
  if (action == "quit") return "quit";
  if (action == "menu") return "popUpMenu";
  if (action == "feedback") return "openURI mailto:";
  if (action == "url") return "applyPlaylistInput ";
  return std::nullopt;
}

// What must hold after each message that parsed, whatever it asked for.
void checkState(test::AppRig& rig, const test::FakeControlSurface& surface, const Rect& startFrame) {
  const double scale = rig.overlay->scale();
  require(scale == 0.8 || scale == 1.0 || scale == 1.25 || scale == 1.5);
  for (int volume : {rig.playlist->baseVolume(), rig.playlist->defaultVolume()}) require(volume >= 0 && volume <= 100);
  if (const auto minutes = rig.settings.value("practice.min"))
    require(minutes->is_number_integer() && *minutes >= 1 && *minutes <= 180);
  // The key is either absent or true; a stored false is a failure.
  if (const auto tested = rig.settings.value("practice.tested")) require(*tested == true);
  const auto lang = SkinBridge::lang(rig.settings);
  require(lang == "ko" || lang == "en");
  if (const auto& chosen = rig.overlay->chosenScreenID()) require(*chosen == "LAPTOP" || *chosen == "PROJECTOR");

  const Snapshot& snap = rig.engine.snap();
  // The end is a point on the rig's clock, so the time left is what the limit applies to.
  if (snap.end) require(*snap.end - rig.clock->now() <= TimerEngine::maxMinutes * 60.0);
  if (snap.label) require(!snap.label->empty() && characters(*snap.label) <= 20);

  const Rect frame = surface.current;
  // Only the height and the vertical place of the window may change.
  require(frame.x == startFrame.x && frame.width == startFrame.width);
  // The height and screen limits apply once the frame differs from the one the window started
  // with.
  if (frame != startFrame) {
    const Rect area = *surface.area;
    require(frame.height > ControlWindowController::minimumPageHeight);
    require(frame.height <= area.height - ControlWindowController::screenMargin);
    require(frame.y >= area.y && frame.maxY() <= area.maxY());
  }
}

void checkPushes(std::vector<std::string>& scripts) {
  static const std::set<std::string> keys = {"timer", "login",  "music",  "chime",     "keysFailed", "clearURL", "minutes",
                                             "tested", "unfold", "capHidden", "opt", "src"};
  for (const auto& script : scripts) {
    require(script.starts_with("ui.update(") && script.ends_with(")"));
    // "ui.update(" is 10 characters and ")" is one, so "ui.update({})", 13 long, leaves the 2
    // characters "{}". The check above makes sure the script has at least 11, so the length cannot
    // wrap. Text that does not parse comes back as a discarded value, which is no object.
    const auto state = nlohmann::json::parse(script.substr(10, script.size() - 11), nullptr, false);
    require(state.is_object());
    for (const auto& key : keys) require(state.contains(key));
  }
  // Emptied so that the next check sees only newer pushes.
  scripts.clear();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The diagnostic log goes to a folder of its own, removed at the end.
  static std::string folder = [] {
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char name[] = "/tmp/fuzz-control-XXXXXX";
    require(mkdtemp(name) != nullptr);
    return std::string(name);
  }();
  setenv("XDG_DATA_HOME", folder.c_str(), 1);
  unsetenv("TAVI_SELFTEST");
  // Registered after `folder` is built, so it runs before that string is destroyed.
  std::atexit([] { std::filesystem::remove_all(folder); });
  return 0;
}

// Builds a new rig and controller for each input, so a failure depends on that input's lines
// alone.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  test::AppRig rig;
  test::FakePage page;
  test::FakeControlSurface surface;
  test::FakeClipboard clipboard;
  // The controller's own scheduler, apart from rig.scheduler: that one is run to send the state,
  // this one is moved on at the end of each message.
  FakeScheduler scheduler;
  ControlWindowController controller(rig.parts(), page, surface, clipboard, scheduler);
  const Rect startFrame = surface.current;
  controller.handleMessage({{"a", "ready"}});
  controller.show();
  // What the opening sends goes out on the next turn, before the first message.
  rig.scheduler.runPending();
  page.scripts.clear();

  std::string_view input(reinterpret_cast<const char*>(data), size);
  while (!input.empty()) {
    const std::string_view line = input.substr(0, input.find('\n'));
    // The last line may have no newline after it. For "ab" alone, line.size() + 1 is 3 but only 2
    // characters remain, and removing more than that is undefined.
    input.remove_prefix(std::min(line.size() + 1, input.size()));
    const auto body = nlohmann::json::parse(line, nullptr, false);
    if (body.is_discarded()) continue;

    const Before before{rig.engine.snap().phase, rig.musicHub->kind(), rig.shell.calls.size(), surface.calls.size()};
    controller.handleMessage(body);
    // The state goes out on the next turn of the main loop.
    rig.scheduler.runPending();
    const bool valid = body.is_object() && body.contains("a") && body["a"].is_string();
    // A message with a string "a" brings a push even when the action is unknown; other JSON brings
    // none.
    require(valid ? !page.scripts.empty() : page.scripts.empty());
    checkPushes(page.scripts);

    const std::string action = valid ? body["a"].get<std::string>() : "";
    const auto expected = shellCallOf(action);
    // Exactly one more call when the action has one, and no new call otherwise.
    require(rig.shell.calls.size() == before.shellCalls + (expected ? 1 : 0));
    if (expected) require(rig.shell.calls.back().starts_with(*expected));
    if (action != "size") require(surface.calls.size() == before.frames || action == "chooseFolder");

    // The teacher picks a folder whenever one is asked for.
    if (surface.chooser) {
      // A chooser may only come from "chooseFolder", and not while the timer was running.
      require(action == "chooseFolder" && before.phase != Phase::run);
      surface.answerChooser("/music");
      rig.scheduler.runPending();
      checkPushes(page.scripts);
    }
    if (rig.musicHub->kind() != before.source)
      require(before.phase != Phase::run && (action == "musicSource" || action == "chooseFolder"));
    // Lets the controller's delayed work run, so that its pushes and its effect on the state are
    // checked too.
    scheduler.advance(1);
    checkPushes(page.scripts);
    checkState(rig, surface, startFrame);
  }
  return 0;
}
