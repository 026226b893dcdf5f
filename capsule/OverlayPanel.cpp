/*
 * Floats a page over the desktop in an unmanaged GTK window, shapes that window to what is drawn
 * and clickable, and passes pointer events over the capsule to callbacks. Positions arrive in
 * panel coordinates, but the window may cover just a part of the panel; crop_ is the offset
 * between the two. New frames, parts and zones are stored first, and the window's place, size and
 * shapes are derived from the stored values. Painting is separate: the page draws itself twice and
 * its transparency is worked out from the pair. A filter on X events keeps the window raised.
 */
#include "capsule/OverlayPanel.h"

#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "capsule/BackdropMatte.h"
#include "platform/X11Display.h"
#include "shortcuts/DesktopSession.h"
#include "shortcuts/GioSessionProbe.h"

namespace tavi {
namespace {

// Whole pixels covering the rectangle.
cairo_rectangle_int_t pixels(const Rect& r) {
  // Both edges are rounded outwards, and the size is taken from the rounded edges: x 10.4 with
  // width 5 ends at 15.4, so the box runs from 10 to 16 and is 6 wide, not 5.
  const int x = static_cast<int>(std::floor(r.minX())), y = static_cast<int>(std::floor(r.minY()));
  return {x, y, static_cast<int>(std::ceil(r.maxX())) - x, static_cast<int>(std::ceil(r.maxY())) - y};
}

// Adds a rectangle with rounded corners, as whole pixels: one row of pixels at a time in the
// corners, where the arc is sampled at each row's middle.
void addRounded(cairo_region_t* region, const RoundedRect& part) {
  const cairo_rectangle_int_t box = pixels(part.rect);
  // At most half the shorter side, so opposite corners never overlap: radius 10 on a 20 x 8 box
  // becomes 4.
  const double r = std::clamp(part.radius, 0.0, std::min(box.width, box.height) / 2.0);
  const int rows = static_cast<int>(std::ceil(r));
  for (int row = 0; row < rows; ++row) {
    // With r = 4, row 0 has dy 3.5 and is cut by 4 - sqrt(3.75), about 2 pixels on each side; row
    // 3 has dy 0.5 and is not cut. The max() matters for a radius under half a pixel, where dy
    // exceeds r and the root would be of a negative number.
    const double dy = r - (row + 0.5);
    const int inset = static_cast<int>(std::lround(r - std::sqrt(std::max(0.0, r * r - dy * dy))));
    const cairo_rectangle_int_t top{box.x + inset, box.y + row, box.width - 2 * inset, 1};
    const cairo_rectangle_int_t bottom{box.x + inset, box.y + box.height - 1 - row, box.width - 2 * inset, 1};
    cairo_region_union_rectangle(region, &top);
    cairo_region_union_rectangle(region, &bottom);
  }
  // Empty or negative when the corner rows already meet: height 7 with r 3.5 gives 4 rows from
  // each end, sharing the centre row, and a middle of -1.
  const cairo_rectangle_int_t middle{box.x, box.y + rows, box.width, box.height - 2 * rows};
  if (middle.height > 0) cairo_region_union_rectangle(region, &middle);
}

// The panel's pixels the parts and the pointer view cover, at least one.
cairo_rectangle_int_t drawnBox(const std::vector<RoundedRect>& parts, const DragLayout& layout, int width, int height) {
  cairo_region_t* region = cairo_region_create();
  for (const RoundedRect& part : parts) {
    const cairo_rectangle_int_t box = pixels(part.rect);
    cairo_region_union_rectangle(region, &box);
  }
  if (layout.visible) {
    const cairo_rectangle_int_t box = pixels(layout.frame);
    cairo_region_union_rectangle(region, &box);
  }
  // Parts may reach past the panel, but the window must not.
  const cairo_rectangle_int_t whole{0, 0, width, height};
  cairo_region_intersect_rectangle(region, &whole);
  cairo_rectangle_int_t box;
  cairo_region_get_extents(region, &box);
  cairo_region_destroy(region);
  // With nothing drawn the extents are 0 x 0, a size gtk_window_resize refuses.
  box.width = std::max(box.width, 1);
  box.height = std::max(box.height, 1);
  return box;
}

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// An image in device pixels, `scale` to a point, as the panel's window has them.
Surface imageSurface(int width, int height, int scale) {
  Surface image(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width * scale, height * scale), cairo_surface_destroy);
  // Cairo reports failure through a surface in an error state, never a null pointer; turning it
  // into null lets callers simply test the result.
  if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS) return Surface(nullptr, cairo_surface_destroy);
  cairo_surface_set_device_scale(image.get(), scale, scale);
  return image;
}

