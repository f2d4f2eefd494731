/*
 * Wraps one top-level GTK window: settings become GTK calls in the constructor, and GTK signals
 * become WindowEvent values handed to on_event_. The signal handlers are static functions that get
 * the object through the user data pointer, so they must be disconnected before it goes away.
 * window_ is the shared liveness mark: OnDestroy sets it to null, and the commands and reports
 * that can come later check it first. Position, size, focus and theme are remembered so that
 * repeats send no event.
 */
#include "host/gtk/window.h"

#include <cmath>

#include "host/gtk/gobject_ptr.h"
#include "support/physical_pixels.h"

namespace pavo::gtk {
namespace {

// Rows are tightly packed at four bytes a pixel, so an icon 32 wide has a stride of 128. The
// window keeps its own reference to the pixbuf, so the local one may go.
void SetIcon(GtkWindow* window, const RgbaImageView& icon) {
  // The pixbuf borrows the pixels, which live for the whole run.
  GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_data(icon.pixels, GDK_COLORSPACE_RGB, TRUE, 8,
                                                        icon.width, icon.height, icon.width * 4,
                                                        nullptr, nullptr));
  gtk_window_set_icon(window, pixbuf.get());
}

}  // namespace

GtkShellWindow::GtkShellWindow(const WindowSettings& settings, const RgbaImageView& icon,
                               const DesktopTheme& desktop_theme, EventCallback on_event)
    : label_(settings.label),
      configured_theme_(settings.theme),
      on_event_(std::move(on_event)),
      desktop_theme_(desktop_theme) {
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, settings.title.c_str());
  gtk_window_set_default_size(window_, static_cast<int>(std::lround(settings.width)),
                              static_cast<int>(std::lround(settings.height)));
  if (settings.min_width || settings.min_height) {
    // A dimension not given becomes 0, no bound: a minimum width of 400 alone gives 400 by 0.
    min_size_ = Size{static_cast<int>(std::lround(settings.min_width.value_or(0))),
                     static_cast<int>(std::lround(settings.min_height.value_or(0)))};
  }
  if (settings.max_width || settings.max_height) {
    // A maximum needs both numbers as well, so a missing one becomes G_MAXSHORT, 32767, rather
    // than 0, which would be a real limit.
    max_size_ = Size{static_cast<int>(std::lround(settings.max_width.value_or(G_MAXSHORT))),
                     static_cast<int>(std::lround(settings.max_height.value_or(G_MAXSHORT)))};
  }
  if (min_size_ || max_size_) ApplySizeLimits();
  // Both coordinates are needed; with only one, the window is centred if asked. The cast cuts
  // fractions, so 10.9 becomes 10, while sizes are rounded.
  if (settings.x && settings.y) {
    gtk_window_move(window_, static_cast<int>(*settings.x), static_cast<int>(*settings.y));
  } else if (settings.center) {
    gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  }
  SetIcon(window_, icon);
  gtk_window_set_resizable(window_, settings.resizable);
  gtk_window_set_decorated(window_, settings.decorations);
  gtk_window_set_deletable(window_, settings.closable);
  gtk_window_set_keep_above(window_, settings.always_on_top);
  // Above wins when both are set.
  gtk_window_set_keep_below(window_, settings.always_on_bottom && !settings.always_on_top);
  gtk_window_set_skip_taskbar_hint(window_, settings.skip_taskbar);
  gtk_window_set_accept_focus(window_, settings.focusable);
  gtk_window_set_focus_on_map(window_, settings.focus && settings.focusable);
  if (settings.visible_on_all_workspaces) gtk_window_stick(window_);
  if (settings.fullscreen) {
    gtk_window_fullscreen(window_);
  } else if (settings.maximized) {
    gtk_window_maximize(window_);
  }
  // Applied directly, since ShowTheme does nothing when the theme equals the stored one.
  theme_ = ResolveTheme(configured_theme_, desktop_theme_);
  ApplyWindowTheme(theme_);

  gtk_widget_add_events(GTK_WIDGET(window_), GDK_STRUCTURE_MASK | GDK_FOCUS_CHANGE_MASK);
  g_signal_connect(window_, "delete-event", G_CALLBACK(OnCloseRequested), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(OnDestroy), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(OnConfigure), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(OnFocusIn), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(OnFocusOut), this);
  g_signal_connect(window_, "notify::scale-factor", G_CALLBACK(OnScaleChanged), this);
  // Runs after GTK's own handler has placed the child, so ApplySizeLimits can find it; the call
  // above came before there was any content.
  g_signal_connect_after(window_, "add", G_CALLBACK(OnContentAdded), this);

  if (settings.visible) gtk_widget_show_all(GTK_WIDGET(window_));
}

