#include "host/gtk/host.h"

#include "bridge/webview_protocols.h"

#include <sys/syscall.h>
#include <unistd.h>

#include "context/app_context.h"
#include "host/gtk/known_folders.h"
#include "host/gtk/permission_prompt.h"
#include "support/fatal.h"

namespace pavo {

Result<std::unique_ptr<Host>> CreatePlatformHost() {
  // GTK must run on the thread that started the process.
  if (static_cast<pid_t>(syscall(SYS_gettid)) != getpid()) {
    Fatal("the event loop must be created on the main thread");
  }
  GError* error = nullptr;
  if (!gtk_init_with_args(nullptr, nullptr, nullptr, nullptr, nullptr, &error)) {
    std::string message = error ? error->message : "cannot open the display";
    if (error) g_error_free(error);
    return Fail("failed to initialize the window system: " + message);
  }
  return std::unique_ptr<Host>(std::make_unique<gtk::GtkHost>());
}

namespace gtk {

GtkHost::GtkHost() {
  desktop_theme_.Watch([this] {
    for (auto& [label, hosted] : windows_) hosted.window->OnDesktopThemeChanged();
  });
}

GtkHost::~GtkHost() { window_control_->Detach(); }

void GtkHost::UseWebviewEnvironment(std::shared_ptr<const WebviewEnvironment> environment) {
  webview_environment_ = std::move(environment);
  // Web views already made keep using the registry, so it is made once.
  if (!web_contexts_) {
    web_contexts_ = std::make_unique<WebContextRegistry>(
        webview_environment_->context->config.identifier,
        webview_environment_->context->config.name,
        std::vector<std::string>(kWebviewProtocols.begin(), kWebviewProtocols.end()));
    sandbox_ = std::make_unique<WebProcessSandbox>(webview_environment_->context->config.name);
  }
}

Result<void> GtkHost::OpenWindow(const WindowSettings& settings, const RgbaImageView& icon) {
  if (windows_.count(settings.label)) {
    return Fail("a window with label `" + settings.label + "` already exists");
  }
  HostedWindow hosted;
  hosted.window = std::make_unique<GtkShellWindow>(
      settings, icon, desktop_theme_,
      [this](const WindowEvent& event) { return OnWindowEvent(event); });
  if (webview_environment_) {
    // On an error the window goes with `hosted`, after the notice.
    PAVO_RETURN_IF_ERROR(sandbox_->Require(hosted.window->native()));
    PAVO_ASSIGN_OR_RETURN(hosted.webview, GtkWebview::Create(*hosted.window, settings,
                                                             webview_environment_, *web_contexts_));
    ConnectPermissionPrompt(hosted.webview->view(), webview_environment_->context->config.name);
  }
  windows_.emplace(settings.label, std::move(hosted));
  return {};
}

void GtkHost::DestroyWindow(const std::string& label) {
  if (auto it = windows_.find(label); it != windows_.end()) it->second.window->Destroy();
}

KnownFolders GtkHost::known_folders() const { return LinuxKnownFolders(); }

GtkShellWindow* GtkHost::FindWindow(const std::string& label) const {
  auto found = windows_.find(label);
  if (found == windows_.end() || !found->second.window->alive()) return nullptr;
  return found->second.window.get();
}

GtkWebview* GtkHost::FindWebview(const std::string& label) const {
  for (const auto& [window_label, hosted] : windows_) {
    if (hosted.webview && hosted.webview->label() == label && hosted.webview->view()) {
      return hosted.webview.get();
    }
  }
  return nullptr;
}

std::vector<std::string> GtkHost::WindowLabels() const {
  std::vector<std::string> labels;
  for (const auto& [label, hosted] : windows_) {
    if (hosted.window->alive()) labels.push_back(label);
  }
  return labels;
}

CloseDecision GtkHost::OnWindowEvent(const WindowEvent& event) {
  CloseDecision decision = delegate_ ? delegate_->OnWindowEvent(event) : CloseDecision::kClose;
  if (event.kind == WindowEvent::Kind::kDestroyed) {
    // The window object is still on the stack of its own signal handler;
    // drop it once that has returned.
    struct Removal {
      GtkHost* host;
      std::string label;
    };
    g_idle_add_full(
        G_PRIORITY_HIGH_IDLE,
        [](gpointer data) -> gboolean {
          auto* removal = static_cast<Removal*>(data);
          removal->host->windows_.erase(removal->label);
          if (removal->host->windows_.empty()) gtk_main_quit();
          return G_SOURCE_REMOVE;
        },
        std::make_unique<Removal>(Removal{this, event.window_label}).release(),
        [](gpointer data) { std::unique_ptr<Removal>(static_cast<Removal*>(data)); });
  }
  return decision;
}

gboolean GtkHost::OnIdleReady(gpointer self) {
  auto* host = static_cast<GtkHost*>(self);
  host->delegate_->OnReady();
  return G_SOURCE_REMOVE;
}

int GtkHost::Run(HostDelegate& delegate) {
  delegate_ = &delegate;
  g_idle_add(OnIdleReady, this);
  gtk_main();
  delegate_ = nullptr;
  return 0;
}

}  // namespace gtk
}  // namespace pavo
