/*
 * Shows the control page in a GTK window and does for its controller what needs the desktop:
 * placing, sizing, file choosers, focus and pasting. Closing the window only hides it, so the page
 * lives on until the destructor. Sizes are kept as the page's size plus the decorations, which can
 * be measured only after the window manager has framed the window. `present` therefore centres
 * with the last known decorations and sets two flags, and `framed` corrects the result when the
 * measured ones arrive.
 */
#include "control/ControlWindow.h"

#include <gdk/gdkx.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <utility>

#include "base/AppInfo.h"
#include "base/Edition.h"
#include "base/SupportPaths.h"
#include "outputs/Diag.h"
#include "outputs/LogSink.h"
#include "platform/WindowPlacement.h"
#include "timer/TimerEngine.h"
#include "web/ScriptLiteral.h"

namespace tavi {

namespace {

constexpr const char* darkStyle = "window { background-color: rgb(31, 31, 31); }";
constexpr const char* folderMessage = "Choose a folder with your music files (MP3, M4A, WAV, AIFF, OGG, Opus)";

// The page as it is, or nothing when it cannot be read as UTF-8 text.
std::optional<std::string> readText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Given a length, g_utf8_validate also refuses zero bytes, at which the later `c_str()` would
  // cut the script short.
  if (in.bad() || !g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return std::nullopt;
  return text;
}

// The script runs in the top frame of any address, as both address lists are null. The unref gives
// up the reference from webkit_user_script_new, so the web view's side has to hold its own.
void addScript(TaviWebView& web, const std::string& source, WebKitUserScriptInjectionTime time) {
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, time, nullptr, nullptr);
  web.addUserScript(script);
  webkit_user_script_unref(script);
}

// gdk_event_free also drops the event's reference to its window, which a plain delete would not.
struct EventFree {
  void operator()(GdkEvent* event) const { gdk_event_free(event); }
};

}  // namespace

// The order of the steps matters: the scripts are added before the page loads, and the controller
// exists before the page can send it anything. The signal handlers are connected earlier than
// that, which is why `framed` tests `controller_`. The lambda given to `lecture_` refers to the
// engine, so the engine must outlive this window.
ControlWindow::ControlWindow(AppParts parts, GtkApplication* application)
    : web_(std::make_unique<TaviWebView>(TaviWebView::Options{
          .messageHandler = "ui", .transparent = true, .lightweight = true, .sharedProcess = true})),
      // GTK owns top-level windows; ours is an extra reference, and the window is destroyed by hand.
      window_(GObjectPtr<GtkWidget>::ref(gtk_window_new(GTK_WINDOW_TOPLEVEL))),
      lecture_(supportDirectory() / LogSink::fileName, Calendar::current(), clock_, png_,
               [&engine = parts.engine] { return engine.snap().phase == Phase::run; }) {
  injectScripts();
  const std::string title = loc("타비 타이머", Edition::current().appName());
  gtk_window_set_title(window(), title.c_str());
  gtk_container_add(GTK_CONTAINER(window_.get()), web_->widget());
  fixPageSize(int(ControlWindowController::width), int(ControlWindowController::initialHeight));

  // The web view is created transparent, so this colour is what shows wherever the page paints
  // nothing.
  auto style = GObjectPtr<GtkCssProvider>::adopt(gtk_css_provider_new());
  gtk_css_provider_load_from_data(style.get(), darkStyle, -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window_.get()), GTK_STYLE_PROVIDER(style.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // A dark title bar too, where the window manager draws it after the window's theme variant.
  connections_.push_back(connectSignal(window_.get(), "realize", [](GtkWidget* widget) {
    // The GdkWindow exists only from "realize" on, and the theme variant is an X11 property, so
    // other backends are passed over.
    if (GdkWindow* shown = gtk_widget_get_window(widget); GDK_IS_X11_WINDOW(shown))
      gdk_x11_window_set_theme_variant(shown, const_cast<char*>("dark"));
  }));
  // Returning TRUE stops GTK's default answer to the close button, which destroys the window.
  // Hiding it raises "hide", and that handler tells `onClosed`.
  connections_.push_back(connectSignal(window_.get(), "delete-event", [](GtkWidget* widget, GdkEvent*) -> gboolean {
    gtk_widget_hide(widget);
    return TRUE;
  }));
  // Fitted and centred before the window manager framed it, the window is fitted again once it
  // has: the title bar would otherwise hang below the work area.
  connections_.push_back(connectSignal(window_.get(), "map-event", [this](GtkWidget*, GdkEvent*) -> gboolean {
    framed();
    return FALSE;
  }));
  connections_.push_back(connectSignal(window_.get(), "configure-event", [this](GtkWidget*, GdkEvent*) -> gboolean {
    framed();
    return FALSE;
  }));
  connections_.push_back(connectSignal(window_.get(), "hide", [this](GtkWidget*) {
    if (onClosed) onClosed();
  }));
  if (application) gtk_application_add_window(application, window());

  controller_ = std::make_unique<ControlWindowController>(parts, *web_, static_cast<ControlSurface&>(*this), clipboard_,
                                                          scheduler_, &lecture_);
  loadPage();
}

// The controller goes first because it uses the web view, clipboard, scheduler and lecture
// members. The chooser's response is disconnected before the chooser is destroyed, so `done` is
// not called from here. The window's signals go before gtk_widget_destroy, since destroying a
// visible window hides it and would otherwise call `onClosed` in the middle of the teardown.
ControlWindow::~ControlWindow() {
  controller_.reset();
  chooserResponse_.disconnect();
  if (chooser_) gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(chooser_.get()));
  connections_.clear();
  gtk_widget_destroy(window_.get());
}

