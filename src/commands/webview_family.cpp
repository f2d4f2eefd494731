#include "commands/webview_family.h"

#include <cmath>

#include "commands/control_reply.h"
#include "commands/geometry_json.h"
#include "support/fatal.h"

namespace pavo {
namespace {

using nlohmann::json;

Result<Color> ColorArgument(const CommandArguments& args) {
  PAVO_ASSIGN_OR_RETURN(const json* field, args.Field("value", true));
  const json& value = *field;
  const char* expected = "an array of three or four bytes (red, green, blue, alpha)";
  if (!value.is_array() || value.size() < 3 || value.size() > 4) {
    return Fail(args.InvalidType("value", value, expected));
  }
  std::uint8_t channels[4] = {0, 0, 0, 255};
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (!value[i].is_number_integer() || value[i].get<std::int64_t>() < 0 ||
        value[i].get<std::int64_t>() > 255) {
      return Fail(args.Error("value", "invalid value: " + value.dump() + ", expected " + expected));
    }
    channels[i] = static_cast<std::uint8_t>(value[i].get<std::int64_t>());
  }
  return Color{channels[0], channels[1], channels[2], channels[3]};
}

}  // namespace

WebviewFamily::WebviewFamily(PlatformFacts platform, std::shared_ptr<WindowControl> windows,
                             std::shared_ptr<const WebviewRegistry> webviews)
    : BuiltinFamily("webview", std::move(platform)),
      windows_(std::move(windows)),
      webviews_(std::move(webviews)) {
  if (!windows_ || !webviews_) Fatal("the webview family was made without its services");

  Define("get_all_webviews", [this](Invocation& invocation) {
    json all = json::array();
    for (const auto& webview : webviews_->All()) {
      all.push_back({{"label", webview->label()}, {"windowLabel", webview->window_label()}});
    }
    invocation.responder.Respond(InvokeResponse::Json(all));
  });
  DefineQuery("webview_position", [](const WebviewState& s) { return ToJson(s.position); });
  DefineQuery("webview_size", [](const WebviewState& s) { return ToJson(s.size); });

  DefineAction("clear_all_browsing_data", WebviewAction::kClearBrowsingData);
  DefineAction("set_webview_focus", WebviewAction::kFocus);
  DefineAction("webview_close", WebviewAction::kClose);
  DefineAction("webview_hide", WebviewAction::kHide);
  DefineAction("webview_show", WebviewAction::kShow);
  DefineChange("set_webview_zoom", [](const CommandArguments& args) -> Result<WebviewChange> {
    return args.Number("value").and_then([&](double factor) -> Result<WebviewChange> {
      if (!(factor > 0) || !std::isfinite(factor)) {
        return Fail(args.Error("value", "a zoom factor must be a positive number"));
      }
      return WebviewChange(SetWebviewZoom{factor});
    });
  });
  DefineChange("set_webview_background_color",
               [](const CommandArguments& args) -> Result<WebviewChange> {
                 return ColorArgument(args).transform(
                     [](Color color) { return WebviewChange(SetWebviewBackground{color}); });
               });
  DefineChange("set_webview_size", [](const CommandArguments& args) -> Result<WebviewChange> {
    return SizeArgument(args, "value").transform([](RequestedSize size) {
      return WebviewChange(SetWebviewSize{size});
    });
  });
  DefineChange("set_webview_position", [](const CommandArguments& args) -> Result<WebviewChange> {
    return PositionArgument(args, "value").transform([](RequestedPosition position) {
      return WebviewChange(SetWebviewPosition{position});
    });
  });
  DefineChange("set_webview_auto_resize",
               [](const CommandArguments& args) -> Result<WebviewChange> {
                 return args.Bool("value").transform(
                     [](bool value) { return WebviewChange(SetWebviewAutoResize{value}); });
               });
}

void WebviewFamily::DefineQuery(std::string_view command,
                                nlohmann::json (*field)(const WebviewState&)) {
  Define(command, [this, field](Invocation& invocation) {
    CommandArguments args(invocation.command, invocation.payload);
    auto label = TargetWebviewLabel(invocation, args);
    if (!label) return invocation.responder.Respond(InvokeResponse::Error(label.error()));
    windows_->GetWebviewState(
        *label, ReplyTo<WebviewState>(invocation, UnavailableError(invocation.command),
                                      [field](const WebviewState& state) {
                                        return InvokeResponse::Json(field(state));
                                      }));
  });
}

void WebviewFamily::DefineChange(std::string_view command, ChangeReader read) {
  Define(command, [this, read](Invocation& invocation) {
    CommandArguments args(invocation.command, invocation.payload);
    auto label = TargetWebviewLabel(invocation, args);
    if (!label) return invocation.responder.Respond(InvokeResponse::Error(label.error()));
    auto change = read(args);
    if (!change) return invocation.responder.Respond(InvokeResponse::Error(change.error()));
    windows_->ChangeWebview(*label, std::move(*change),
                            ReplyNullTo(invocation, UnavailableError(invocation.command)));
  });
}

void WebviewFamily::DefineAction(std::string_view command, WebviewAction action) {
  Define(command, [this, action](Invocation& invocation) {
    CommandArguments args(invocation.command, invocation.payload);
    auto label = TargetWebviewLabel(invocation, args);
    if (!label) return invocation.responder.Respond(InvokeResponse::Error(label.error()));
    windows_->ChangeWebview(*label, action,
                            ReplyNullTo(invocation, UnavailableError(invocation.command)));
  });
}

}  // namespace pavo
