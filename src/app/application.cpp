#include "app/application.h"

#include "app/window_events.h"
#include "bridge/webview_registry.h"
#include "support/fatal.h"

namespace pavo {

void Application::OnReady() {
  for (const WindowSettings& settings : state_.context->config.windows) {
    if (!settings.create) continue;
    auto created = host_.OpenWindow(settings, state_.context->default_window_icon);
    if (!created) Fatal("Failed to setup app: " + created.error());
    for (const auto& webview : state_.webviews->webviews->All()) {
      if (webview->window_label() == settings.label) {
        EmitWebviewCreated(*state_.events, webview->label());
      }
    }
  }
}

CloseDecision Application::OnWindowEvent(const WindowEvent& event) {
  const CloseDecision decision = EmitWindowEvent(*state_.events, *state_.webviews->webviews, event);
  if (event.kind == WindowEvent::Kind::kDestroyed && state_.resources) {
    state_.resources->DropWebview(event.window_label);
    for (const auto& webview : state_.webviews->webviews->All()) {
      if (webview->window_label() == event.window_label) {
        state_.resources->DropWebview(webview->label());
      }
    }
  }
  return decision;
}

}  // namespace pavo
