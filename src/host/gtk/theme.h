// The desktop's light or dark preference, read from its colour-scheme
// setting when the desktop has one.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <optional>

#include "context/window_settings.h"
#include "host/gtk/gobject_ptr.h"

namespace pavo::gtk {

class DesktopTheme {
 public:
  DesktopTheme();
  // Dark when the desktop prefers dark, light otherwise.
  Theme Current() const;
  // Calls `changed` on the UI thread whenever the preference changes.
  void Watch(std::function<void()> changed);

 private:
  static void OnChanged(GSettings*, gchar*, gpointer self);
  GObjectPtr<GSettings> settings_;
  std::function<void()> changed_;
};

// Resolves a window's theme: the configured one, else the desktop's.
Theme ResolveTheme(const std::optional<Theme>& configured, const DesktopTheme& desktop);

// Shows a window's theme. GTK 3 keeps the dark preference per screen, not
// per window (and WebKitGTK takes the pages' colour scheme from it): the
// theme applied last shows in every window, though each window reports its
// own.
void ApplyWindowTheme(Theme theme);

}  // namespace pavo::gtk
