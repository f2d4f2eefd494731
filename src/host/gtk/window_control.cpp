/*
 * Turns window and web view commands into GTK 3 and WebKitGTK calls. A public method captures its
 * arguments by value and posts a task to the UI thread; the task finds its target by label and
 * hands it to one of the free helpers above, which read or change the widgets and return a Result
 * for the reply. Helpers that take a change dispatch with std::visit, one overload for each kind.
 * The helpers touch GTK without locking, so they must run on the UI thread. Clearing the browsing
 * data is the exception to the immediate answer: its reply waits for WebKit to finish.
 */
#include "host/gtk/window_control.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cmath>

#include "host/gtk/gobject_ptr.h"
#include "host/gtk/host.h"
#include "host/gtk/ui_thread.h"
#include "support/physical_pixels.h"

namespace pavo::gtk {
namespace {

Error NoWindow() { return Fail("window not found"); }
Error NoWebview() { return Fail("webview not found"); }

// Negative results are raised to 0 before the cast, since a negative int turned into uint32_t
// would become a size of about four billion.
PhysicalSize PhysicalSizeOf(int width, int height, double scale) {
  return {static_cast<std::uint32_t>(std::max(0, ToPhysical(width, scale))),
          static_cast<std::uint32_t>(std::max(0, ToPhysical(height, scale)))};
}
// A physical value is divided by the scale and a logical one passes unchanged; both round to the
// nearest integer, halves away from zero. At scale 2, a physical 301 gives 150.5 and so 151, while
// a logical 301 stays 301.
int ToLogical(double value, bool logical, double scale) {
  return static_cast<int>(std::lround(logical ? value : value / scale));
}
// Each side is at least 1, because GTK refuses to resize a window to zero or less. A physical
// width of 1 at scale 4 would otherwise round from 0.25 to 0.
GtkShellWindow::Size LogicalSizeOf(const RequestedSize& size, double scale) {
  return {std::max(1, ToLogical(size.width, size.logical, scale)),
          std::max(1, ToLogical(size.height, size.logical, scale))};
}

// Null when the display has no seat or the seat has no pointer, so callers check the result before
// using it.
GdkDevice* Pointer(GtkWindow* window) {
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(window)));
  return seat ? gdk_seat_get_pointer(seat) : nullptr;
}

// The pointer's root position (logical) while its primary button is down:
// a move or resize follows the button the page saw pressed.
Result<std::pair<int, int>> PressedPointer(GtkWindow* window) {
  // The GdkWindow exists only once the widget is realized, so a window that was never shown can
  // fail here.
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
  GdkDevice* pointer = Pointer(window);
  if (!native || !pointer) return Fail("the window has no pointer");
  GdkModifierType mask{};
  // This call serves only for the button mask: the coordinates it could give are relative to the
  // window, whereas the drag calls need root coordinates, which are read separately below.
  gdk_window_get_device_position(native, pointer, nullptr, nullptr, &mask);
  if (!(mask & GDK_BUTTON1_MASK)) return Fail("the primary mouse button is not pressed");
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  return std::pair{x, y};
}

GdkWindowEdge EdgeOf(ResizeEdge edge) {
  switch (edge) {
    case ResizeEdge::kEast: return GDK_WINDOW_EDGE_EAST;
    case ResizeEdge::kNorth: return GDK_WINDOW_EDGE_NORTH;
    case ResizeEdge::kNorthEast: return GDK_WINDOW_EDGE_NORTH_EAST;
    case ResizeEdge::kNorthWest: return GDK_WINDOW_EDGE_NORTH_WEST;
    case ResizeEdge::kSouth: return GDK_WINDOW_EDGE_SOUTH;
    case ResizeEdge::kSouthEast: return GDK_WINDOW_EDGE_SOUTH_EAST;
    case ResizeEdge::kSouthWest: return GDK_WINDOW_EDGE_SOUTH_WEST;
    case ResizeEdge::kWest: return GDK_WINDOW_EDGE_WEST;
  }
  // Reached only by a value outside the enumerators; each named edge returns from the switch.
  return GDK_WINDOW_EDGE_SOUTH_EAST;
}

