// The Linux host: a GTK 3 event loop on the process's first thread and the
// table of its windows.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "host/gtk/theme.h"
#include "host/gtk/web_context_registry.h"
#include "host/gtk/web_process_sandbox.h"
#include "host/gtk/webview.h"
#include "host/gtk/window.h"
#include "host/gtk/window_control.h"
#include "host/host.h"

namespace pavo::gtk {

class GtkHost : public Host {
 public:
  GtkHost();
  ~GtkHost() override;

  void UseWebviewEnvironment(std::shared_ptr<const WebviewEnvironment> environment) override;
  Result<void> OpenWindow(const WindowSettings& settings, const RgbaImageView& icon) override;
  void DestroyWindow(const std::string& label) override;
  int Run(HostDelegate& delegate) override;
  KnownFolders known_folders() const override;
  std::shared_ptr<WindowControl> window_control() override { return window_control_; }

  // UI thread only: a live window, or the live web view with that label;
  // null when there is none.
  GtkShellWindow* FindWindow(const std::string& label) const;
  GtkWebview* FindWebview(const std::string& label) const;
  std::vector<std::string> WindowLabels() const;

 private:
  CloseDecision OnWindowEvent(const WindowEvent& event);
  static gboolean OnIdleReady(gpointer self);

  DesktopTheme desktop_theme_;
  // A window and the web view in it; the web view goes first.
  struct HostedWindow {
    std::unique_ptr<GtkShellWindow> window;
    std::unique_ptr<GtkWebview> webview;
  };

  HostDelegate* delegate_ = nullptr;
  std::shared_ptr<const WebviewEnvironment> webview_environment_;
  std::unique_ptr<WebContextRegistry> web_contexts_;
  std::unique_ptr<WebProcessSandbox> sandbox_;
  std::map<std::string, HostedWindow> windows_;
  std::shared_ptr<GtkWindowControl> window_control_ = std::make_shared<GtkWindowControl>(*this);
};

}  // namespace pavo::gtk
