// One native GTK window built from a window settings record. Lives on the
// UI thread; reports its events to the host.
#pragma once

#include <gtk/gtk.h>

#include <climits>
#include <functional>
#include <optional>
#include <string>

#include "context/default_icon.h"
#include "context/window_settings.h"
#include "host/gtk/theme.h"
#include "host/host.h"

namespace pavo::gtk {

class GtkShellWindow {
 public:
  using EventCallback = std::function<CloseDecision(const WindowEvent&)>;
  // Logical pixels.
  struct Size {
    int width;
    int height;
  };

  // Builds and (when the settings say so) shows the window.
  GtkShellWindow(const WindowSettings& settings, const RgbaImageView& icon,
                 const DesktopTheme& desktop_theme, EventCallback on_event);
  ~GtkShellWindow();
  GtkShellWindow(const GtkShellWindow&) = delete;
  GtkShellWindow& operator=(const GtkShellWindow&) = delete;

  const std::string& label() const { return label_; }
  // The native window; null from the destroy signal on, when it is gone.
  GtkWindow* native() const { return window_; }
  bool alive() const { return window_ != nullptr; }
  // 1 once the native window is gone.
  double scale_factor() const;
  // Destroys the native window; the destroyed event follows.
  void Destroy();
  // Re-resolves an unthemed window's theme after a desktop change.
  void OnDesktopThemeChanged();

  // Puts the window into or out of full screen (a page element asked).
  void SetFullscreen(bool fullscreen);
  // Limits of the inner size; nothing lifts the limit.
  void SetMinimumSize(std::optional<Size> size);
  void SetMaximumSize(std::optional<Size> size);
  // A theme of its own, or nothing to follow the desktop's; a change is
  // reported like a desktop change.
  void SetTheme(std::optional<Theme> theme);
  Theme theme() const { return theme_; }
  // The window or its content gained or lost the keyboard focus; reported
  // once per change, however many widgets saw it.
  void ReportFocus(bool focused);
  // Reports an event that the window's content raised (file drags).
  void Report(const WindowEvent& event);

 private:
  static gboolean OnCloseRequested(GtkWidget*, GdkEvent*, gpointer self);
  static void OnDestroy(GtkWidget*, gpointer self);
  static gboolean OnConfigure(GtkWidget*, GdkEventConfigure*, gpointer self);
  static gboolean OnFocusIn(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean OnFocusOut(GtkWidget*, GdkEvent*, gpointer self);
  static void OnScaleChanged(GObject*, GParamSpec*, gpointer self);
  static void OnContentAdded(GtkContainer*, GtkWidget*, gpointer self);

  WindowEvent Event(WindowEvent::Kind kind) const;
  // Shows `resolved`; true when it differs from the theme shown before.
  bool ShowTheme(Theme resolved);
  void ApplySizeLimits();

  std::string label_;
  std::optional<Theme> configured_theme_;
  Theme theme_ = Theme::kLight;
  // Owned by GTK's toplevel list; null once destroyed.
  GtkWindow* window_ = nullptr;
  EventCallback on_event_;
  int last_x_ = INT32_MIN, last_y_ = INT32_MIN;
  int last_width_ = -1, last_height_ = -1;
  std::optional<Size> min_size_;
  std::optional<Size> max_size_;
  const DesktopTheme& desktop_theme_;
  bool focused_ = false;
};

}  // namespace pavo::gtk