// Takes a snapshot of the window in physical pixels. The shell must still have its native window,
// because the pointer goes into GTK calls unchecked. The scale is read once, so all sizes and
// positions in one snapshot agree.
WindowState StateOf(const GtkShellWindow& shell) {
  GtkWindow* window = shell.native();
  GtkWidget* widget = GTK_WIDGET(window);
  const double scale = shell.scale_factor();
  WindowState state;
  const char* title = gtk_window_get_title(window);
  // GTK returns null for a window without a title, and a std::string must not be assigned from
  // null.
  state.title = title ? title : "";
  state.scale_factor = scale;
  state.theme = shell.theme();
  int width = 0, height = 0;
  gtk_window_get_size(window, &width, &height);
  state.inner_size = PhysicalSizeOf(width, height, scale);
  // Stands in until the frame is measured below; a window that is not realized yet reports its
  // inner size as the outer one, and its positions and state flags keep their defaults.
  state.outer_size = state.inner_size;
  if (GdkWindow* native = gtk_widget_get_window(widget)) {
    int x = 0, y = 0;
    gdk_window_get_origin(native, &x, &y);
    state.inner_position = {ToPhysical(x, scale), ToPhysical(y, scale)};
    GdkRectangle frame{};
    // The frame extents include the window manager's title bar and borders, so the outer position
    // and size can differ from the inner ones.
    gdk_window_get_frame_extents(native, &frame);
    state.outer_position = {ToPhysical(frame.x, scale), ToPhysical(frame.y, scale)};
    state.outer_size = PhysicalSizeOf(frame.width, frame.height, scale);
    // These flags are what GDK last learned from the windowing system, not what was last
    // requested. A read right after a maximize or keep-above request can still show the old state.
    const GdkWindowState flags = gdk_window_get_state(native);
    state.fullscreen = flags & GDK_WINDOW_STATE_FULLSCREEN;
    state.minimized = flags & GDK_WINDOW_STATE_ICONIFIED;
    state.maximized = flags & GDK_WINDOW_STATE_MAXIMIZED;
    state.always_on_top = flags & GDK_WINDOW_STATE_ABOVE;
  }
  state.focused = gtk_window_is_active(window);
  state.decorated = gtk_window_get_decorated(window);
  state.resizable = gtk_window_get_resizable(window);
  // GTK has no separate switches: a window can be maximized when it can be
  // resized, and always minimized.
  state.maximizable = state.resizable;
  state.minimizable = true;
  state.closable = gtk_window_get_deletable(window);
  state.visible = gtk_widget_get_visible(widget);
  state.enabled = gtk_widget_get_sensitive(widget);
  return state;
}

// Carries out an action that needs no further data. Success for the window manager requests, such
// as minimize or maximize, means that the request was made, not that the window has already
// changed.
Result<void> Do(GtkShellWindow& shell, WindowAction action) {
  GtkWindow* window = shell.native();
  switch (action) {
    case WindowAction::kShow: gtk_widget_show(GTK_WIDGET(window)); return {};
    case WindowAction::kHide: gtk_widget_hide(GTK_WIDGET(window)); return {};
    case WindowAction::kMinimize: gtk_window_iconify(window); return {};
    case WindowAction::kUnminimize: gtk_window_deiconify(window); return {};
    case WindowAction::kMaximize: gtk_window_maximize(window); return {};
    case WindowAction::kUnmaximize: gtk_window_unmaximize(window); return {};
    case WindowAction::kToggleMaximize:
      if (gtk_window_is_maximized(window)) {
        gtk_window_unmaximize(window);
      } else {
        gtk_window_maximize(window);
      }
      return {};
    case WindowAction::kCenter: {
      GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
      GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
      // An unrealized window is on no monitor yet, so the primary one is used; a display may name
      // no primary, and then the first monitor serves.
      GdkMonitor* monitor = native ? gdk_display_get_monitor_at_window(display, native)
                                   : gdk_display_get_primary_monitor(display);
      if (!monitor) monitor = gdk_display_get_monitor(display, 0);
      if (!monitor) return Fail("no monitor to center the window on");
      GdkRectangle area{};
      gdk_monitor_get_workarea(monitor, &area);
      int width = 0, height = 0;
      gtk_window_get_size(window, &width, &height);
      // Everything here is in logical pixels, so no scale is applied. The work area's own origin
      // must be added, as it leaves out panels and can lie on a second monitor: for an area at
      // 0,30 of 1920x1050 and a window of 800x600, the result is x = 1120 / 2 = 560 and y = 30 +
      // 450 / 2 = 255.
      gtk_window_move(window, area.x + (area.width - width) / 2,
                      area.y + (area.height - height) / 2);
      return {};
    }
    case WindowAction::kFocus: gtk_window_present(window); return {};
    // Through the window's own close path: the application decides.
    case WindowAction::kRequestClose: gtk_window_close(window); return {};
    // The local `window` pointer must not be used after this call, hence the immediate return.
    case WindowAction::kDestroy: shell.Destroy(); return {};
    case WindowAction::kStartDragging: {
      // The lambda runs only when the pointer was found with its button down; otherwise the error
      // from PressedPointer becomes the result. Button 1 matches the mask tested there.
      return PressedPointer(window).transform([&](std::pair<int, int> pointer) {
        gtk_window_begin_move_drag(window, 1, pointer.first, pointer.second, GDK_CURRENT_TIME);
      });
    }
    case WindowAction::kRequestUserAttention: gtk_window_set_urgency_hint(window, TRUE); return {};
    case WindowAction::kCancelUserAttention: gtk_window_set_urgency_hint(window, FALSE); return {};
  }
  return UnavailableOnThisPlatform();
}

