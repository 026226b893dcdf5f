// A page gone wrong posts thousands of random JSON values to a message handler: the capsule's
// ("tavi") and the control window's ("ui"); frames inside a page try the same and reach none. The native side must not crash, must not ask the
// window system for a geometry it cannot have, and must leave only states its rules allow.
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/AppInfo.h"
#include "base/JsonSettingsStore.h"
#include "base/X11Displays.h"
#include "capsule/OverlayController.h"
#include "capsule/OverlayPanel.h"
#include "capsule/SkinBridge.h"
#include "control/ControlState.h"
#include "control/ControlWindow.h"
#include "tests/support/AppRig.h"
#include "tests/support/DesktopTools.h"
#include "tests/support/DiagCapture.h"
#include "tests/support/ForgedPosts.h"
#include "tests/support/GtkTest.h"
#include "tests/support/MainLoop.h"
#include "web/ScriptLiteral.h"
#include "web/TaviWebView.h"

using namespace std::chrono_literals;
using nlohmann::json;

namespace tavi {
namespace {

// Seeded, so a finding can be replayed. The values lean towards what the handlers read: the
// message types and the geometry keys, with numbers at the edges of what JSON carries.
constexpr const char* fuzzScript = R"JS(
(function(seed, count, send, actions) {
  let s = seed >>> 0;
  const rnd = () => { s = (s * 1664525 + 1013904223) >>> 0; return s / 4294967296; };
  const pick = a => a[Math.floor(rnd() * a.length)];
  const numbers = [0, -0, 1, -1, 0.5, 1e-300, -1e-300, 1e6, -1e6, 2147483648, -2147483649, 9007199254740993,
                   1e308, -1e308, 1.7976931348623157e308, 65535, 65536, 32768];
  const keys = ['type', 'w', 'h', 'hw', 'hh', 'bw', 'bh', 'mini', 'vx', 'vy', 'vw', 'vh', 'tx', 'tw', 'aw',
                'ax', 'ay', 'bx', 'action', 'name', 'state', '__proto__', 'constructor', ''];
  const types = ['ready', 'rect', 'hit', 'action', 'state', 'error', '', 'RECT', 'ready\u0000'];
  const text = () => pick(['', 'x', '\u0000', '\ud800', '\uffff', '캡슐', '<img src=x>', 'a'.repeat(100000)]);
  function value(depth) {
    switch (Math.floor(rnd() * (depth > 3 ? 4 : 7))) {
      case 0: return rnd() < 0.5 ? pick(numbers) : (rnd() - 0.5) * Math.pow(10, Math.floor(rnd() * 40));
      case 1: return text();
      case 2: return rnd() < 0.5;
      case 3: return null;
      case 4: return Array.from({length: Math.floor(rnd() * 5)}, () => value(depth + 1));
      default: {
        const o = {};
        if (rnd() < 0.9) o.type = pick(types);
        for (let i = Math.floor(rnd() * 12); i > 0; --i) o[pick(keys)] = value(depth + 1);
        return o;
      }
    }
  }
  let posted = 0;
  for (let i = 0; i < count; ++i) {
    // A page with named actions mostly posts {a: action, v: value}, as its own script does.
    const message = actions && rnd() < 0.8 ? {a: pick(actions), v: value(1)} : value(0);
    send(message);
    ++posted;
  }
  send({type: 'fuzz-done', a: 'fuzz-done'});
  return posted;
})
)JS";

// The fuzz script's call, posting each message with `send` (a script function).
std::string fuzzCall(unsigned seed, int count, const std::string& send, const std::string& actions) {
  return std::string(fuzzScript) + "(" + std::to_string(seed) + ", " + std::to_string(count) + ", " + send + ", " +
         actions + ")";
}

std::string handlerSend(const std::string& handler) {
  return "m => window.webkit.messageHandlers." + handler + ".postMessage(m)";
}

class PageMessageFuzzTest : public test::GtkTest {
 protected:
  void SetUp() override {
    GtkTest::SetUp();
    if (HasFatalFailure()) return;
    view_ = std::make_unique<TaviWebView>(TaviWebView::Options{.ephemeral = true, .transparent = true});
    skin_ = std::make_unique<SkinBridge>(*view_, settings_);
    view_->onMessage = [this](const json& message) {
      if (message.contains("type") && message["type"] == "fuzz-done") done_ = true;
      ++received_;
      skin_->handleMessage(message);
    };
    displays_ = std::make_unique<X11Displays>(X11Displays::laptopConnectors());
    panel_ = std::make_unique<OverlayPanel>(view_->widget());
    overlay_ = std::make_unique<OverlayController>(*skin_, *panel_, *displays_, settings_);
    const std::filesystem::path skinRoot = TAVI_TEST_DATA "/../../Skin";
    ASSERT_TRUE(view_->loadFile(skinRoot / "skins" / "v7" / "index.html", skinRoot));
    ASSERT_TRUE(test::runMainLoopUntil([this] { return received_ > 0; }, 30s)) << "the skin never posted";
  }

