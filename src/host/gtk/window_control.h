// The window control of the Linux host: each operation is posted to the UI
// thread, done there on the GTK window or its WebKit web view, and replied
// from there. Sizes and positions go between GTK's logical pixels and the
// physical pixels of the commands with the window's scale factor.
#pragma once

#include <memory>
#include <string>

#include "commands/window_control.h"

namespace pavo::gtk {

class GtkHost;

class GtkWindowControl : public WindowControl,
                         public std::enable_shared_from_this<GtkWindowControl> {
 public:
  explicit GtkWindowControl(GtkHost& host) : host_(&host) {}

  // The host is going (UI thread): later operations fail.
  void Detach() { host_ = nullptr; }

  void ListWindows(Reply<std::vector<std::string>> reply) override;
  void GetWindowState(const std::string& window_label, Reply<WindowState> reply) override;
  void ChangeWindow(const std::string& window_label, WindowChange change,
                    Reply<void> reply) override;
  void GetMonitors(const std::string& window_label, Reply<MonitorLayout> reply) override;
  void GetWebviewState(const std::string& webview_label, Reply<WebviewState> reply) override;
  void ChangeWebview(const std::string& webview_label, WebviewChange change,
                     Reply<void> reply) override;

 private:
  // Runs `work` with the host on the UI thread and replies with its result.
  template <typename T>
  void OnUiThread(Reply<T> reply, std::function<Result<T>(GtkHost&)> work);

  GtkHost* host_;  // UI thread only
};

}  // namespace pavo::gtk
