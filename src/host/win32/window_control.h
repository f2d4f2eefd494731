// The window control of the Windows host: each operation is posted to the
// UI thread, done there on the native window (or the container window of
// its web view), and replied from there. Sizes and positions are the
// window system's own physical pixels.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "commands/window_control.h"

namespace pavo::win32 {

class Win32Host;

class Win32WindowControl : public WindowControl,
                           public std::enable_shared_from_this<Win32WindowControl> {
 public:
  explicit Win32WindowControl(Win32Host& host) : host_(&host) {}

  // The host is going (UI thread): later operations fail.
  void Detach();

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
  void OnUiThread(Reply<T> reply, std::function<Result<T>(Win32Host&)> work);
  // The same for work that replies through `done` itself, later perhaps.
  template <typename T>
  void OnUiThreadLater(Reply<T> reply, std::function<void(Win32Host&, Reply<T>)> work);

  std::mutex mutex_;
  Win32Host* host_;  // guarded by mutex_; used on the UI thread only
};

}  // namespace pavo::win32