  // The panel as the X server has it.
  GdkRectangle panelFrame() const {
    GdkWindow* window = gtk_widget_get_window(panel_->window());
    GdkRectangle r{};
    gdk_window_get_origin(window, &r.x, &r.y);
    r.width = gdk_window_get_width(window);
    r.height = gdk_window_get_height(window);
    return r;
  }

  JsonSettingsStore settings_;
  std::unique_ptr<TaviWebView> view_;
  std::unique_ptr<SkinBridge> skin_;
  std::unique_ptr<X11Displays> displays_;
  std::unique_ptr<OverlayPanel> panel_;
  std::unique_ptr<OverlayController> overlay_;
  int received_ = 0;
  bool done_ = false;
};

// Counts the toolkit's complaints (a window asked for a negative size, ...) while it lives.
class ToolkitComplaints {
 public:
  ToolkitComplaints() {
    for (const char* domain : {"Gtk", "Gdk"})
      ids_.emplace_back(domain, g_log_set_handler(domain, GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
                                                  &ToolkitComplaints::count, this));
  }
  ~ToolkitComplaints() {
    for (const auto& [domain, id] : ids_) g_log_remove_handler(domain, id);
  }
  std::vector<std::string> messages;

 private:
  static void count(const char*, GLogLevelFlags, const char* message, gpointer self) {
    static_cast<ToolkitComplaints*>(self)->messages.emplace_back(message);
  }
  std::vector<std::pair<const char*, guint>> ids_;
};

TEST_F(PageMessageFuzzTest, RandomMessagesNeitherCrashNorUpsetThePanel) {
  ToolkitComplaints complaints;
  skin_->receive(Snapshot{.phase = Phase::run, .end = 1e9, .remain = 10}, Cue{.kind = CueKind::start, .at = 1e9});
  for (unsigned seed : {1u, 2u, 3u}) {
    done_ = false;
    view_->evaluate(fuzzCall(seed, 3000, handlerSend("tavi"), "null"));
    ASSERT_TRUE(test::runMainLoopUntil([this] { return done_; }, 120s)) << "seed " << seed;
    EXPECT_GT(panelFrame().width, 0) << "seed " << seed;
  }
  EXPECT_EQ(complaints.messages, std::vector<std::string>{});
  // The page still works: laid out again, the capsule's own size gives the panel its size.
  view_->reload();
  ASSERT_TRUE(test::waitUntil([this] { return panelFrame().width > 44 && panelFrame().width < 1000; }, 30s));
}

// The control window with the real control page over the rig's real logic parts.
class ControlMessageFuzzTest : public test::GtkTest {
 protected:
  void SetUp() override {
    GtkTest::SetUp();
    if (HasFatalFailure()) return;
    AppInfo::setMain(AppInfo::fromDirectory(TAVI_TEST_DATA "/../.."));
    window_ = std::make_unique<ControlWindow>(rig_.parts(), nullptr);
    window_->show();
    ASSERT_TRUE(test::runMainLoopUntil([&] { return diag_.written().find("ui ready") != std::string::npos; }, 30s));
  }
  void TearDown() override {
    window_.reset();
    AppInfo::setMain(AppInfo{});
  }

  // The page's last message, which the controller logs as it logs every action.
  bool done(std::size_t rounds) const {
    std::size_t count = 0;
    const std::string log = diag_.written();
    for (auto at = log.find("ui fuzz-done"); at != std::string::npos; at = log.find("ui fuzz-done", at + 1)) ++count;
    return count >= rounds;
  }

