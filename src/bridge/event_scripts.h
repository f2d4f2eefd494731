// The scripts through which the event family reaches a page's listener
// registry: recording a listener, delivering an emission, and dropping a
// listener's callback. The page side of the registry is defined by the
// initialization bundle under the two names below.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

namespace pavo {

// window[kListenersObjectName]: event name → event id → {target, handlerId}.
inline constexpr std::string_view kListenersObjectName =
    "__internal_unstable_listeners_object_id__";
// window[kListenersFunctionName](event, ids): hands an event to listeners.
inline constexpr std::string_view kListenersFunctionName =
    "__internal_unstable_listeners_function_id__";

// Records listener `event_id` for `event_name` in the page after `listen`.
std::string ListenerRegistrationScript(std::string_view event_name, std::uint32_t event_id,
                                       const nlohmann::json& target, std::uint32_t handler_id);

// Hands one emission to the page's listeners `ids`. `event_name` has passed
// the event-name rule; `payload_json` is the payload's JSON text.
std::string EventDeliveryScript(std::string_view event_name, std::string_view payload_json,
                                std::span<const std::uint32_t> ids);

// An expression that unregisters the callback of one listener, given script
// expressions that yield the event name and the event id. The registry
// entry itself stays.
std::string UnlistenScript(std::string_view event_expression, std::string_view event_id_expression);

// The page's unregisterListener(event, eventId) as a function expression.
std::string UnregisterListenerFunction();

}  // namespace pavo
