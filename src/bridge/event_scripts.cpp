#include "bridge/event_scripts.h"

#include "support/script_template.h"

namespace pavo {
namespace {

std::string RegistryExpression() { return "window['" + std::string(kListenersObjectName) + "']"; }

}  // namespace

std::string ListenerRegistrationScript(std::string_view event_name, std::uint32_t event_id,
                                       const nlohmann::json& target, std::uint32_t handler_id) {
  const std::string registry = RegistryExpression();
  const std::string event = nlohmann::json(event_name).dump();
  const std::string listeners = registry + "[" + event + "]";
  // Objects without a prototype, so that no event name or id can reach an
  // inherited property.
  return "(function () { if (" + registry + " === undefined) { Object.defineProperty(window, '" +
         std::string(kListenersObjectName) + "', { value: Object.create(null) }); } if (" +
         listeners + " === undefined) { Object.defineProperty(" + registry + ", " + event +
         ", { value: Object.create(null) }); } Object.defineProperty(" + listeners + ", " +
         std::to_string(event_id) + ", { value: { target: " + target.dump() +
         ", handlerId: " + std::to_string(handler_id) + " }, configurable: true }); })()";
}

std::string EventDeliveryScript(std::string_view event_name, std::string_view payload_json,
                                std::span<const std::uint32_t> ids) {
  nlohmann::json id_list = nlohmann::json::array();
  for (std::uint32_t id : ids) id_list.push_back(id);
  // Valid event names contain neither a backslash nor an apostrophe, so the
  // escaping only matters for a name that bypassed the rule.
  return "(function () { const fn = window['" + std::string(kListenersFunctionName) +
         "']; fn && fn({event: '" + EscapeForSingleQuotes(event_name) +
         "', payload: " + std::string(payload_json) + "}, " + id_list.dump() + ") })()";
}

std::string UnlistenScript(std::string_view event_expression,
                           std::string_view event_id_expression) {
  // The expressions become arguments so that each is evaluated once, in the
  // caller's scope.
  return "(function (registry, event, id) { const listener = registry && registry[event] && "
         "registry[event][id]; if (listener) { "
         "window.__SHELL_INTERNALS__.unregisterCallback(listener.handlerId); } })(" +
         RegistryExpression() + ", " + std::string(event_expression) + ", " +
         std::string(event_id_expression) + ")";
}

std::string UnregisterListenerFunction() {
  return "(event, eventId) => " + UnlistenScript("event", "eventId");
}

}  // namespace pavo