GtkShellWindow::~GtkShellWindow() {
  if (window_) {
    // Disconnected first, so destroying the widget here sends no kDestroyed to on_event_.
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(GTK_WIDGET(window_));
  }
}

double GtkShellWindow::scale_factor() const {
  return window_ ? gtk_widget_get_scale_factor(GTK_WIDGET(window_)) : 1.0;
}

// The destroy signal leads to OnDestroy, which clears window_ and reports the end, so a second
// call does nothing.
void GtkShellWindow::Destroy() {
  if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
}

void GtkShellWindow::OnDesktopThemeChanged() {
  if (!window_ || configured_theme_) return;
  if (ShowTheme(desktop_theme_.Current())) {
    // Pages hear of the desktop's changes only; a theme set through the
    // window's commands is the caller's own news.
    WindowEvent event = Event(WindowEvent::Kind::kThemeChanged);
    event.theme = theme_;
    on_event_(event);
  }
}

void GtkShellWindow::SetFullscreen(bool fullscreen) {
  if (!window_) return;
  if (fullscreen) {
    gtk_window_fullscreen(window_);
  } else {
    gtk_window_unfullscreen(window_);
  }
}

void GtkShellWindow::SetMinimumSize(std::optional<Size> size) {
  min_size_ = size;
  if (window_) ApplySizeLimits();
}

void GtkShellWindow::SetMaximumSize(std::optional<Size> size) {
  max_size_ = size;
  if (window_) ApplySizeLimits();
}

