// The bridge's view of one WebKit web view: the shared half (labels, the URL
// of its committed top-level document, detachment) and an evaluation queue
// that any thread may feed. It holds the web view weakly: once the web view
// is gone, queued and later scripts are dropped.
#pragma once

#include <webkit2/webkit2.h>

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "bridge/document_handle.h"

namespace pavo::gtk {

class GtkWebviewHandle : public DocumentHandle,
                         public std::enable_shared_from_this<GtkWebviewHandle> {
 public:
  GtkWebviewHandle(std::string label, std::string window_label, WebKitWebView* view);

  // Any thread; scripts run on the UI thread in the order they were given.
  void EvaluateScript(std::string script) override;

  // UI thread only.
  WebKitWebView* view() const { return view_; }
  // Between the start of a main-frame load and its end (its commit replaces
  // the handle). The engine may commit the next document before the program
  // hears of it, and a script sent meanwhile would run there: scripts wait
  // until the load ends without a commit (they run then) or the document is
  // replaced (they are dropped). At most kMaxWaitingScripts and
  // kMaxWaitingBytes wait; past either the oldest are dropped. Meanwhile the
  // engine already reports the new URL, which is not this document's.
  void SetLoadPending(bool pending);
  bool load_pending() const;
  // Also drops the queue; nothing is evaluated from now on.
  void Detach() override;

  static constexpr std::size_t kMaxWaitingScripts = 4096;
  static constexpr std::size_t kMaxWaitingBytes = std::size_t{64} << 20;

 private:
  void PostRun();  // with mutex_ held
  void RunQueued();

  WebKitWebView* view_;  // UI thread only; null once the web view is gone

  mutable std::mutex mutex_;
  std::deque<std::string> queue_;  // guarded by mutex_
  std::size_t queued_bytes_ = 0;   // guarded by mutex_
  bool run_posted_ = false;        // guarded by mutex_
  bool load_pending_ = false;      // guarded by mutex_
};

}  // namespace pavo::gtk
