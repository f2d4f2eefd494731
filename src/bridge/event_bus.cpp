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
  auto shown = webviews_->Find(webview.label());
  if (!shown || shown->document() != webview.document()) return id;  // its document is gone
  std::lock_guard lock(mutex_);
  auto entry =
      page_listeners_.try_emplace(webview.label(), DocumentListeners{webview.document(), {}}).first;
  if (entry->second.document < webview.document()) {
    entry->second = DocumentListeners{webview.document(), {}};  // the earlier document's are gone
  } else if (entry->second.document > webview.document()) {
    return id;
  }
  auto& by_event = entry->second.by_event;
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
  auto& by_event = webview->second.by_event;
  auto records = by_event.find(event);
  if (records == by_event.end()) return;
  std::erase_if(records->second, [id](const PageListener& record) { return record.id == id; });
  // An empty entry would still earn the web view a delivery script.
  if (records->second.empty()) by_event.erase(records);
  if (by_event.empty()) page_listeners_.erase(webview);
}

bool EventBus::Live(std::string_view label, const DocumentListeners& listeners) const {
  auto shown = webviews_->Find(label);
  return shown && shown->document() == listeners.document;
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
    DocumentId document;
    std::vector<EventId> ids;
  };
  std::vector<Delivery> deliveries;
  std::vector<std::pair<EventId, std::shared_ptr<const NativeListener>>> natives;
  {
    std::lock_guard lock(mutex_);
    // Listeners of documents that have gone are dropped here.
    std::erase_if(page_listeners_,
                  [this](const auto& entry) { return !Live(entry.first, entry.second); });
    for (const auto& [label, listeners] : page_listeners_) {
      auto records = listeners.by_event.find(event);
      if (records == listeners.by_event.end()) continue;
      Delivery delivery{label, listeners.document, {}};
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
    auto webview = webviews_->Find(delivery.webview_label);
    if (webview && webview->document() == delivery.document) {
      webview->EvaluateScript(EventDeliveryScript(event, payload_json, delivery.ids));
    }
  }
  for (const auto& [id, listener] : natives) (*listener)(EmittedEvent{event, payload_json, id});
  return true;
}

bool EventBus::HasCloseRequestListener(std::string_view window_label) const {
  std::lock_guard lock(mutex_);
  for (const auto& [label, listeners] : page_listeners_) {
    if (!Live(label, listeners)) continue;  // a document that has gone holds nothing
    auto records = listeners.by_event.find(kCloseRequestedEvent);
    if (records == listeners.by_event.end()) continue;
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