// What the view keeps of the clip's rows and of their mirror image in the lower half.
Surface viewStore(GtkWidget* view, const GdkRectangle& clip, int height, int scale) {
  Surface store = imageSurface(gtk_widget_get_allocated_width(view), 2 * height, scale);
  if (!store) return store;
  cairo_t* cr = cairo_create(store.get());
  // Drawing is limited to the damaged rows and their mirror rows. With height 100, a clip at y 10
  // of height 20 also needs rows 170 to 189, since row 10 is mirrored in row 189.
  cairo_rectangle(cr, clip.x, clip.y, clip.width, clip.height);
  cairo_rectangle(cr, clip.x, 2 * height - clip.y - clip.height, clip.width, clip.height);
  cairo_clip(cr);
  // Calls the class's own drawing directly. gtk_widget_draw would emit "draw" again, and the
  // handler set in buildWindow would come back here without end.
  GTK_WIDGET_GET_CLASS(view)->draw(view, cr);
  cairo_destroy(cr);
  // Pending drawing has to reach the memory before matted reads the pixels directly.
  cairo_surface_flush(store.get());
  return store;
}

// The clip's pixels with their alpha recovered from the store's two drawings.
Surface matted(cairo_surface_t* store, const GdkRectangle& clip, int height, int scale) {
  Surface out = imageSurface(clip.width, clip.height, scale);
  if (!out) return out;
  const unsigned char* pixels = cairo_image_surface_get_data(store);
  const int stride = cairo_image_surface_get_stride(store);
  unsigned char* target = cairo_image_surface_get_data(out.get());
  const int targetStride = cairo_image_surface_get_stride(out.get());
  // All in device pixels. Row y pairs with row mirror - y, so at height 100 and scale 2 the first
  // row, 0, pairs with the last, 399.
  const int x = clip.x * scale, rows = clip.height * scale, mirror = 2 * height * scale - 1;
  for (int row = 0; row < rows; ++row) {
    const int y = clip.y * scale + row;
    // Strides count bytes, so the row is found on the byte pointer before the cast; x then counts
    // 32-bit pixels.
    BackdropMatte::recoverRow(reinterpret_cast<const std::uint32_t*>(pixels + y * stride) + x,
                              reinterpret_cast<const std::uint32_t*>(pixels + (mirror - y) * stride) + x,
                              reinterpret_cast<std::uint32_t*>(target + row * targetStride), clip.width * scale);
  }
  // The pixels were written without cairo, which must be told before the surface is used as a
  // source.
  cairo_surface_mark_dirty(out.get());
  return out;
}

// Draws the view's upper half, each pixel's alpha recovered from the page's two drawings of itself.
void drawMatted(GtkWidget* view, cairo_t* cr) {
  const int width = gtk_widget_get_allocated_width(view), height = gtk_widget_get_allocated_height(view) / 2;
  GdkRectangle clip;
  if (width <= 0 || height <= 0 || !gdk_cairo_get_clip_rectangle(cr, &clip)) return;
  // Cuts the clip to the panel's half: with height 100, a clip at y 80 of height 60 keeps 20 rows.
  // A clip wholly in the mirrored half ends up with no height and draws nothing.
  clip.width = std::min(clip.x + clip.width, width) - clip.x;
  clip.height = std::min(clip.y + clip.height, height) - clip.y;
  if (clip.x < 0 || clip.y < 0 || clip.width <= 0 || clip.height <= 0) return;
  const int scale = gtk_widget_get_scale_factor(view);
  const Surface store = viewStore(view, clip, height, scale);
  const Surface out = store ? matted(store.get(), clip, height, scale) : Surface(nullptr, cairo_surface_destroy);
  if (!out) return;
  cairo_save(cr);
  // Replaces the target's pixels, alpha included, instead of blending over them.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, out.get(), clip.x, clip.y);
  cairo_rectangle(cr, clip.x, clip.y, clip.width, clip.height);
  cairo_fill(cr);
  cairo_restore(cr);
}

