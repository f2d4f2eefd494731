// The bridge's view of one WebKit web view: its labels, the URL of its
// committed top-level document, and an evaluation queue that any thread may
// feed. It holds the web view weakly: once the web view is gone, queued and
// later scripts are dropped.
#pragma once

#include <webkit2/webkit2.h>

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "bridge/webview_handle.h"

namespace pavo::gtk {

class GtkWebviewHandle : public WebviewHandle,
                         public std::enable_shared_from_this<GtkWebviewHandle> {
 public:
  GtkWebviewHandle(std::string label, std::string window_label, WebKitWebView* view);

  const std::string& label() const override { return label_; }
  const std::string& window_label() const override { return window_label_; }
  std::string current_url() const override;
  // Any thread; scripts run on the UI thread in the order they were given.
  void EvaluateScript(std::string script) override;

  // UI thread only.
  WebKitWebView* view() const { return view_; }
  void SetCurrentUrl(std::string url);
  // Between the start of a load and its end. The engine may commit the next
  // document before the program hears of it, and a script sent meanwhile
  // would run there: scripts wait until the load ends without a commit
  // (they run then) or the document is replaced (they are dropped). At
  // most kMaxWaitingScripts and kMaxWaitingBytes wait; past either the
  // oldest are dropped.
  void SetLoadPending(bool pending);
  // The web view is gone, or shows another document; nothing is evaluated
  // from now on.
  void Detach();

  static constexpr std::size_t kMaxWaitingScripts = 4096;
  static constexpr std::size_t kMaxWaitingBytes = std::size_t{64} << 20;

 private:
  void PostRun();  // with mutex_ held
  void RunQueued();

  const std::string label_;
  const std::string window_label_;
  WebKitWebView* view_;  // UI thread only; null once the web view is gone

  mutable std::mutex mutex_;
  std::string current_url_;        // guarded by mutex_
  std::deque<std::string> queue_;  // guarded by mutex_
  std::size_t queued_bytes_ = 0;   // guarded by mutex_
  bool run_posted_ = false;        // guarded by mutex_
  bool load_pending_ = false;      // guarded by mutex_
  bool detached_ = false;          // guarded by mutex_
};

}  // namespace pavo::gtk