Result<void> Set(GtkShellWindow& shell, const SetWindowFlag& set) {
  GtkWindow* window = shell.native();
  const gboolean value = set.value ? TRUE : FALSE;
  switch (set.flag) {
    // Goes through the shell, whereas the other flags are set directly on the GTK window.
    case WindowFlag::kFullscreen: shell.SetFullscreen(set.value); return {};
    case WindowFlag::kAlwaysOnTop: gtk_window_set_keep_above(window, value); return {};
    case WindowFlag::kAlwaysOnBottom: gtk_window_set_keep_below(window, value); return {};
    case WindowFlag::kResizable: gtk_window_set_resizable(window, value); return {};
    case WindowFlag::kClosable: gtk_window_set_deletable(window, value); return {};
    case WindowFlag::kDecorations: gtk_window_set_decorated(window, value); return {};
    case WindowFlag::kFocusable: gtk_window_set_accept_focus(window, value); return {};
    case WindowFlag::kEnabled: gtk_widget_set_sensitive(GTK_WIDGET(window), value); return {};
    case WindowFlag::kSkipTaskbar:
      // Both hints are set together, so the window leaves or rejoins the taskbar and the workspace
      // pager as one.
      gtk_window_set_skip_taskbar_hint(window, value);
      gtk_window_set_skip_pager_hint(window, value);
      return {};
    case WindowFlag::kVisibleOnAllWorkspaces:
      if (set.value) {
        gtk_window_stick(window);
      } else {
        gtk_window_unstick(window);
      }
      return {};
    case WindowFlag::kIgnoreCursorEvents: {
      // An empty input shape lets every click through to what lies below.
      cairo_region_t* empty = set.value ? cairo_region_create() : nullptr;
      gtk_widget_input_shape_combine_region(GTK_WIDGET(window), empty);
      if (empty) cairo_region_destroy(empty);
      return {};
    }
    // The window manager decides these on X11 and Wayland.
    case WindowFlag::kMaximizable:
    case WindowFlag::kMinimizable:
    case WindowFlag::kContentProtected:
    case WindowFlag::kShadow: return UnavailableOnThisPlatform();
  }
  return UnavailableOnThisPlatform();
}

// Expects tightly packed RGBA rows of 8 bits per channel, so the row stride is width * 4: an icon
// 32 pixels wide has rows of 128 bytes.
Result<void> SetIcon(GtkWindow* window, const RgbaImage& icon) {
  // g_bytes_new copies the pixels, so the window's icon does not depend on how long `icon` lives.
  // The pixbuf takes its own reference to the bytes, which lets this one be dropped right after.
  GBytes* pixels = g_bytes_new(icon.pixels().data(), icon.pixels().size());
  GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_bytes(
      pixels, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width()),
      static_cast<int>(icon.height()), static_cast<int>(icon.width()) * 4));
  g_bytes_unref(pixels);
  if (!pixbuf) return Fail("the icon could not be made");
  gtk_window_set_icon(window, pixbuf.get());
  return {};
}

