// The web contexts of the application's web views: one per user data
// folder, shared by every web view that keeps its profile there. A context
// is made on first use with the application's custom schemes and, when the
// environment asks for it, the automation mark.
#pragma once

#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "context/window_settings.h"
#include "host/gtk/gobject_ptr.h"

namespace pavo::gtk {

// Where a profile keeps its data and its cache.
struct ProfileFolders {
  std::string data;
  std::string cache;
};

// `dataDirectory` when the window gives one (its cache beneath it), else the
// user's XDG data and cache homes joined with the application identifier.
ProfileFolders ResolveProfileFolders(const std::optional<std::string>& data_directory,
                                     std::string_view identifier);

class WebContextRegistry {
 public:
  // `app_name` speaks to the user in the contexts' notices (downloads).
  WebContextRegistry(std::string identifier, std::string app_name,
                     std::vector<std::string> schemes);
  ~WebContextRegistry();
  WebContextRegistry(const WebContextRegistry&) = delete;
  WebContextRegistry& operator=(const WebContextRegistry&) = delete;

  // The context for a new web view (UI thread), recording its label. An
  // incognito web view gets the in-memory profile instead of a folder.
  WebKitWebContext* Acquire(const WindowSettings& settings, const std::string& webview_label);
  // Forgets a web view that is gone. Contexts stay for the rest of the run,
  // so a later web view finds its profile's processes already running.
  void Release(const std::string& webview_label);

 private:
  struct Record {
    GObjectPtr<WebKitWebContext> context;
    std::set<std::string> webview_labels;
    bool automation = false;
  };

  GObjectPtr<WebKitWebContext> MakeContext(const WindowSettings& settings, bool automation);

  const std::string identifier_;
  const std::string app_name_;
  const std::vector<std::string> schemes_;
  std::mutex mutex_;
  // By data folder; the in-memory profile under an empty key.
  std::map<std::string, Record> records_;  // guarded by mutex_
  bool automation_given_ = false;          // guarded by mutex_
};

}  // namespace pavo::gtk