// Rebuilds both limits from the stored sizes each time, because GTK replaces the hints as a whole:
// a limit whose flag is absent is lifted.
void GtkShellWindow::ApplySizeLimits() {
  GdkGeometry geometry{};
  int hints = 0;
  if (min_size_) {
    geometry.min_width = min_size_->width;
    geometry.min_height = min_size_->height;
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (max_size_) {
    geometry.max_width = max_size_->width;
    geometry.max_height = max_size_->height;
    hints |= GDK_HINT_MAX_SIZE;
  }
  gtk_window_set_geometry_hints(window_, nullptr, &geometry, static_cast<GdkWindowHints>(hints));
  // Under Wayland the hints bound the surface with its client-side title
  // bar and shadow, which leaves the inner size short of the minimum; a
  // size request on the content bounds the inner size on every backend.
  if (GtkWidget* content = gtk_bin_get_child(GTK_BIN(window_))) {
    // With a minimum of 400 by 300 the content requests that; -1 withdraws an earlier request when
    // the minimum is cleared.
    gtk_widget_set_size_request(content, min_size_ ? min_size_->width : -1,
                                min_size_ ? min_size_->height : -1);
  }
}

void GtkShellWindow::OnContentAdded(GtkContainer*, GtkWidget*, gpointer self) {
  static_cast<GtkShellWindow*>(self)->ApplySizeLimits();
}

void GtkShellWindow::SetTheme(std::optional<Theme> theme) {
  if (!window_) return;
  // An empty value goes back to following the desktop, at once and for later changes.
  configured_theme_ = theme;
  ShowTheme(ResolveTheme(configured_theme_, desktop_theme_));
}

bool GtkShellWindow::ShowTheme(Theme resolved) {
  if (resolved == theme_) return false;
  theme_ = resolved;
  ApplyWindowTheme(theme_);
  return true;
}

void GtkShellWindow::ReportFocus(bool focused) {
  // A repeat of the known state is dropped, so kFocused and kBlurred alternate.
  if (!window_ || focused == focused_) return;
  focused_ = focused;
  on_event_(Event(focused ? WindowEvent::Kind::kFocused : WindowEvent::Kind::kBlurred));
}

void GtkShellWindow::Report(const WindowEvent& event) {
  if (window_) on_event_(event);
}

WindowEvent GtkShellWindow::Event(WindowEvent::Kind kind) const {
  WindowEvent event{kind, label_};
  return event;
}

gboolean GtkShellWindow::OnCloseRequested(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<GtkShellWindow*>(self);
  // Returning TRUE keeps GTK from destroying the window; the application
  // decides, and a kept window stays.
  if (window->on_event_(window->Event(WindowEvent::Kind::kCloseRequested)) ==
      CloseDecision::kClose) {
    // Runs OnDestroy before returning, so window_ is null from here on.
    window->Destroy();
  }
  return TRUE;
}

void GtkShellWindow::OnDestroy(GtkWidget*, gpointer self) {
  auto* window = static_cast<GtkShellWindow*>(self);
  // GTK drops the widget after this signal: nothing may reach it again.
  g_signal_handlers_disconnect_by_data(window->window_, window);
  // Cleared before the event, so a command given from the callback finds no window and touches no
  // widget.
  window->window_ = nullptr;
  window->on_event_(window->Event(WindowEvent::Kind::kDestroyed));
}

gboolean GtkShellWindow::OnConfigure(GtkWidget*, GdkEventConfigure* configure, gpointer self) {
  auto* window = static_cast<GtkShellWindow*>(self);
  double scale = window->scale_factor();
  int x = 0, y = 0;
  gtk_window_get_position(window->window_, &x, &y);
  // One configure event can mean a move, a resize, both or neither, so each is compared with the
  // last logical value: a change of width alone sends only kResized.
  if (x != window->last_x_ || y != window->last_y_) {
    window->last_x_ = x;
    window->last_y_ = y;
    WindowEvent moved = window->Event(WindowEvent::Kind::kMoved);
    moved.x = ToPhysical(x, scale);
    moved.y = ToPhysical(y, scale);
    window->on_event_(moved);
  }
  if (configure->width != window->last_width_ || configure->height != window->last_height_) {
    window->last_width_ = configure->width;
    window->last_height_ = configure->height;
    WindowEvent resized = window->Event(WindowEvent::Kind::kResized);
    resized.width = static_cast<std::uint32_t>(ToPhysical(configure->width, scale));
    resized.height = static_cast<std::uint32_t>(ToPhysical(configure->height, scale));
    window->on_event_(resized);
  }
  // FALSE lets GTK go on with its own handling of the new size.
  return FALSE;
}

gboolean GtkShellWindow::OnFocusIn(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<GtkShellWindow*>(self)->ReportFocus(true);
  return FALSE;
}

gboolean GtkShellWindow::OnFocusOut(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<GtkShellWindow*>(self)->ReportFocus(false);
  return FALSE;
}

void GtkShellWindow::OnScaleChanged(GObject*, GParamSpec*, gpointer self) {
  auto* window = static_cast<GtkShellWindow*>(self);
  double scale = window->scale_factor();
  int width = 0, height = 0;
  gtk_window_get_size(window->window_, &width, &height);
  // The physical size changes with the scale even when the logical size stays, and OnConfigure,
  // comparing logical sizes, would miss that; so the new size travels with this event.
  WindowEvent event = window->Event(WindowEvent::Kind::kScaleChanged);
  event.scale_factor = scale;
  event.width = static_cast<std::uint32_t>(ToPhysical(width, scale));
  event.height = static_cast<std::uint32_t>(ToPhysical(height, scale));
  window->on_event_(event);
}

}  // namespace pavo::gtk