// Dispatches a change to the overload for its kind. There is no catch-all overload, so a new
// alternative that none of these accepts stops the build instead of being ignored at run time.
Result<void> Apply(GtkShellWindow& shell, const WindowChange& change) {
  GtkWindow* window = shell.native();
  const double scale = shell.scale_factor();
  struct Visitor {
    GtkShellWindow& shell;
    GtkWindow* window;
    double scale;

    Result<void> operator()(WindowAction action) { return Do(shell, action); }
    Result<void> operator()(const SetWindowFlag& set) { return Set(shell, set); }
    Result<void> operator()(const SetWindowTitle& set) {
      gtk_window_set_title(window, set.title.c_str());
      return {};
    }
    Result<void> operator()(const SetWindowSize& set) {
      const auto size = LogicalSizeOf(set.size, scale);
      gtk_window_resize(window, size.width, size.height);
      return {};
    }
    Result<void> operator()(const SetMinimumSize& set) {
      // An absent size is passed on as nullopt, which lifts the limit; a present one is converted
      // to logical pixels first, as the shell keeps its limits in those.
      shell.SetMinimumSize(set.size ? std::optional(LogicalSizeOf(*set.size, scale))
                                    : std::nullopt);
      return {};
    }
    Result<void> operator()(const SetMaximumSize& set) {
      shell.SetMaximumSize(set.size ? std::optional(LogicalSizeOf(*set.size, scale))
                                    : std::nullopt);
      return {};
    }
    Result<void> operator()(const SetWindowPosition& set) {
      gtk_window_move(window, ToLogical(set.position.x, set.position.logical, scale),
                      ToLogical(set.position.y, set.position.logical, scale));
      return {};
    }
    Result<void> operator()(const SetWindowTheme& set) {
      shell.SetTheme(set.theme);
      return {};
    }
    // The change must hold an icon, as it is dereferenced here without a test.
    Result<void> operator()(const SetWindowIcon& set) { return SetIcon(window, *set.icon); }
    Result<void> operator()(const StartResizeDragging& set) {
      return PressedPointer(window).transform([&](std::pair<int, int> pointer) {
        gtk_window_begin_resize_drag(window, EdgeOf(set.edge), 1, pointer.first, pointer.second,
                                     GDK_CURRENT_TIME);
      });
    }
    Result<void> operator()(const SetCursorPosition& set) {
      GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
      GdkDevice* pointer = Pointer(window);
      if (!native || !pointer) return Fail("the window has no pointer");
      int x = 0, y = 0;
      gdk_window_get_origin(native, &x, &y);
      // The requested position is relative to the window's origin, but the warp takes root
      // coordinates, so the origin is added after the conversion. With the origin at x = 100 and
      // scale 2, a physical x of 60 moves the pointer to 100 + 30 = 130.
      gdk_device_warp(pointer, gtk_widget_get_screen(GTK_WIDGET(window)),
                      x + ToLogical(set.position.x, set.position.logical, scale),
                      y + ToLogical(set.position.y, set.position.logical, scale));
      return {};
    }
  };
  return std::visit(Visitor{shell, window, scale}, change);
}

// Lists the monitors in GDK's order; `current` and `primary` are indexes into that list. An
// unrealized window has no current monitor, so that field then keeps its default.
MonitorLayout MonitorsOf(const GtkShellWindow& shell) {
  GtkWidget* widget = GTK_WIDGET(shell.native());
  GdkDisplay* display = gtk_widget_get_display(widget);
  GdkWindow* native = gtk_widget_get_window(widget);
  GdkMonitor* current = native ? gdk_display_get_monitor_at_window(display, native) : nullptr;
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  MonitorLayout layout;
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    // Each monitor's rectangles are converted with its own scale, while the cursor below uses the
    // window's scale. On displays with mixed scales the two are therefore not in one common
    // coordinate space.
    const double scale = gdk_monitor_get_scale_factor(monitor);
    GdkRectangle geometry{}, area{};
    gdk_monitor_get_geometry(monitor, &geometry);
    gdk_monitor_get_workarea(monitor, &area);
    const char* model = gdk_monitor_get_model(monitor);
    layout.monitors.push_back({model ? model : "",
                               {ToPhysical(geometry.x, scale), ToPhysical(geometry.y, scale)},
                               PhysicalSizeOf(geometry.width, geometry.height, scale),
                               {ToPhysical(area.x, scale), ToPhysical(area.y, scale)},
                               PhysicalSizeOf(area.width, area.height, scale),
                               scale});
    // Comparing pointers is enough, because the display hands out the same GdkMonitor object for
    // the same monitor.
    if (monitor == current) layout.current = i;
    if (monitor == primary) layout.primary = i;
  }
  // X servers without a primary output still have a first one.
  if (!layout.primary && count > 0) layout.primary = 0;
  if (GdkDevice* pointer = Pointer(shell.native())) {
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    layout.cursor = {ToPhysical(x, shell.scale_factor()), ToPhysical(y, shell.scale_factor())};
  }
  return layout;
}