// The result is null when the cursor theme lacks the name; setting a null cursor makes the window
// use its parent's.
GObjectPtr<GdkCursor> namedCursor(GtkWidget* widget, CursorKind kind) {
  GdkDisplay* display = gtk_widget_get_display(widget);
  return GObjectPtr<GdkCursor>::adopt(gdk_cursor_new_from_name(display, rawValue(kind).c_str()));
}

}  // namespace

// GTK owns the first reference to a toplevel window, so the panel adds its own instead of adopting
// that one. Whether to crop is settled here once, for the panel's whole life.
OverlayPanel::OverlayPanel(GtkWidget* content)
    // Unmanaged (override-redirect): no window manager moves it back on screen, stacks a focused
    // full-screen window over it, swallows clicks outside its input shape or gives it the focus.
    : window_(GObjectPtr<GtkWidget>::ref(gtk_window_new(GTK_WINDOW_POPUP))),
      content_(GObjectPtr<GtkWidget>::ref(content)),
      cropped_(DesktopSession::isWayland(GioSessionProbe())) {
  buildWindow();
  keepOnTop();
  grabCursor_ = namedCursor(window_.get(), CursorKind::grab);
  pointerCursor_ = namedCursor(window_.get(), CursorKind::pointer);
}

// The filter holds a bare pointer to this panel and must go before it does. Signal connections are
// dropped while their widgets still exist. Destroying the window destroys the widgets inside it
// too, the content included; the references held by the members are released after that.
OverlayPanel::~OverlayPanel() {
  if (root_) gdk_window_remove_filter(root_, &OverlayPanel::filter, this);
  menuActions_.clear();
  if (menu_) gtk_widget_destroy(menu_.get());
  connections_.clear();
  gtk_widget_destroy(window_.get());
}

// Builds window, overlay, layout and content from the outside in, with the pointer view as a
// second layer on top. The visual must be chosen before the window is realized, and the shapes can
// be applied only afterwards, as they need its GDK window.
void OverlayPanel::buildWindow() {
  if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window_.get())))
    gtk_widget_set_visual(window_.get(), rgba);
  gtk_widget_set_app_paintable(window_.get(), TRUE);
  // Transparent wherever the page draws nothing.
  connections_.push_back(connectSignal(window_.get(), "draw", [](GtkWidget*, cairo_t* cr) -> gboolean {
    // Painting transparent black with the default operator would change nothing; SOURCE erases
    // what was there. Returning FALSE lets the children draw on top.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_paint(cr);
    return FALSE;
  }));

  GtkWidget* layers = gtk_overlay_new();
  // The page is twice the panel's height: its mirror image over white lies below the panel's edge.
  stage_ = gtk_layout_new(nullptr, nullptr);
  // A GtkLayout does not pass its child's size on as its own request, so the page of double height
  // does not stretch the window. It also allows the negative offsets placeWindow uses.
  gtk_layout_put(GTK_LAYOUT(stage_), content_.get(), 0, 0);
  gtk_container_add(GTK_CONTAINER(layers), stage_);
  connections_.push_back(connectSignal(content_.get(), "draw", [](GtkWidget* view, cairo_t* cr) -> gboolean {
    drawMatted(view, cr);
    // Stops the default handler, which would paint the unprocessed page over the result.
    return TRUE;
  }));
  pointerView_ = gtk_event_box_new();
  gtk_event_box_set_visible_window(GTK_EVENT_BOX(pointerView_), FALSE);
  // Aligned to the start, the view keeps its requested size and its margins act as a position; the
  // default would stretch it over the panel.
  gtk_widget_set_halign(pointerView_, GTK_ALIGN_START);
  gtk_widget_set_valign(pointerView_, GTK_ALIGN_START);
  gtk_widget_add_events(pointerView_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK);
  gtk_overlay_add_overlay(GTK_OVERLAY(layers), pointerView_);
  gtk_container_add(GTK_CONTAINER(window_.get()), layers);

  auto button = [this](GtkWidget*, GdkEventButton* event) -> gboolean { return handleButton(event); };
  connections_.push_back(connectSignal(pointerView_, "button-press-event", button));
  connections_.push_back(connectSignal(pointerView_, "button-release-event", button));
  connections_.push_back(connectSignal(pointerView_, "motion-notify-event", [this](GtkWidget*, GdkEventMotion* event) {
    handleMotion(event);
    return TRUE;
  }));
  // Shows the contents but not the window, which stays hidden until the first setFrame.
  gtk_widget_show_all(layers);
  gtk_widget_realize(window_.get());
  // GTK waits for the compositor to report each frame drawn; compositors do not always report
  // it for unmanaged windows, which then stop redrawing and resizing.
  if (GDK_IS_X11_WINDOW(gtk_widget_get_window(window_.get())))
    gdk_x11_window_set_frame_sync_enabled(gtk_widget_get_window(window_.get()), FALSE);
  applyInputShape();
  // A compositing manager may start or stop while the panel lives.
  connections_.push_back(connectSignal(gtk_widget_get_screen(window_.get()), "composited-changed",
                                       [this](GdkScreen*) { applyVisibleShape(); }));
  applyVisibleShape();
}

