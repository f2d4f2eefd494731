// The run's event hub: page listener records, native listeners and the
// emission of events to both. Event commands and window events feed it
// from any thread; deliveries to pages are scripts queued to each web view.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/event_target.h"
#include "bridge/webview_handle.h"
#include "bridge/webview_registry.h"

namespace pavo {

using EventId = std::uint32_t;

inline constexpr std::string_view kCloseRequestedEvent = "shell://close-requested";

// One emission as a native listener sees it.
struct EmittedEvent {
  std::string_view name;
  std::string_view payload_json;
  EventId id;  // the listener's own id
};

class EventBus {
 public:
  using NativeListener = std::function<void(const EmittedEvent&)>;

  explicit EventBus(std::shared_ptr<WebviewRegistry> webviews);

  // Takes the next id of the run-wide counter, shared by page and native
  // listeners; ids start at 0 and are never reused within a run.
  EventId NextEventId() { return next_id_.fetch_add(1, std::memory_order_relaxed); }

  // Registers a page listener of `webview` for `event` (a valid name):
  // records it in the page, then here. Returns its id. A listener of a
  // document that the web view no longer shows is not recorded.
  EventId Listen(WebviewHandle& webview, std::string_view event, const EventTarget& target,
                 std::uint32_t handler_id);
  // Forgets the page listener `id`; an unknown id is no error. The page
  // drops its callback by itself.
  void Unlisten(std::string_view webview_label, std::string_view event, EventId id);

  // Native listeners are called on the emitting thread, after the pages'
  // deliveries are queued, with no lock held.
  EventId ListenNative(std::string event, EventTarget target, NativeListener listener);
  void UnlistenNative(EventId id);

  // The three ways to emit. A null payload pointer means no payload (null).
  // Each returns false when the payload cannot be serialised (text that is
  // not valid UTF-8): the event is then dropped.
  bool EmitToAll(std::string_view event, const nlohmann::json* payload);
  bool EmitTo(const EventTarget& target, std::string_view event, const nlohmann::json* payload);
  // Reaches "Any" listeners and "Window" or "WebviewWindow" ones of `label`.
  bool EmitToWindow(std::string_view window_label, std::string_view event,
                    const nlohmann::json* payload);

  // Whether a page listens for close requests of this window in a way that
  // holds the close: a "Window" or "WebviewWindow" target with its label,
  // registered by the document its web view shows now.
  bool HasCloseRequestListener(std::string_view window_label) const;

 private:
  struct PageListener {
    EventId id;
    EventTarget target;
    std::uint32_t handler_id;
  };
  struct NativeRecord {
    EventId id;
    std::string event;
    EventTarget target;
    std::shared_ptr<const NativeListener> listener;
  };
  // Event name → records in registration order.
  using ListenersByEvent = std::map<std::string, std::vector<PageListener>, std::less<>>;
  // The listeners of one web view, all registered by one document: when
  // another document takes the web view's place they are gone with it.
  struct DocumentListeners {
    DocumentId document;
    ListenersByEvent by_event;
  };

  // `aim` empty: to all.
  bool Emit(const std::optional<EventTarget>& aim, std::string_view event,
            const nlohmann::json* payload);

  std::shared_ptr<WebviewRegistry> webviews_;
  std::atomic<EventId> next_id_{0};
  mutable std::mutex mutex_;
  // Whether `listeners` belong to the document the web view shows now.
  bool Live(std::string_view label, const DocumentListeners& listeners) const;

  // By web view label.
  std::map<std::string, DocumentListeners, std::less<>> page_listeners_;  // guarded by mutex_
  std::vector<NativeRecord> native_listeners_;                            // guarded by mutex_
};

}  // namespace pavo
