#include "host/gtk/web_context_registry.h"

#include <glib.h>

#include "host/gtk/downloads.h"
#include "host/gtk/permission_prompt.h"
#include "host/gtk/scheme_bridge.h"
#include "host/gtk/web_process_sandbox.h"

namespace pavo::gtk {
namespace {

constexpr const char* kAutomationVariable = "SHELL_WEBVIEW_AUTOMATION";

std::string Join(std::string_view folder, std::string_view name) {
  gchar* joined = g_build_filename(std::string(folder).c_str(), std::string(name).c_str(), nullptr);
  std::string result(joined);
  g_free(joined);
  return result;
}

}  // namespace

ProfileFolders ResolveProfileFolders(const std::optional<std::string>& data_directory,
                                     std::string_view identifier) {
  if (data_directory) return {*data_directory, Join(*data_directory, "cache")};
  // GLib reads XDG_DATA_HOME and XDG_CACHE_HOME, falling back to
  // ~/.local/share and ~/.cache.
  return {Join(g_get_user_data_dir(), identifier), Join(g_get_user_cache_dir(), identifier)};
}

WebContextRegistry::WebContextRegistry(std::string identifier, std::string app_name,
                                       std::vector<std::string> schemes)
    : identifier_(std::move(identifier)),
      app_name_(std::move(app_name)),
      schemes_(std::move(schemes)) {}

WebContextRegistry::~WebContextRegistry() = default;

WebKitWebContext* WebContextRegistry::Acquire(const WindowSettings& settings,
                                              const std::string& webview_label) {
  const std::string key = settings.incognito
                              ? std::string()
                              : ResolveProfileFolders(settings.data_directory, identifier_).data;
  bool automation = false;
  {
    std::lock_guard lock(mutex_);
    if (auto found = records_.find(key); found != records_.end()) {
      found->second.webview_labels.insert(webview_label);
      return found->second.context.get();
    }
    // Read when the record is made; the engine lets only one context be
    // driven by automation.
    automation = g_getenv(kAutomationVariable) != nullptr && !automation_given_;
    automation_given_ = automation_given_ || automation;
  }
  // The lock is not held while the engine builds the context.
  GObjectPtr<WebKitWebContext> context = MakeContext(settings, automation);
  std::lock_guard lock(mutex_);
  Record& record = records_[key];
  record.context = std::move(context);
  record.automation = automation;
  record.webview_labels.insert(webview_label);
  return record.context.get();
}

void WebContextRegistry::Release(const std::string& webview_label) {
  std::lock_guard lock(mutex_);
  for (auto& [folder, record] : records_) record.webview_labels.erase(webview_label);
}

GObjectPtr<WebKitWebContext> WebContextRegistry::MakeContext(const WindowSettings& settings,
                                                             bool automation) {
  GObjectPtr<WebKitWebsiteDataManager> data;
  std::string site_permissions;  // none kept for the in-memory profile
  if (settings.incognito) {
    data.reset(webkit_website_data_manager_new_ephemeral());
  } else {
    ProfileFolders folders = ResolveProfileFolders(settings.data_directory, identifier_);
    data.reset(webkit_website_data_manager_new("base-data-directory", folders.data.c_str(),
                                               "base-cache-directory", folders.cache.c_str(),
                                               nullptr));
    // The engine keeps cookies in memory unless told where to store them.
    std::string cookies = Join(folders.data, "cookies.sqlite");
    site_permissions = Join(folders.data, "site-permissions.json");
    webkit_cookie_manager_set_persistent_storage(
        webkit_website_data_manager_get_cookie_manager(data.get()), cookies.c_str(),
        WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  }
  GObjectPtr<WebKitWebContext> context(
      webkit_web_context_new_with_website_data_manager(data.get()));
  // Before anything can start a web process of this context.
  ConfineWebProcesses(context.get());
  webkit_web_context_set_automation_allowed(context.get(), automation);
  RegisterSchemes(context.get(), schemes_);
  DownloadSaver::Attach(context.get(), app_name_);
  AttachSitePermissions(context.get(), std::move(site_permissions));
  return context;
}

}  // namespace pavo::gtk
