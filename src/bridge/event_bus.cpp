#include "bridge/event_bus.h"

#include <algorithm>

#include "bridge/event_scripts.h"

namespace pavo {
namespace {

bool Matches(const std::optional<EventTarget>& aim, const EventTarget& listener) {
  return !aim || AimReaches(*aim, listener);
}

}  // namespace

EventBus::EventBus(std::shared_ptr<WebviewRegistry> webviews) : webviews_(std::move(webviews)) {}

EventId EventBus::Listen(WebviewHandle& webview, std::string_view event, const EventTarget& target,
                         std::uint32_t handler_id) {
  const EventId id = NextEventId();
  webview.EvaluateScript(
      ListenerRegistrationScript(event, id, EventTargetToJson(target), handler_id));
  std::lock_guard lock(mutex_);
  auto& by_event = page_listeners_[webview.label()];
  auto records = by_event.find(event);
  if (records == by_event.end()) {
    records = by_event.emplace(std::string(event), std::vector<PageListener>{}).first;
  }
  records->second.push_back({id, target, handler_id});
  return id;
}

void EventBus::Unlisten(std::string_view webview_label, std::string_view event, EventId id) {
  std::lock_guard lock(mutex_);
  auto webview = page_listeners_.find(webview_label);
  if (webview == page_listeners_.end()) return;
  auto records = webview->second.find(event);
  if (records == webview->second.end()) return;
  std::erase_if(records->second, [id](const PageListener& record) { return record.id == id; });
  // An empty entry would still earn the web view a delivery script.
  if (records->second.empty()) webview->second.erase(records);
  if (webview->second.empty()) page_listeners_.erase(webview);
}

EventId EventBus::ListenNative(std::string event, EventTarget target, NativeListener listener) {
  const EventId id = NextEventId();
  std::lock_guard lock(mutex_);
  native_listeners_.push_back({id, std::move(event), std::move(target),
                               std::make_shared<const NativeListener>(std::move(listener))});
  return id;
}

void EventBus::UnlistenNative(EventId id) {
  std::lock_guard lock(mutex_);
  std::erase_if(native_listeners_, [id](const NativeRecord& record) { return record.id == id; });
}

bool EventBus::EmitToAll(std::string_view event, const nlohmann::json* payload) {
  return Emit(std::nullopt, event, payload);
}

bool EventBus::EmitTo(const EventTarget& target, std::string_view event,
                      const nlohmann::json* payload) {
  if (target.kind == EventTarget::Kind::kAny) return Emit(std::nullopt, event, payload);
  return Emit(target, event, payload);
}

bool EventBus::EmitToWindow(std::string_view window_label, std::string_view event,
                            const nlohmann::json* payload) {
  return Emit(EventTarget::Window(std::string(window_label)), event, payload);
}

bool EventBus::Emit(const std::optional<EventTarget>& aim, std::string_view event,
                    const nlohmann::json* payload) {
  std::string payload_json;
  try {
    payload_json = payload ? payload->dump() : "null";
  } catch (const nlohmann::json::type_error&) {
    return false;
  }

  struct Delivery {
    std::string webview_label;
    std::vector<EventId> ids;
  };
  std::vector<Delivery> deliveries;
  std::vector<std::pair<EventId, std::shared_ptr<const NativeListener>>> natives;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [label, by_event] : page_listeners_) {
      auto records = by_event.find(event);
      if (records == by_event.end()) continue;
      Delivery delivery{label, {}};
      for (const PageListener& record : records->second) {
        if (Matches(aim, record.target)) delivery.ids.push_back(record.id);
      }
      deliveries.push_back(std::move(delivery));
    }
    for (const NativeRecord& record : native_listeners_) {
      if (record.event == event && Matches(aim, record.target)) {
        natives.emplace_back(record.id, record.listener);
      }
    }
  }

  // Scripts and listeners run outside the lock: either may come back here.
  for (const Delivery& delivery : deliveries) {
    if (auto webview = webviews_->Find(delivery.webview_label)) {
      webview->EvaluateScript(EventDeliveryScript(event, payload_json, delivery.ids));
    }
  }
  for (const auto& [id, listener] : natives) (*listener)(EmittedEvent{event, payload_json, id});
  return true;
}

bool EventBus::HasCloseRequestListener(std::string_view window_label) const {
  std::lock_guard lock(mutex_);
  for (const auto& [label, by_event] : page_listeners_) {
    auto records = by_event.find(kCloseRequestedEvent);
    if (records == by_event.end()) continue;
    for (const PageListener& record : records->second) {
      const EventTarget& target = record.target;
      if ((target.kind == EventTarget::Kind::kWindow ||
           target.kind == EventTarget::Kind::kWebviewWindow) &&
          target.label == window_label) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace pavo
