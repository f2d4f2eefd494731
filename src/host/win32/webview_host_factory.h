// The window host's source of web views: probes the runtime once at process
// set-up and gives every window a Win32Webview.
#pragma once

#include <memory>

#include "host/win32/webview_factory.h"

namespace pavo::win32 {

class WebviewHostFactory final : public WebviewFactory {
 public:
  // Loads the loader and asks it for an available runtime's version; the
  // answers decide whether windows get web views or a notice (a broken
  // installation, or no runtime).
  void PrepareProcess() override;
  Result<std::unique_ptr<WindowContent>> CreateContent(
      Win32ShellWindow& window, const WindowSettings& settings,
      std::shared_ptr<const WebviewEnvironment> environment) override;

  bool runtime_present() const override { return runtime_present_; }

 private:
  bool loader_present_ = false;
  bool runtime_present_ = false;
};

}  // namespace pavo::win32
