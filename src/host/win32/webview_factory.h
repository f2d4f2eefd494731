// Where the web view host plugs into the window host. The window host owns
// the windows and the loop; for every window it asks the factory for the
// window's content (the web view) and hands that content the window's
// events. A host without a factory shows empty windows.
#pragma once

#include <memory>

#include "context/window_settings.h"
#include "host/host.h"
#include "support/result.h"

// WebView2.h's; declared here so that this header needs no <windows.h>.
struct ICoreWebView2Controller;

namespace pavo::win32 {

class Win32ShellWindow;

// What fills a window. Destroyed on the UI thread, while its window still
// exists (at the latest when the window reports kDestroyed).
class WindowContent {
 public:
  virtual ~WindowContent() = default;
  // Every event of the window (resized, moved, focus, scale, ...), on the UI
  // thread, before the application sees it.
  virtual void OnWindowEvent(const WindowEvent& event) = 0;
  // The web view's controller, for what the window control changes through
  // the runtime (zoom, background, browsing data); null when there is none
  // (any more).
  virtual ICoreWebView2Controller* webview_controller() const { return nullptr; }
};

class WebviewFactory {
 public:
  virtual ~WebviewFactory() = default;
  // Once, during process set-up on the UI thread, before any window exists:
  // the place for the runtime probe.
  virtual void PrepareProcess() = 0;
  // False when no content can be made in this process (no runtime, or no
  // loader): a failed creation then ends start-up even when its window was
  // closed meanwhile (as while the notice is up).
  virtual bool runtime_present() const { return true; }
  // Puts a web view with the page bridge into a window that is already
  // shown. On failure the host destroys the window again. OLE is initialised
  // on the UI thread by then, so the content may register a drop target on
  // the window (it reports drags through Win32ShellWindow::Report).
  virtual Result<std::unique_ptr<WindowContent>> CreateContent(
      Win32ShellWindow& window, const WindowSettings& settings,
      std::shared_ptr<const WebviewEnvironment> environment) = 0;
};

}  // namespace pavo::win32