// Without an X11 display root_ stays null, no filter is installed and the destructor has none to
// remove.
void OverlayPanel::keepOnTop() {
  GdkDisplay* display = defaultX11Display();
  if (!display) return;
  root_ = rootWindow(display);
  // Added to what others select on the root window, not replacing it.
  gdk_window_set_events(root_, GdkEventMask(gdk_window_get_events(root_) | GDK_SUBSTRUCTURE_MASK));
  gdk_window_add_filter(root_, &OverlayPanel::filter, this);
}

// Raising the panel causes a ConfigureNotify of its own, but that one carries override_redirect
// and is ignored, so the filter does not trigger itself. The event is passed on in every case.
GdkFilterReturn OverlayPanel::filter(GdkXEvent* xevent, GdkEvent*, gpointer self) {
  const auto* event = static_cast<const XEvent*>(xevent);
  auto* panel = static_cast<OverlayPanel*>(self);
  // Some window managers stack the window they activate above everything, unmanaged windows too
  // (xfwm4 with a full-screen slide show), so the capsule rises again after every window manager
  // restack. Unmanaged windows (menus, tooltips, the capsule's own menu) may stay above it.
  const bool managedRestack = (event->type == ConfigureNotify && !event->xconfigure.override_redirect) ||
                              (event->type == MapNotify && !event->xmap.override_redirect);
  if (managedRestack && panel->shown_) gdk_window_raise(gtk_widget_get_window(panel->window_.get()));
  return GDK_FILTER_CONTINUE;
}

void OverlayPanel::setFrame(Rect frame) {
  frame_ = frame;
  // Rounded before doubling, so the page's height is always even and its halves match: 61.3 gives
  // 61 and 122, whereas rounding 122.6 would give 123 and put the mirror rows off by one.
  const int height = static_cast<int>(std::lround(frame.height));
  gtk_widget_set_size_request(content_.get(), static_cast<int>(std::lround(frame.width)), 2 * height);
  // Placed before it is first shown, so it does not appear elsewhere and jump.
  placeWindow();
  if (!shown_) {
    gtk_widget_show(window_.get());
    shown_ = true;
  }
}