void ControlWindow::show() { controller_->show(); }

bool ControlWindow::isOpen() const { return controller_->isOpen(); }

GtkWidget* ControlWindow::view() const { return web_->widget(); }

void ControlWindow::injectScripts() {
  web_->addUserScript(TaviWebView::noMenuScript());
  const Edition& edition = Edition::current();
  // `window.TAVI` is set at document start, so it is there before the page's own scripts run. The
  // two files below wait for document end, when the page's elements exist; one that cannot be read
  // is skipped.
  if (edition.isGlobal()) {
    const nlohmann::json context = {{"lang", "en"}, {"edition", "global"}, {"app", edition.appName()}};
    if (const auto json = ScriptLiteral::json(context))
      addScript(*web_, "window.TAVI=" + *json + ";", WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START);
  }
  const auto& resources = AppInfo::main().directory();
  if (resources.empty()) return;
  if (const auto music = readText(resources / "Skin" / "control" / "control_music.js"))
    addScript(*web_, *music, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END);
  if (const auto lecture = readText(resources / "Skin" / "control" / "control_lecture.js"))
    addScript(*web_, *lecture, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END);
}

void ControlWindow::loadPage() {
  const auto& resources = AppInfo::main().directory();
  // Without resources the window stays empty.
  if (resources.empty()) return;
  const auto root = resources / "Skin";
  const auto page = root / "control" / "index.html";
  // The file is tested first, so `loadFile` is not tried on a missing page. Either failure is
  // logged and leaves the window empty.
  if (!std::filesystem::is_regular_file(page) || !web_->loadFile(page, root))
    Diag::log("조작 창 화면 없음 " + page.string());
}

void ControlWindow::present() {
  // A window that is already visible keeps its place and is just brought forward. The flags are
  // set before the window is shown, so the events that showing it causes find them.
  if (!isVisible()) {
    centre();
    awaitingFrame_ = centreWhenFramed_ = true;
  }
  gtk_widget_show_all(window_.get());
  gtk_window_present_with_time(window(), presentationTime(window_.get()));
}

bool ControlWindow::isVisible() const { return gtk_widget_get_visible(window_.get()); }