WebviewState WebviewStateOf(GtkWebview& webview, double scale) {
  GtkWidget* widget = GTK_WIDGET(webview.view());
  WebviewState state;
  int x = 0, y = 0;
  // Maps the view's top left corner into its toplevel, so the reported position is relative to the
  // window and not to the screen.
  gtk_widget_translate_coordinates(widget, gtk_widget_get_toplevel(widget), 0, 0, &x, &y);
  state.position = {ToPhysical(x, scale), ToPhysical(y, scale)};
  state.size = PhysicalSizeOf(gtk_widget_get_allocated_width(widget),
                              gtk_widget_get_allocated_height(widget), scale);
  state.zoom = webkit_web_view_get_zoom_level(webview.view());
  state.visible = gtk_widget_get_visible(widget);
  return state;
}

Result<void> ApplyToWebview(WebKitWebView* view, const WebviewChange& change) {
  struct Visitor {
    WebKitWebView* view;

    Result<void> operator()(WebviewAction action) {
      switch (action) {
        case WebviewAction::kShow: gtk_widget_show(GTK_WIDGET(view)); return {};
        case WebviewAction::kHide: gtk_widget_hide(GTK_WIDGET(view)); return {};
        case WebviewAction::kFocus: gtk_widget_grab_focus(GTK_WIDGET(view)); return {};
        // The view must not be used after this; ChangeWebview only sends the reply once this has
        // returned.
        case WebviewAction::kClose: gtk_widget_destroy(GTK_WIDGET(view)); return {};
        case WebviewAction::kClearBrowsingData: break;  // asynchronous, done by the caller
      }
      return UnavailableOnThisPlatform();
    }
    Result<void> operator()(const SetWebviewZoom& set) {
      webkit_web_view_set_zoom_level(view, set.factor);
      return {};
    }
    Result<void> operator()(const SetWebviewBackground& set) {
      // GdkRGBA channels run from 0 to 1, so 255 becomes 1.0 and 128 about 0.502. An alpha below
      // 255 gives a translucent background.
      const GdkRGBA color{set.color.red / 255.0, set.color.green / 255.0, set.color.blue / 255.0,
                          set.color.alpha / 255.0};
      webkit_web_view_set_background_color(view, &color);
      return {};
    }
    // The web view fills its window on this host.
    Result<void> operator()(const SetWebviewSize&) { return UnavailableOnThisPlatform(); }
    Result<void> operator()(const SetWebviewPosition&) { return UnavailableOnThisPlatform(); }
    Result<void> operator()(const SetWebviewAutoResize&) { return UnavailableOnThisPlatform(); }
  };
  return std::visit(Visitor{view}, change);
}

// Starts the clearing and returns at once; the reply is sent from the completion callback. The
// data belongs to the manager, so other views that share it lose theirs too. The callback uses
// only the manager and the reply, so the view may be gone by then.
void ClearBrowsingData(WebKitWebView* view, WindowControl::Reply<void> reply) {
  using Reply = WindowControl::Reply<void>;
  WebKitWebsiteDataManager* manager = webkit_web_view_get_website_data_manager(view);
  webkit_website_data_manager_clear(
      manager, WEBKIT_WEBSITE_DATA_ALL, 0, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // Takes back the ownership released into the call below, so the heap copy of the reply is
        // freed on both the success and the failure path. The copy is needed because a C callback
        // carries just one plain pointer.
        std::unique_ptr<Reply> done(static_cast<Reply*>(data));
        GError* error = nullptr;
        if (webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result,
                                                     &error)) {
          return (*done)({});
        }
        // The message is copied before the error is freed, as its text belongs to the error.
        std::string message = error ? error->message : "clearing the browsing data failed";
        if (error) g_error_free(error);
        (*done)(Fail(message));
      },
      std::make_unique<Reply>(std::move(reply)).release());
}

}  // namespace