// For a panel at (100, 50) whose drawn box is 300 x 60 at (20, 20), the window goes to (120, 70)
// with size 300 x 60 and the page moves to (-20, -20), so the capsule stays put on the desktop.
// Uncropped, the offset stays (0, 0).
void OverlayPanel::placeWindow() {
  const int width = static_cast<int>(std::lround(frame_.width)), height = static_cast<int>(std::lround(frame_.height));
  const cairo_rectangle_int_t crop = cropped_ ? drawnBox(parts_, layout_, width, height)
                                              : cairo_rectangle_int_t{0, 0, width, height};
  const bool shifted = crop.x != crop_.x || crop.y != crop_.y;
  crop_ = crop;
  GtkWindow* window = GTK_WINDOW(window_.get());
  gtk_window_resize(window, crop.width, crop.height);
  gtk_window_move(window, static_cast<int>(std::lround(frame_.x)) + crop.x,
                  static_cast<int>(std::lround(frame_.y)) + crop.y);
  // The steps below depend on the crop's origin, not its size, so a mere resize can skip them.
  if (!shifted) return;
  gtk_layout_move(GTK_LAYOUT(stage_), content_.get(), -crop.x, -crop.y);
  placePointerView();
  applyInputShape();
  applyVisibleShape();
}

void OverlayPanel::placePointerView() {
  const cairo_rectangle_int_t area = pixels(layout_.frame);
  // From panel to window coordinates; GTK margins cannot be negative.
  gtk_widget_set_margin_start(pointerView_, std::max(0, area.x - crop_.x));
  gtk_widget_set_margin_top(pointerView_, std::max(0, area.y - crop_.y));
  gtk_widget_set_size_request(pointerView_, area.width, area.height);
}

void OverlayPanel::setClickThrough(bool on) {
  clickThrough_ = on;
  applyInputShape();
}

// The layout is stored first because placeWindow crops to it. The pointer view is placed again
// afterwards since placeWindow does that only when the crop's origin moved.
void OverlayPanel::setPointerZones(const DragLayout& layout) {
  layout_ = layout;
  gtk_widget_set_visible(pointerView_, layout.visible);
  if (cropped_) placeWindow();
  placePointerView();
  applyInputShape();
  // The zones change under a still pointer when the capsule becomes hovered.
  const Point screen = pointerLocation();
  const Point origin = windowOrigin();
  showCursor({screen.x - origin.x, screen.y - origin.y});
}

void OverlayPanel::setVisibleParts(const std::vector<RoundedRect>& parts) {
  if (parts == parts_) return;
  parts_ = parts;
  if (cropped_) placeWindow();
  applyVisibleShape();
}

void OverlayPanel::applyVisibleShape() {
  GdkWindow* window = gtk_widget_get_window(window_.get());
  if (!GDK_IS_X11_WINDOW(window)) return;
  // Straight to the X server: GDK would also clip its own drawing to the shape, to the panel's
  // size at the time, and leave a grown panel unpainted.
  Display* xdisplay = GDK_WINDOW_XDISPLAY(window);
  const Window xid = GDK_WINDOW_XID(window);
  if (gdk_screen_is_composited(gtk_widget_get_screen(window_.get()))) {
    // An empty mask removes the bounding shape, so the whole window shows again and the compositor
    // handles transparency.
    XShapeCombineMask(xdisplay, xid, ShapeBounding, 0, 0, None, ShapeSet);
    return;
  }
  cairo_region_t* region = cairo_region_create();
  for (const RoundedRect& part : parts_) addRounded(region, part);
  // The parts are in panel coordinates, the shape in the window's.
  cairo_region_translate(region, -crop_.x, -crop_.y);
  std::vector<XRectangle> rects(static_cast<std::size_t>(cairo_region_num_rectangles(region)));
  for (int i = 0; i < cairo_region_num_rectangles(region); ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(region, i, &r);
    rects[static_cast<std::size_t>(i)] = {static_cast<short>(r.x), static_cast<short>(r.y),
                                          static_cast<unsigned short>(r.width), static_cast<unsigned short>(r.height)};
  }
  cairo_region_destroy(region);
  // Cairo keeps a region's rectangles in bands sorted by y, then x, which is what YXBanded
  // promises the server. Without parts the list is empty and nothing of the window shows.
  XShapeCombineRectangles(xdisplay, xid, ShapeBounding, 0, 0, rects.data(), static_cast<int>(rects.size()), ShapeSet,
                          YXBanded);
}