// The page size plus the decorations is the outer size, so the title bar counts towards the
// centring.
void ControlWindow::centre() {
  centreUnderPointer(window(), pageSize_.width + decorations().width, pageSize_.height + decorations().height);
}

Rect ControlWindow::frame() const {
  // An unrealized window has no frame extents to ask for, so GTK's own position and size are used
  // below.
  if (GdkWindow* shown = gtk_widget_get_window(window_.get())) {
    GdkRectangle outer;
    gdk_window_get_frame_extents(shown, &outer);
    return {double(outer.x), double(outer.y), double(outer.width), double(outer.height)};
  }
  int x = 0, y = 0, width = 0, height = 0;
  gtk_window_get_position(window(), &x, &y);
  gtk_window_get_size(window(), &width, &height);
  return {double(x), double(y), double(width), double(height)};
}

// Measured now if possible, otherwise the value `framed` last stored, so a hidden window can still
// be sized.
Size ControlWindow::decorations() const { return framedDecorations().value_or(decorations_); }

std::optional<Size> ControlWindow::framedDecorations() const {
  GdkWindow* shown = gtk_widget_get_window(window_.get());
  if (!shown || !gtk_widget_get_mapped(window_.get())) return std::nullopt;
  GdkRectangle outer;
  gdk_window_get_frame_extents(shown, &outer);
  // Outer size minus inner size: 420 × 637 around 418 × 600 gives 2 × 37. A difference of zero
  // both ways counts as not framed yet.
  const Size around{double(outer.width - gdk_window_get_width(shown)), double(outer.height - gdk_window_get_height(shown))};
  if (around.width <= 0 && around.height <= 0) return std::nullopt;
  return around;
}

void ControlWindow::framed() {
  if (!awaitingFrame_ || !controller_) return;
  const auto around = framedDecorations();
  if (!around) return;
  // The new decorations are stored and the flag cleared before the controller is told, because it
  // may call `setFrame`, whose configure events lead back here. Centring comes last, so it uses
  // the size the controller settled on, and the exchange makes it happen once.
  decorations_ = *around;
  awaitingFrame_ = false;
  controller_->windowFramed();
  if (std::exchange(centreWhenFramed_, false)) centre();
}

std::optional<Rect> ControlWindow::workArea() const {
  GdkDisplay* display = gtk_widget_get_display(window_.get());
  GdkWindow* shown = gtk_widget_get_window(window_.get());
  GdkMonitor* monitor = shown ? gdk_display_get_monitor_at_window(display, shown) : nullptr;
  // Not every desktop names a primary monitor (Wayland has none), so the first one listed is the
  // last resort.
  if (!monitor) monitor = gdk_display_get_primary_monitor(display);
  if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return std::nullopt;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  return Rect{double(area.x), double(area.y), double(area.width), double(area.height)};
}

void ControlWindow::setFrame(Rect frame) {
  const Size around = decorations();
  // The controller speaks of outer frames while GTK sizes the inside, so the decorations come off:
  // a 420 × 637 frame with 2 × 37 around it leaves a page of 418 × 600.
  fixPageSize(int(frame.width - around.width), int(frame.height - around.height));
  // The default gravity places the frame's top-left corner here.
  gtk_window_move(window(), int(frame.x), int(frame.y));
}

