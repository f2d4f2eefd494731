// Confinement of the web processes. The engine can run each web process in
// a bubblewrap sandbox of its own (own mount, PID, IPC and UTS namespaces,
// a read-only view of the system, no home folder, a seccomp filter); it
// does so only when every web context asks before its first web process
// starts, which MakeContext does. The network process stays outside.
//
// The engine runs its tools from fixed paths (kBubblewrapPath and the D-Bus
// proxy beside it). Where they cannot confine anything on a machine (user
// namespaces switched off, the tool missing or broken) the engine aborts
// the whole program without naming the cause, so the host tries the tool
// itself first, once, before any web view exists, and ends through the
// fatal path with the cause in the product's words instead of running a
// page unconfined.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <string_view>

#include "support/result.h"

namespace pavo::gtk {

inline constexpr std::string_view kBubblewrapPath = "/usr/bin/bwrap";
inline constexpr std::string_view kDbusProxyPath = "/usr/bin/xdg-dbus-proxy";
// The engine's own switch for developers; it stays the engine's.
inline constexpr std::string_view kEngineSandboxOffVariable =
    "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS";

// Asks the engine to confine every web process of `context`. Must run before
// the context starts one.
void ConfineWebProcesses(WebKitWebContext* context);

// Whether the sandbox can be set up here: runs the sandbox tool from its
// fixed path (never through PATH or any variable) around /bin/true, with
// the namespaces the engine asks for. The error names the cause.
Result<void> ProbeWebProcessSandbox();

// Checked once per run before the first web view: on failure it tells the
// user, in a dialog over `parent`, why the program cannot go on, and returns
// the error for the fatal path. Skipped while the engine's own switch turns
// its sandbox off (a line on standard error says so).
class WebProcessSandbox {
 public:
  explicit WebProcessSandbox(std::string app_name) : app_name_(std::move(app_name)) {}
  Result<void> Require(GtkWindow* parent);

 private:
  std::string app_name_;
  std::optional<Result<void>> checked_;
};

}  // namespace pavo::gtk