// An empty region lets every click through, which is also the state at start. It must be an empty
// region, not a null one: null would remove the shape and make the whole window take clicks.
void OverlayPanel::applyInputShape() {
  cairo_region_t* region = cairo_region_create();
  if (!clickThrough_ && layout_.visible) {
    const cairo_rectangle_int_t capsule = pixels(layout_.frame);
    cairo_region_union_rectangle(region, &capsule);
  }
  cairo_region_translate(region, -crop_.x, -crop_.y);
  gdk_window_input_shape_combine_region(gtk_widget_get_window(window_.get()), region, 0, 0);
  cairo_region_destroy(region);
}

Point OverlayPanel::pointerLocation() const {
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(window_.get()));
  int x = 0;
  int y = 0;
  gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
  return {static_cast<double>(x), static_cast<double>(y)};
}

// Undoes the crop: a window at (120, 70) with crop (20, 20) gives the panel's corner (100, 50).
Point OverlayPanel::windowOrigin() const {
  int x = 0;
  int y = 0;
  gdk_window_get_origin(gtk_widget_get_window(window_.get()), &x, &y);
  return {static_cast<double>(x - crop_.x), static_cast<double>(y - crop_.y)};
}

// Starts from desktop coordinates because an event's own x and y are relative to a window that may
// move during a drag.
std::pair<Point, Point> OverlayPanel::locate(double xRoot, double yRoot) const {
  const Point origin = windowOrigin();
  return {{xRoot - origin.x, yRoot - origin.y}, {xRoot, yRoot}};
}

// A double click needs no case of its own: GDK sends its extra event besides the two ordinary
// presses, which are reported already. Returning true keeps handled and ignored buttons alike from
// reaching other widgets.
bool OverlayPanel::handleButton(const GdkEventButton* event) {
  const auto [window, screen] = locate(event->x_root, event->y_root);
  if (event->type == GDK_BUTTON_PRESS && event->button == GDK_BUTTON_SECONDARY) {
    if (onMenuRequest) onMenuRequest();
  } else if (event->type == GDK_BUTTON_PRESS && event->button == GDK_BUTTON_PRIMARY) {
    if (onPress) onPress(window, screen);
  } else if (event->type == GDK_BUTTON_RELEASE && event->button == GDK_BUTTON_PRIMARY) {
    if (onRelease) onRelease(window, screen);
  }
  return true;
}

void OverlayPanel::handleMotion(const GdkEventMotion* event) {
  const auto [window, screen] = locate(event->x_root, event->y_root);
  // While the primary button is held the motion belongs to a gesture, and the cursor stays as it
  // was at the press.
  if (event->state & GDK_BUTTON1_MASK) {
    if (onMotion) onMotion(window, screen);
  } else {
    showCursor(window);
  }
}

// cursorAt expects a point relative to the capsule's frame. The last kind is remembered so that
// motion within one zone does not set the cursor again.
void OverlayPanel::showCursor(Point window) {
  const std::optional<CursorKind> kind = layout_.cursorAt({window.x - layout_.frame.x, window.y - layout_.frame.y});
  if (kind == cursor_) return;
  cursor_ = kind;
  GdkCursor* cursor = !kind ? nullptr : *kind == CursorKind::grab ? grabCursor_.get() : pointerCursor_.get();
  gdk_window_set_cursor(gtk_widget_get_window(pointerView_), cursor);
}

// The menu outlives its closing and is destroyed by the next call or with the panel.
void OverlayPanel::popUpMenu(const std::vector<MenuEntry>& entries) {
  menuActions_.clear();
  if (menu_) gtk_widget_destroy(menu_.get());
  menu_ = GObjectPtr<GtkWidget>::adopt(gtk_menu_new());
  for (const MenuEntry& entry : entries) {
    GtkWidget* item = gtk_menu_item_new_with_label(entry.title.c_str());
    // The action is copied into the handler, as the entries may be gone by the time an item is
    // chosen.
    menuActions_.push_back(connectSignal(item, "activate", [run = entry.run](GtkMenuItem*) { run(); }));
    gtk_menu_shell_append(GTK_MENU_SHELL(menu_.get()), item);
  }
  gtk_widget_show_all(menu_.get());
  gtk_menu_popup_at_pointer(GTK_MENU(menu_.get()), nullptr);
}

}  // namespace tavi
