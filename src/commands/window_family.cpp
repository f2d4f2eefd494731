#include "commands/window_family.h"

#include <limits>
#include <map>

#include "commands/control_reply.h"
#include "commands/geometry_json.h"
#include "commands/theme_argument.h"
#include "support/fatal.h"

namespace pavo {
namespace {

using nlohmann::json;

json MonitorOrNull(const MonitorLayout& layout, std::optional<std::size_t> index) {
  if (!index || *index >= layout.monitors.size()) return nullptr;
  return ToJson(layout.monitors[*index]);
}

bool Contains(const Monitor& monitor, double x, double y) {
  return x >= monitor.position.x && y >= monitor.position.y &&
         x < static_cast<double>(monitor.position.x) + monitor.size.width &&
         y < static_cast<double>(monitor.position.y) + monitor.size.height;
}

Result<std::string> TextArgument(const CommandArguments& args, std::string_view key) {
  return args.String(key);
}

Result<ResizeEdge> EdgeArgument(const CommandArguments& args, std::string_view key) {
  static const std::map<std::string, ResizeEdge, std::less<>> kEdges = {
      {"East", ResizeEdge::kEast},           {"North", ResizeEdge::kNorth},
      {"NorthEast", ResizeEdge::kNorthEast}, {"NorthWest", ResizeEdge::kNorthWest},
      {"South", ResizeEdge::kSouth},         {"SouthEast", ResizeEdge::kSouthEast},
      {"SouthWest", ResizeEdge::kSouthWest}, {"West", ResizeEdge::kWest},
  };
  return args.String(key).and_then([&](const std::string& name) -> Result<ResizeEdge> {
    auto edge = kEdges.find(name);
    if (edge == kEdges.end())
      return Fail(args.Error(key, "unknown resize direction `" + name + "`"));
    return edge->second;
  });
}

// A change that carries one argument, "value", as read by `read`.
template <typename Change, typename Value>
auto ChangeFrom(Result<Value> (*read)(const CommandArguments&, std::string_view)) {
  return [read](const Invocation&, const CommandArguments& args) -> Result<WindowChange> {
    return read(args, "value").transform([](Value value) {
      return WindowChange(Change{std::move(value)});
    });
  };
}

}  // namespace

WindowFamily::WindowFamily(PlatformFacts platform, std::shared_ptr<WindowControl> windows,
                           std::shared_ptr<ResourceTable> resources)
    : BuiltinFamily("window", std::move(platform)),
      windows_(std::move(windows)),
      resources_(std::move(resources)) {
  if (!windows_ || !resources_) Fatal("the window family was made without its services");

  Define("get_all_windows", [this](Invocation& invocation) {
    windows_->ListWindows(ReplyTo<std::vector<std::string>>(
        invocation, UnavailableError(invocation.command),
        [](std::vector<std::string> labels) { return InvokeResponse::Json(labels); }));
  });

  DefineQuery("scale_factor", [](const WindowState& s) -> json { return s.scale_factor; });
  DefineQuery("inner_position", [](const WindowState& s) { return ToJson(s.inner_position); });
  DefineQuery("outer_position", [](const WindowState& s) { return ToJson(s.outer_position); });
  DefineQuery("inner_size", [](const WindowState& s) { return ToJson(s.inner_size); });
  DefineQuery("outer_size", [](const WindowState& s) { return ToJson(s.outer_size); });
  DefineQuery("is_fullscreen", [](const WindowState& s) -> json { return s.fullscreen; });
  DefineQuery("is_minimized", [](const WindowState& s) -> json { return s.minimized; });
  DefineQuery("is_maximized", [](const WindowState& s) -> json { return s.maximized; });
  DefineQuery("is_focused", [](const WindowState& s) -> json { return s.focused; });
  DefineQuery("is_decorated", [](const WindowState& s) -> json { return s.decorated; });
  DefineQuery("is_resizable", [](const WindowState& s) -> json { return s.resizable; });
  DefineQuery("is_maximizable", [](const WindowState& s) -> json { return s.maximizable; });
  DefineQuery("is_minimizable", [](const WindowState& s) -> json { return s.minimizable; });
  DefineQuery("is_closable", [](const WindowState& s) -> json { return s.closable; });
  DefineQuery("is_visible", [](const WindowState& s) -> json { return s.visible; });
  DefineQuery("is_enabled", [](const WindowState& s) -> json { return s.enabled; });
  DefineQuery("is_always_on_top", [](const WindowState& s) -> json { return s.always_on_top; });
  DefineQuery("title", [](const WindowState& s) -> json { return s.title; });
  DefineQuery("theme", [](const WindowState& s) -> json {
    return s.theme == Theme::kDark ? "dark" : "light";
  });

  auto fixed = [](MonitorAnswer answer) {
    return [answer](const CommandArguments&) -> Result<MonitorAnswer> { return answer; };
  };
  DefineMonitorQuery("current_monitor", fixed([](const MonitorLayout& layout) -> Result<json> {
                       return MonitorOrNull(layout, layout.current);
                     }));
  DefineMonitorQuery("primary_monitor", fixed([](const MonitorLayout& layout) -> Result<json> {
                       return MonitorOrNull(layout, layout.primary);
                     }));
  DefineMonitorQuery("available_monitors", fixed([](const MonitorLayout& layout) -> Result<json> {
                       json monitors = json::array();
                       for (const Monitor& monitor : layout.monitors) {
                         monitors.push_back(ToJson(monitor));
                       }
                       return monitors;
                     }));
  DefineMonitorQuery("cursor_position", fixed([](const MonitorLayout& layout) -> Result<json> {
                       return ToJson(layout.cursor);
                     }));
  DefineMonitorQuery("monitor_from_point",
                     [](const CommandArguments& args) -> Result<MonitorAnswer> {
                       PAVO_ASSIGN_OR_RETURN(const double x, args.Number("x"));
                       PAVO_ASSIGN_OR_RETURN(const double y, args.Number("y"));
                       return MonitorAnswer([x, y](const MonitorLayout& layout) {
                         for (const Monitor& monitor : layout.monitors) {
                           if (Contains(monitor, x, y)) return Result<json>(ToJson(monitor));
                         }
                         return Result<json>(json(nullptr));
                       });
                     });

  DefineAction("center", WindowAction::kCenter);
  DefineAction("close", WindowAction::kRequestClose);
  DefineAction("destroy", WindowAction::kDestroy);
  DefineAction("hide", WindowAction::kHide);
  DefineAction("show", WindowAction::kShow);
  DefineAction("maximize", WindowAction::kMaximize);
  DefineAction("unmaximize", WindowAction::kUnmaximize);
  DefineAction("toggle_maximize", WindowAction::kToggleMaximize);
  DefineAction("minimize", WindowAction::kMinimize);
  DefineAction("unminimize", WindowAction::kUnminimize);
  DefineAction("set_focus", WindowAction::kFocus);
  DefineAction("start_dragging", WindowAction::kStartDragging);
  Define("internal_toggle_maximize",
         [this](Invocation& invocation) { ToggleMaximizeIfAllowed(invocation); });

  DefineFlag("set_always_on_bottom", WindowFlag::kAlwaysOnBottom);
  DefineFlag("set_always_on_top", WindowFlag::kAlwaysOnTop);
  DefineFlag("set_closable", WindowFlag::kClosable);
  DefineFlag("set_content_protected", WindowFlag::kContentProtected);
  DefineFlag("set_decorations", WindowFlag::kDecorations);
  DefineFlag("set_enabled", WindowFlag::kEnabled);
  DefineFlag("set_focusable", WindowFlag::kFocusable);
  DefineFlag("set_fullscreen", WindowFlag::kFullscreen);
  DefineFlag("set_ignore_cursor_events", WindowFlag::kIgnoreCursorEvents);
  DefineFlag("set_maximizable", WindowFlag::kMaximizable);
  DefineFlag("set_minimizable", WindowFlag::kMinimizable);
  DefineFlag("set_resizable", WindowFlag::kResizable);
  DefineFlag("set_shadow", WindowFlag::kShadow);
  DefineFlag("set_skip_taskbar", WindowFlag::kSkipTaskbar);
  DefineFlag("set_visible_on_all_workspaces", WindowFlag::kVisibleOnAllWorkspaces);

  DefineChange("request_user_attention",
               [](const Invocation&, const CommandArguments& args) -> Result<WindowChange> {
                 // "Critical" or "Informational" asks for attention; null stops asking.
                 return args.OptionalString("value").and_then(
                     [&](const std::optional<std::string>& kind) -> Result<WindowChange> {
                       if (!kind) return WindowChange(WindowAction::kCancelUserAttention);
                       if (*kind != "Critical" && *kind != "Informational") {
                         return Fail(args.Error("value", "unknown attention type `" + *kind + "`"));
                       }
                       return WindowChange(WindowAction::kRequestUserAttention);
                     });
               });
  DefineChange("set_title", ChangeFrom<SetWindowTitle>(&TextArgument));
  DefineChange("set_size", ChangeFrom<SetWindowSize>(&SizeArgument));
  DefineChange("set_min_size", ChangeFrom<SetMinimumSize>(&OptionalSizeArgument));
  DefineChange("set_max_size", ChangeFrom<SetMaximumSize>(&OptionalSizeArgument));
  DefineChange("set_position", ChangeFrom<SetWindowPosition>(&PositionArgument));
  DefineChange("set_cursor_position", ChangeFrom<SetCursorPosition>(&PositionArgument));
  DefineChange("set_theme", ChangeFrom<SetWindowTheme>(&ThemeArgument));
  DefineChange("start_resize_dragging", ChangeFrom<StartResizeDragging>(&EdgeArgument));
  DefineChange(
      "set_icon",
      [this](const Invocation& invocation, const CommandArguments& args) -> Result<WindowChange> {
        PAVO_ASSIGN_OR_RETURN(const std::int64_t rid,
                              args.Integer("value", 0, std::numeric_limits<ResourceId>::max()));
        if (!invocation.webview) return Fail("failed to acquire webview reference");
        auto image =
            resources_->Find<RgbaImage>(invocation.webview->label(), static_cast<ResourceId>(rid));
        if (!image) return Fail("image resource " + std::to_string(rid) + " not found");
        return WindowChange(SetWindowIcon{std::move(image)});
      });
}

void WindowFamily::DefineQuery(std::string_view command, StateField field) {
  Define(command, [this, field](Invocation& invocation) {
    CommandArguments args(invocation.command, invocation.payload);
    auto label = TargetWindowLabel(invocation, args);
    if (!label) return invocation.responder.Respond(InvokeResponse::Error(label.error()));
    windows_->GetWindowState(*label,
                             ReplyTo<WindowState>(invocation, UnavailableError(invocation.command),
                                                  [field](const WindowState& state) {
                                                    return InvokeResponse::Json(field(state));
                                                  }));
  });
}

void WindowFamily::DefineMonitorQuery(
    std::string_view command, std::function<Result<MonitorAnswer>(const CommandArguments&)> read) {
  Define(command, [this, read](Invocation& invocation) {
    CommandArguments args(invocation.command, invocation.payload);
    auto label = TargetWindowLabel(invocation, args);
    if (!label) return invocation.responder.Respond(InvokeResponse::Error(label.error()));
    auto answer = read(args);
    if (!answer) return invocation.responder.Respond(InvokeResponse::Error(answer.error()));
    windows_->GetMonitors(*label,
                          ReplyTo<MonitorLayout>(invocation, UnavailableError(invocation.command),
                                                 [answer = *answer](const MonitorLayout& layout) {
                                                   return InvokeResponse::Of(answer(layout));
                                                 }));
  });
}

void WindowFamily::DefineChange(std::string_view command, ChangeReader read) {
  Define(command, [this, read = std::move(read)](Invocation& invocation) {
    CommandArguments args(invocation.command, invocation.payload);
    auto label = TargetWindowLabel(invocation, args);
    if (!label) return invocation.responder.Respond(InvokeResponse::Error(label.error()));
    auto change = read(invocation, args);
    if (!change) return invocation.responder.Respond(InvokeResponse::Error(change.error()));
    windows_->ChangeWindow(*label, std::move(*change),
                           ReplyNullTo(invocation, UnavailableError(invocation.command)));
  });
}

void WindowFamily::DefineAction(std::string_view command, WindowAction action) {
  DefineChange(command, [action](const Invocation&, const CommandArguments&) {
    return Result<WindowChange>(action);
  });
}

void WindowFamily::DefineFlag(std::string_view command, WindowFlag flag) {
  DefineChange(command, [flag](const Invocation&, const CommandArguments& args) {
    return args.Bool("value").transform([flag](bool value) {
      return WindowChange(SetWindowFlag{flag, value});
    });
  });
}

void WindowFamily::ToggleMaximizeIfAllowed(Invocation& invocation) {
  // A drag region's double click: only a window that may be maximized
  // changes; any other keeps its size and the request still succeeds.
  CommandArguments args(invocation.command, invocation.payload);
  auto label = TargetWindowLabel(invocation, args);
  if (!label) return invocation.responder.Respond(InvokeResponse::Error(label.error()));
  auto responder = std::make_shared<Responder>(std::move(invocation.responder));
  std::string unavailable = UnavailableError(invocation.command);
  windows_->GetWindowState(*label, [windows = windows_, label = *label, responder,
                                    unavailable](Result<WindowState> state) {
    auto reply = ReplyNullTo(std::move(*responder), unavailable);
    if (!state) return reply(state.status());
    if (!state->resizable || !state->maximizable) return reply({});
    windows->ChangeWindow(label, WindowAction::kToggleMaximize, std::move(reply));
  });
}

}  // namespace pavo