  test::DiagCapture diag_;
  test::AppRig rig_;
  std::unique_ptr<ControlWindow> window_;
};

TEST_F(ControlMessageFuzzTest, RandomMessagesLeaveOnlyAllowedStates) {
  const std::string actions =
      R"(['ready','size','start','test','plus1','minus1','finish','showCap','login','hear','chime','quit','feedback',)"
      R"('menu','musicOn','volume','saveVol','placement','scale','screen','resetPos','lang','url','musicSource',)"
      R"('chooseFolder','nothing',''])";
  std::size_t rounds = 0;
  for (unsigned seed : {11u, 12u}) {
    const std::string script = fuzzCall(seed, 2000, handlerSend("ui"), actions);
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(window_->view()), script.c_str(), -1, nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
    ++rounds;
    ASSERT_TRUE(test::runMainLoopUntil([&] { return done(rounds); }, 180s)) << "seed " << seed;
    const Snapshot snap = rig_.engine.snap();
    EXPECT_GE(snap.remain, 0) << "seed " << seed;
    EXPECT_LE(snap.remain, TimerEngine::maxMinutes) << "seed " << seed;
    if (snap.label) {
      EXPECT_LE(snap.label->size(), 4u * 20u) << "seed " << seed;  // 20 characters
    }
    EXPECT_GE(rig_.playlist->baseVolume(), 0) << "seed " << seed;
    EXPECT_LE(rig_.playlist->baseVolume(), 100) << "seed " << seed;
    if (const auto scale = rig_.settings.value("scale")) {
      ASSERT_TRUE(scale->is_number()) << scale->dump();
      const double s = scale->get<double>();
      EXPECT_TRUE(s == 0.8 || s == 1.0 || s == 1.25 || s == 1.5) << s;
    }
    if (const auto minutes = rig_.settings.value(ControlState::minutesKey); minutes && minutes->is_number()) {
      EXPECT_GE(minutes->get<double>(), 1);
      EXPECT_LE(minutes->get<double>(), TimerEngine::maxMinutes);
    }
  }
  // The messages reached the controller, which logs every action it is given.
  for (const char* action : {"ui start", "ui finish", "ui lang", "ui musicSource"})
    EXPECT_NE(diag_.written().find(action), std::string::npos) << action;
}

// A sandboxed frame's document that fuzzes through every way a frame might post, then holds a
// sandboxed frame that does the same and tells the top frame it is done.
std::string fuzzingFrame(unsigned seed, bool nested) {
  const std::string next = nested ? "const f = document.createElement('iframe'); f.sandbox = 'allow-scripts';"
                                    " f.srcdoc = " + ScriptLiteral::text(fuzzingFrame(seed + 1, false)) +
                                    "; document.documentElement.appendChild(f);"
                                  : "top.postMessage('fuzz-frames-done', '*');";
  return std::string("<script>") + test::forgeScript + fuzzCall(seed, 2000, "forge", "null") + ";" + next + "</script>";
}

class FrameMessageFuzzTest : public test::GtkTest {};

TEST_F(FrameMessageFuzzTest, RandomMessagesFromFramesReachNoHandler) {
  // As the YouTube player's view: a page that embeds frames and may let them navigate.
  TaviWebView view({.messageHandler = "yt", .ephemeral = true, .stayOnPage = false});
  std::vector<json> received;
  view.onMessage = [&](const json& message) { received.push_back(message); };
  auto window = GObjectPtr<GtkWidget>::ref(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_container_add(GTK_CONTAINER(window.get()), view.widget());
  gtk_widget_show_all(window.get());
  view.loadHTML("<!doctype html><body><script>const post = " + handlerSend("yt") +
                    "; addEventListener('message', e => { if (e.data === 'fuzz-frames-done') post({t: 'frames-done'}) });"
                    " const f = document.createElement('iframe'); f.sandbox = 'allow-scripts'; f.srcdoc = " +
                    ScriptLiteral::text(fuzzingFrame(21, true)) + "; document.body.appendChild(f)</script></body>",
                "https://player.invalid/");
  const json finished{{"t", "frames-done"}};
  const bool done = test::runMainLoopUntil([&] { return std::ranges::count(received, finished) > 0; }, 180s);
  gtk_widget_destroy(window.get());
  ASSERT_TRUE(done) << "the frames never finished";
  EXPECT_EQ(received, std::vector<json>{finished});
}

}  // namespace
}  // namespace tavi
