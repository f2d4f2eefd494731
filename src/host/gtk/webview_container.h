// The web view's hook on its parent window. On this host the web view is
// the window's child itself (no container window of its own, as on
// Windows); the hook follows the window's end, which it hears before the
// window destroys its children. UI thread only.
#pragma once

#include <gtk/gtk.h>

#include <functional>

namespace pavo::gtk {

class ParentWindowHook {
 public:
  // `on_destroy` runs once, when `parent` starts being destroyed.
  ParentWindowHook(GtkWindow* parent, std::function<void()> on_destroy);
  ~ParentWindowHook() { Unhook(); }
  ParentWindowHook(const ParentWindowHook&) = delete;
  ParentWindowHook& operator=(const ParentWindowHook&) = delete;

  void Unhook();

 private:
  static void OnDestroy(GtkWidget* window, gpointer self);

  GtkWindow* parent_;  // null once unhooked
  const std::function<void()> on_destroy_;
};

}  // namespace pavo::gtk
