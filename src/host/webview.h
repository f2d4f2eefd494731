// The platform half of a web view, declared once. Each host's web view
// (gtk::GtkWebview, win32::Win32Webview's state) implements every function
// below under this name, in this order, in its own webview.cpp; a host whose
// engine cannot do one implements it plainly and says why. The portable
// half is the core's: the document handle and its reset
// (bridge/document_handle.h, bridge/document_reset.h), the start URL
// (bridge/webview_start_url.h), the application's protocols and their
// handlers (bridge/webview_protocols.h, bridge/scheme_handlers.h) and the
// page scripts (bridge/page_scripts.h). Evaluation is the handle's
// (WebviewHandle::EvaluateScript, in each host's webview_handle.cpp).
//
// Everything runs on the UI thread.
#pragma once

#include <string>

#include "support/result.h"

namespace pavo {

class PlatformWebview {
 public:
  PlatformWebview() = default;
  PlatformWebview(const PlatformWebview&) = delete;
  PlatformWebview& operator=(const PlatformWebview&) = delete;
  virtual ~PlatformWebview() = default;

 protected:
  // Creation: the steps a host's Create takes, each once (and again on
  // re-creation), in the order its engine needs.

  // The engine's web view for the window, with the window's web view
  // settings, and the document handle it starts with.
  virtual Result<void> CreateView() = 0;
  // The message channel script (MessageChannelScript with the engine's post
  // function) before every other script, the channel's messages to the
  // transport (OnWebMessage), and the page scripts (BuildWebviewScripts).
  virtual Result<void> AddScripts() = 0;
  // The application's protocols, with the core's handlers
  // (MakeSchemeHandlers).
  virtual Result<void> RegisterSchemes() = 0;
  // What a page may ask of the browser around it: every navigation asks
  // WebviewEnvironment::allow_navigation, new windows open nothing,
  // permission requests get the host's answer.
  virtual Result<void> ApplyPolicies() = 0;
  // File drags over the web view become the window's events
  // (WindowEvent::FileDrag), when the window's settings enable them.
  virtual Result<void> TakeFileDrops() = 0;
  // The engine's process failures reach the recovery (process_failure.h).
  virtual Result<void> SubscribeProcessFailure() = 0;
  // Failed navigations reach the offline page's recovery
  // (navigation_failure.h).
  virtual Result<void> SubscribeNavigationFailure() = 0;
  // The first navigation: to the start URL, or to where re-creation
  // resumes.
  virtual Result<void> Navigate() = 0;

  // Lifetime.

  // The document is gone (another one committed, or its process ended):
  // ReplaceDocument gives the next one a new handle.
  virtual void ForgetDocument() = 0;
  // The engine's browser process is gone: the web view is made again in
  // the same window, showing `url` (or the error page for it).
  virtual void Recreate(std::string url, bool error_page) = 0;
  // The page called window.close(): the web view goes, its window stays.
  virtual void Close() = 0;
};

}  // namespace pavo
