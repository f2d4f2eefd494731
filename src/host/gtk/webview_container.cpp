/*
 * Runs a callback once when a GTK window is destroyed, and disconnects on request before that.
 */
#include "host/gtk/webview_container.h"

#include <utility>

namespace pavo::gtk {

ParentWindowHook::ParentWindowHook(GtkWindow* parent, std::function<void()> on_destroy)
    : parent_(parent), on_destroy_(std::move(on_destroy)) {
  g_signal_connect(parent_, "destroy", G_CALLBACK(OnDestroy), this);
}

void ParentWindowHook::Unhook() {
  if (parent_) g_signal_handlers_disconnect_by_data(parent_, this);
  parent_ = nullptr;
}

void ParentWindowHook::OnDestroy(GtkWidget*, gpointer self) {
  auto* hook = static_cast<ParentWindowHook*>(self);
  // Unhooked first, so parent_ is already null while the callback runs.
  hook->Unhook();
  hook->on_destroy_();
}

}  // namespace pavo::gtk
