/*
 * Compares generated JavaScript with its exact text, since the scripts must agree on names kept on
 * the page's window object. Registration stores a target and handler id under event name and
 * listener id, unlistening looks that entry up to release its callback, and delivery hands the
 * event, payload and matched ids to a page function.
 */
#include "bridge/event_scripts.h"

#include <gtest/gtest.h>

#include <vector>

namespace pavo {
namespace {

TEST(EventScripts, DeliveryScriptHasTheFixedForm) {
  struct Case {
    const char* name;
    const char* event;
    const char* payload;
    std::vector<std::uint32_t> ids;
    const char* script;
  };
  // The payload is JSON text pasted in as a JavaScript value, not as a quoted string. The id
  // 4294967295 is the largest 32-bit unsigned value and would print as -1 if it passed through a
  // signed type. With no ids the call is still made, with an empty list.
  const Case cases[] = {
      {"two listeners",
       "shell://resize",
       R"({"width":800,"height":600})",
       {3, 4294967295u},
       "(function () { const fn = window['__internal_unstable_listeners_function_id__']; "
       "fn && fn({event: 'shell://resize', payload: {\"width\":800,\"height\":600}}, "
       "[3,4294967295]) })()"},
      {"no listener matched",
       "shell://close-requested",
       "null",
       {},
       "(function () { const fn = window['__internal_unstable_listeners_function_id__']; "
       "fn && fn({event: 'shell://close-requested', payload: null}, []) })()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EventDeliveryScript(c.event, c.payload, c.ids), c.script);
  }
}

TEST(EventScripts, DeliveryScriptKeepsAStrayApostropheInsideTheString) {
  std::string script = EventDeliveryScript("a'b\\", "1", std::vector<std::uint32_t>{1});
  EXPECT_NE(script.find(R"({event: 'a\'b\\', payload: 1})"), std::string::npos) << script;
}

TEST(EventScripts, RegistrationScriptDefinesTheListenerEntry) {
  // Object.create(null) gives maps without inherited keys, so an event called constructor is not
  // mistaken for an existing entry. Properties made by defineProperty are fixed by default;
  // configurable: true lets a listener entry be deleted or redefined later.
  EXPECT_EQ(
      ListenerRegistrationScript("shell://move", 7, {{"kind", "Window"}, {"label", "main"}}, 42),
      "(function () { if (window['__internal_unstable_listeners_object_id__'] === undefined) { "
      "Object.defineProperty(window, '__internal_unstable_listeners_object_id__', "
      "{ value: Object.create(null) }); } "
      "if (window['__internal_unstable_listeners_object_id__'][\"shell://move\"] === undefined) { "
      "Object.defineProperty(window['__internal_unstable_listeners_object_id__'], "
      "\"shell://move\", { value: Object.create(null) }); } "
      "Object.defineProperty(window['__internal_unstable_listeners_object_id__'][\"shell://move\"]"
      ", 7, { value: { target: {\"kind\":\"Window\",\"label\":\"main\"}, handlerId: 42 }, "
      "configurable: true }); })()");
}

TEST(EventScripts, UnregisterListenerFunctionLooksUpTheHandler) {
  EXPECT_EQ(UnregisterListenerFunction(),
            "(event, eventId) => (function (registry, event, id) { const listener = registry && "
            "registry[event] && registry[event][id]; if (listener) { "
            "window.__SHELL_INTERNALS__.unregisterCallback(listener.handlerId); } })("
            "window['__internal_unstable_listeners_object_id__'], event, eventId)");
  // Both arguments are pasted in as JavaScript expressions, so the caller supplies the quotes
  // around the event name. The chained && checks make an unknown event or id do nothing.
  EXPECT_EQ(UnlistenScript("'shell://focus'", "12"),
            "(function (registry, event, id) { const listener = registry && registry[event] && "
            "registry[event][id]; if (listener) { "
            "window.__SHELL_INTERNALS__.unregisterCallback(listener.handlerId); } })("
            "window['__internal_unstable_listeners_object_id__'], 'shell://focus', 12)");
}

}  // namespace
}  // namespace pavo