// Callers name T explicitly, because it cannot be deduced from a lambda passed as a std::function.
// The control must be owned by a shared_ptr, or shared_from_this throws.
template <typename T>
void GtkWindowControl::OnUiThread(Reply<T> reply, std::function<Result<T>(GtkHost&)> work) {
  // The captured shared_ptr keeps the control alive while the task is queued, even if its other
  // owners let go.
  PostToUiThread([self = shared_from_this(), reply = std::move(reply), work = std::move(work)] {
    // Tested inside the task and not when posting: host_ belongs to the UI thread, and Detach may
    // run while the task waits. Either branch replies exactly once.
    if (!self->host_) return reply(Fail("the window system has stopped"));
    reply(work(*self->host_));
  });
}

void GtkWindowControl::ListWindows(Reply<std::vector<std::string>> reply) {
  OnUiThread<std::vector<std::string>>(
      std::move(reply),
      [](GtkHost& host) -> Result<std::vector<std::string>> { return host.WindowLabels(); });
}

void GtkWindowControl::GetWindowState(const std::string& window_label, Reply<WindowState> reply) {
  OnUiThread<WindowState>(std::move(reply), [window_label](GtkHost& host) -> Result<WindowState> {
    // Looked up when the task runs, since the window can vanish between the command and this
    // point. The label is captured by value because the caller's string may be gone by then.
    GtkShellWindow* shell = host.FindWindow(window_label);
    if (!shell) return NoWindow();
    return StateOf(*shell);
  });
}

void GtkWindowControl::ChangeWindow(const std::string& window_label, WindowChange change,
                                    Reply<void> reply) {
  OnUiThread<void>(std::move(reply),
                   [window_label, change = std::move(change)](GtkHost& host) -> Result<void> {
                     GtkShellWindow* shell = host.FindWindow(window_label);
                     if (!shell) return NoWindow();
                     return Apply(*shell, change);
                   });
}

void GtkWindowControl::GetMonitors(const std::string& window_label, Reply<MonitorLayout> reply) {
  OnUiThread<MonitorLayout>(std::move(reply),
                            [window_label](GtkHost& host) -> Result<MonitorLayout> {
                              GtkShellWindow* shell = host.FindWindow(window_label);
                              if (!shell) return NoWindow();
                              return MonitorsOf(*shell);
                            });
}

void GtkWindowControl::GetWebviewState(const std::string& webview_label,
                                       Reply<WebviewState> reply) {
  OnUiThread<WebviewState>(std::move(reply),
                           [webview_label](GtkHost& host) -> Result<WebviewState> {
                             GtkWebview* webview = host.FindWebview(webview_label);
                             if (!webview) return NoWebview();
                             // The scale comes from the toplevel that holds the view, so the
                             // position and size are converted with the factor of the window
                             // around it.
                             GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(webview->view()));
                             return WebviewStateOf(*webview, gtk_widget_get_scale_factor(top));
                           });
}

void GtkWindowControl::ChangeWebview(const std::string& webview_label, WebviewChange change,
                                     Reply<void> reply) {
  // Posts its own task instead of using OnUiThread, which replies as soon as the work returns.
  // Clearing must take the reply along and answer later, so the lambda is mutable to allow the
  // move.
  PostToUiThread([self = shared_from_this(), webview_label, change = std::move(change),
                  reply = std::move(reply)]() mutable {
    if (!self->host_) return reply(Fail("the window system has stopped"));
    GtkWebview* webview = self->host_->FindWebview(webview_label);
    if (!webview) return reply(NoWebview());
    // Must come before ApplyToWebview, which answers this action as unavailable. After the move
    // the reply is no longer ours, so the branch returns at once.
    if (const auto* action = std::get_if<WebviewAction>(&change);
        action && *action == WebviewAction::kClearBrowsingData) {
      return ClearBrowsingData(webview->view(), std::move(reply));
    }
    reply(ApplyToWebview(webview->view(), change));
  });
}

}  // namespace pavo::gtk
