#include "host/gtk/web_process_sandbox.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace pavo::gtk {
namespace {

// The namespaces the engine unshares for a web process; user namespaces
// too where the tool is not privileged.
constexpr const char* kProbeArguments[] = {"--ro-bind",
                                           "/",
                                           "/",
                                           "--proc",
                                           "/proc",
                                           "--dev",
                                           "/dev",
                                           "--unshare-pid",
                                           "--unshare-ipc",
                                           "--unshare-uts",
                                           "--unshare-user-try",
                                           "--unshare-cgroup-try",
                                           "--die-with-parent",
                                           "--",
                                           "/bin/true"};
// Enough of the tool's own words to name the cause.
constexpr std::size_t kMaxCauseLength = 400;

std::string Trimmed(const char* text) {
  std::string result = text ? text : "";
  while (!result.empty() && (result.back() == '\n' || result.back() == ' ')) result.pop_back();
  if (result.size() > kMaxCauseLength) result.resize(kMaxCauseLength);
  return result;
}

bool EngineSandboxSwitchedOff() {
  const char* value = g_getenv(std::string(kEngineSandboxOffVariable).c_str());
  return value && std::string_view(value) == "1";
}

void TellUser(GtkWindow* parent, const std::string& app_name, const std::string& cause) {
  GtkWidget* dialog = gtk_message_dialog_new(
      parent, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE,
      "%s cannot keep web pages away from your files on this computer", app_name.c_str());
  gtk_message_dialog_format_secondary_text(
      GTK_MESSAGE_DIALOG(dialog),
      "%s shows web pages only inside a sandbox, and the sandbox could not be set up:\n\n%s\n\n"
      "The sandbox needs the bubblewrap tool (%s) and a system that lets programs use "
      "user namespaces. %s will now close.",
      app_name.c_str(), cause.c_str(), std::string(kBubblewrapPath).c_str(), app_name.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), (app_name + " cannot start").c_str());
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

}  // namespace

void ConfineWebProcesses(WebKitWebContext* context) {
  webkit_web_context_set_sandbox_enabled(context, TRUE);
}

Result<void> ProbeWebProcessSandbox() {
  const std::string tool(kBubblewrapPath);
  for (std::string_view path : {kBubblewrapPath, kDbusProxyPath}) {
    if (access(std::string(path).c_str(), X_OK) != 0) {
      return Fail(std::string(path) + " is missing or cannot be run");
    }
  }
  std::vector<char*> argv{const_cast<char*>(tool.c_str())};
  for (const char* argument : kProbeArguments) argv.push_back(const_cast<char*>(argument));
  argv.push_back(nullptr);
  // An absolute path is run as it stands (no PATH search), in an empty
  // environment.
  char* no_environment[] = {nullptr};
  gchar* errors = nullptr;
  gint status = 0;
  GError* error = nullptr;
  if (!g_spawn_sync(nullptr, argv.data(), no_environment, G_SPAWN_STDOUT_TO_DEV_NULL, nullptr,
                    nullptr, nullptr, &errors, &status, &error)) {
    std::string cause = tool + " cannot be started: " + (error ? error->message : "unknown error");
    if (error) g_error_free(error);
    g_free(errors);
    return Fail(cause);
  }
  std::string said = Trimmed(errors);
  g_free(errors);
  if (!g_spawn_check_wait_status(status, nullptr)) {
    return Fail(tool + " failed" + (said.empty() ? std::string() : ": " + said));
  }
  return {};
}

Result<void> WebProcessSandbox::Require(GtkWindow* parent) {
  if (!checked_) {
    if (EngineSandboxSwitchedOff()) {
      std::fprintf(stderr, "web pages run without a sandbox: %s is set\n",
                   std::string(kEngineSandboxOffVariable).c_str());
      checked_ = Result<void>();
    } else {
      checked_ = ProbeWebProcessSandbox();
      if (!*checked_) TellUser(parent, app_name_, checked_->error());
    }
  }
  if (*checked_) return {};
  return Fail("the web page sandbox cannot be set up: " + checked_->error());
}

}  // namespace pavo::gtk
