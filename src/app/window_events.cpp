#include "app/window_events.h"

namespace pavo {
namespace {

using nlohmann::json;
using Kind = WindowEvent::Kind;

json Position(const WindowEvent& event) { return {{"x", event.drag_x}, {"y", event.drag_y}}; }

json Size(const WindowEvent& event) { return {{"width", event.width}, {"height", event.height}}; }

}  // namespace

ShellEvent ShellEventFor(const WindowEvent& event, bool webview_window) {
  const EventTarget window = EventTarget::Window(event.window_label);
  // A drag over a web view window concerns its web view as much as the
  // window itself.
  const EventTarget drag = webview_window ? EventTarget::AnyLabel(event.window_label) : window;
  switch (event.kind) {
    case Kind::kMoved: return {"shell://move", {{"x", event.x}, {"y", event.y}}, window};
    case Kind::kResized: return {"shell://resize", Size(event), window};
    case Kind::kFocused: return {"shell://focus", nullptr, window};
    case Kind::kBlurred: return {"shell://blur", nullptr, window};
    case Kind::kScaleChanged:
      return {"shell://scale-change",
              {{"scaleFactor", event.scale_factor}, {"size", Size(event)}},
              window};
    case Kind::kThemeChanged:
      return {"shell://theme-changed", event.theme == Theme::kDark ? "dark" : "light", window};
    case Kind::kCloseRequested: return {std::string(kCloseRequestedEvent), nullptr, window};
    case Kind::kDestroyed: return {"shell://destroyed", nullptr, window};
    case Kind::kDragEntered:
      return {"shell://drag-enter", {{"paths", event.paths}, {"position", Position(event)}}, drag};
    case Kind::kDragOver: return {"shell://drag-over", {{"position", Position(event)}}, drag};
    case Kind::kDropped:
      return {"shell://drag-drop", {{"paths", event.paths}, {"position", Position(event)}}, drag};
    case Kind::kDragLeft: return {"shell://drag-leave", nullptr, drag};
  }
  return {"shell://destroyed", nullptr, window};
}

bool IsWebviewWindow(const WebviewRegistry& webviews, std::string_view window_label) {
  int in_window = 0;
  bool labelled = false;
  for (const auto& webview : webviews.All()) {
    if (webview->window_label() != window_label) continue;
    ++in_window;
    labelled = labelled || webview->label() == window_label;
  }
  return in_window == 1 && labelled;
}

CloseDecision EmitWindowEvent(EventBus& events, const WebviewRegistry& webviews,
                              const WindowEvent& event) {
  const bool drag = event.kind == Kind::kDragEntered || event.kind == Kind::kDragOver ||
                    event.kind == Kind::kDropped || event.kind == Kind::kDragLeft;
  const ShellEvent shell =
      ShellEventFor(event, drag && IsWebviewWindow(webviews, event.window_label));
  // The close request goes out whether or not it is held.
  const bool held =
      event.kind == Kind::kCloseRequested && events.HasCloseRequestListener(event.window_label);
  if (shell.aim.kind == EventTarget::Kind::kWindow) {
    events.EmitToWindow(shell.aim.label, shell.name, &shell.payload);
  } else {
    events.EmitTo(shell.aim, shell.name, &shell.payload);
  }
  return held ? CloseDecision::kKeepOpen : CloseDecision::kClose;
}

void EmitWebviewCreated(EventBus& events, std::string_view webview_label) {
  const json payload = {{"label", webview_label}};
  events.EmitToAll("shell://webview-created", &payload);
}

void EmitWindowCreated(EventBus& events, std::string_view window_label) {
  const json payload = {{"label", window_label}};
  events.EmitToAll("shell://window-created", &payload);
}

}  // namespace pavo