// The page decides the size, not the teacher: the window's smallest and largest sizes are the
// page's. A non-resizable window would follow the web view's natural size, which is the page's
// own layout height and never shrinks.
void ControlWindow::fixPageSize(int width, int height) {
  // Kept because `centre` needs the size at once, before GTK has applied it.
  pageSize_ = {double(width), double(height)};
  GdkGeometry size{};
  size.min_width = size.max_width = width;
  size.min_height = size.max_height = height;
  // The hints go before the resize, because GTK holds a requested size within the current limits
  // and the old maximum would stop the window from growing.
  gtk_window_set_geometry_hints(window(), nullptr, &size, static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
  gtk_window_resize(window(), width, height);
}

void ControlWindow::chooseFolder(std::function<void(std::optional<std::string>)> done) {
  // One chooser at a time; it is modal, so a second request can only come from the page's script.
  if (chooser_) return;
  runChooser(GObjectPtr<GtkFileChooserNative>::adopt(gtk_file_chooser_native_new(
                 folderMessage, window(), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "Choose", nullptr)),
             std::move(done));
}

void ControlWindow::chooseSaveFile(const std::string& title, const std::string& suggestedName,
                                   std::function<void(std::optional<std::string>)> done) {
  // As in `chooseFolder`, a request made while a chooser is open is dropped and its `done` is not
  // called.
  if (chooser_) return;
  auto chooser = GObjectPtr<GtkFileChooserNative>::adopt(gtk_file_chooser_native_new(
      title.c_str(), window(), GTK_FILE_CHOOSER_ACTION_SAVE, loc("저장", "Save").c_str(), nullptr));
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser.get()), TRUE);
  // The lookup gives null on a system without a documents folder; the chooser then opens wherever
  // it would by default.
  if (const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS))
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser.get()), documents);
  gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser.get()), suggestedName.c_str());
  runChooser(std::move(chooser), std::move(done));
}

void ControlWindow::runChooser(GObjectPtr<GtkFileChooserNative> chooser,
                               std::function<void(std::optional<std::string>)> done) {
  // GTK does not keep a native dialog alive by itself, so `chooser_` has to hold it until the
  // response has been handled.
  chooser_ = std::move(chooser);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser_.get()), TRUE);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser_.get()), FALSE);
  chooserResponse_ = connectSignal(chooser_.get(), "response",
                                   [this, done = std::move(done)](GtkNativeDialog* dialog, gint response) {
                                     std::optional<std::string> path;
                                     // Any response but accept leaves `path` empty, which `done`
                                     // reads as a cancel. The name is also null when the choice
                                     // has no local path.
                                     if (response == GTK_RESPONSE_ACCEPT) {
                                       g_autofree char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
                                       if (name) path = name;
                                     }
                                     // This handler belongs to the chooser: both go once it has returned.
                                     scheduler_.after(0, [this] {
                                       chooserResponse_.disconnect();
                                       chooser_ = {};
                                     });
                                     done(std::move(path));
                                   });
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser_.get()));
}

void ControlWindow::focusPage() {
  // The window is brought forward first, since focus inside it receives keys only while the window
  // itself is active.
  gtk_window_present_with_time(window(), presentationTime(window_.get()));
  gtk_widget_grab_focus(web_->widget());
}

// Ctrl+V as the keyboard would send it, to whatever has the focus in the window.
void ControlWindow::pressPasteKey() {
  GdkWindow* target = gtk_widget_get_window(window_.get());
  if (!target) return;
  GdkDisplay* display = gdk_window_get_display(target);
  GdkDevice* keyboard = gdk_seat_get_keyboard(gdk_display_get_default_seat(display));
  guint16 keycode = 0;
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  // Looks up which physical key types v in the current layout and takes the first match. Without
  // one the keycode stays 0 and the event still carries the key value.
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), GDK_KEY_v, &keys, &count) && count > 0)
    keycode = static_cast<guint16>(keys[0].keycode);
  g_free(keys);
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    std::unique_ptr<GdkEvent, EventFree> event(gdk_event_new(type));
    // The event owns a reference to its window and drops it when freed, so it needs one of its own
    // here.
    event->key.window = GDK_WINDOW(g_object_ref(target));
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.state = GDK_CONTROL_MASK;
    event->key.keyval = GDK_KEY_v;
    event->key.hardware_keycode = keycode;
    if (keyboard) gdk_event_set_device(event.get(), keyboard);
    // Hands the event straight to GTK's dispatcher, so press and release are handled in order
    // before this method returns.
    gtk_main_do_event(event.get());
  }
}

}  // namespace tavi
