// The Windows host: the process's set-up, the event loop on the process's
// first thread, and the table of its windows with their content.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/win32/dpi.h"
#include "host/win32/theme.h"
#include "host/win32/ui_thread.h"
#include "host/win32/webview_factory.h"
#include "host/win32/window.h"
#include "host/win32/window_control.h"

// <windows.h> spells the system's FindWindow as a macro; the host's lookup
// by label takes the name, as on the other host.
#undef FindWindow

namespace pavo::win32 {

class Win32Host : public Host {
  struct Key {
    explicit Key() = default;
  };

 public:
  // Runs the process set-up: the first-thread check (fatal elsewhere), DPI
  // awareness, the loop's message window, the dark-mode opt-in and the
  // factory's own preparation. Without a factory windows stay empty.
  static Result<std::unique_ptr<Win32Host>> Create(std::unique_ptr<WebviewFactory> webviews);

  explicit Win32Host(Key) {}
  ~Win32Host() override;

  void UseWebviewEnvironment(std::shared_ptr<const WebviewEnvironment> environment) override;
  Result<void> OpenWindow(const WindowSettings& settings, const RgbaImageView& icon) override;
  void DestroyWindow(const std::string& label) override;
  int Run(HostDelegate& delegate) override;
  KnownFolders known_folders() const override;
  std::shared_ptr<WindowControl> window_control() override { return window_control_; }

  // What the set-up found; for diagnostics and tests.
  DpiAwareness dpi_awareness() const { return dpi_awareness_; }
  const DarkModeOptIn& dark_mode() const { return dark_mode_; }
  // UI thread only. The window by its label, as GtkHost::FindWindow.
  std::shared_ptr<Win32ShellWindow> FindWindow(const std::string& label) const;
  // The window's content (its web view, labelled as the window), as
  // GtkHost::FindWebview; null before it is made and after it went.
  WindowContent* FindWebview(const std::string& label) const;
  std::vector<std::string> WindowLabels() const;
  const MessageWindow& loop() const { return *loop_; }

 private:
  struct HostedWindow {
    std::shared_ptr<Win32ShellWindow> window;
    std::unique_ptr<WindowContent> content;
  };

  void InitializeOle();
  CloseDecision OnWindowEvent(const WindowEvent& event);
  void Forget(const std::string& label);

  DpiAwareness dpi_awareness_ = DpiAwareness::kUnaware;
  DarkModeOptIn dark_mode_;
  bool ole_initialized_ = false;
  HostDelegate* delegate_ = nullptr;
  std::unique_ptr<WebviewFactory> webviews_;
  std::shared_ptr<const WebviewEnvironment> webview_environment_;
  // Declared before the windows, so that it outlives them.
  std::unique_ptr<MessageWindow> loop_;
  std::map<std::string, HostedWindow> windows_;
  std::shared_ptr<Win32WindowControl> window_control_ = std::make_shared<Win32WindowControl>(*this);
};

}  // namespace pavo::win32
