/*
 * Covers how an event target travels as JSON and which listeners it reaches. Targets are written
 * and read back for the six kinds, malformed input must give exact error texts, and a table then
 * checks AimReaches, where one target is the aim of an emit and the other is what a listener
 * registered for.
 */
#include "bridge/event_target.h"

#include <gtest/gtest.h>

#include <array>

namespace pavo {
namespace {

using nlohmann::json;
using Kind = EventTarget::Kind;

TEST(EventTarget, JsonRoundTripsEveryKind) {
  struct Case {
    EventTarget target;
    json form;
  };
  // Any and App are written without a label field. An empty label on the other kinds is still
  // written, so WebviewWindow with an empty label survives the round trip instead of reading back
  // as a missing field.
  const Case cases[] = {
      {EventTarget::Any(), {{"kind", "Any"}}},
      {EventTarget::AnyLabel("main"), {{"kind", "AnyLabel"}, {"label", "main"}}},
      {EventTarget::App(), {{"kind", "App"}}},
      {EventTarget::Window("main"), {{"kind", "Window"}, {"label", "main"}}},
      {EventTarget::Webview("w\u00e9b"), {{"kind", "Webview"}, {"label", "w\u00e9b"}}},
      {EventTarget::WebviewWindow(""), {{"kind", "WebviewWindow"}, {"label", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form.dump());
    EXPECT_EQ(EventTargetToJson(c.target), c.form);
    auto read = EventTargetFromJson(c.form);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read.value(), c.target);
  }
}

TEST(EventTarget, ReaderIgnoresStrayFields) {
  // The label is dropped rather than kept in the result: the value read must equal a plain App
  // target.
  auto read = EventTargetFromJson(json::parse(R"({"kind":"App","label":"x","extra":1})"));
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read.value(), EventTarget::App());
}

TEST(EventTarget, ReaderRejectsMalformedTargets) {
  struct Case {
    const char* input;
    const char* message;
  };
  // An absent label and a label of the wrong type give different errors, and a null kind is a type
  // error, not a missing field. Kind names are case-sensitive, so `window` is an unknown variant.
  const Case cases[] = {
      {R"({})", "missing field `kind`"},
      {R"({"kind":"Window"})", "missing field `label`"},
      {R"({"kind":"window","label":"main"})",
       "unknown variant `window`, expected one of `Any`, `AnyLabel`, `App`, `Window`, "
       "`Webview`, `WebviewWindow`"},
      {R"({"kind":"Webview","label":7})", "invalid type: integer `7`, expected a string"},
      {R"({"kind":null})", "invalid type: null, expected a target kind"},
      {R"("Any")", "invalid type: string \"Any\", expected an event target object"},
      {R"([])", "invalid type: sequence, expected an event target object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    auto read = EventTargetFromJson(json::parse(c.input));
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error(), c.message);
  }
}

TEST(EventTarget, AimReachesListeners) {
  // The position in this array is the column in `reaches` below, so adding or moving a listener
  // means changing each row of flags.
  const EventTarget listeners[] = {
      EventTarget::Any(),           EventTarget::AnyLabel("main"),
      EventTarget::App(),           EventTarget::Window("main"),
      EventTarget::Webview("main"), EventTarget::WebviewWindow("main"),
      EventTarget::Window("other"), EventTarget::Webview("other"),
  };
  struct Case {
    const char* name;
    EventTarget aim;
    // One flag per entry of `listeners`, in order.
    std::array<bool, 8> reaches;
  };
  // A listener on Any hears each aim here, but one on AnyLabel is reached just by the Any aim,
  // even when the labels match. WebviewWindow counts as both a window and a web view: aiming at
  // Window main reaches Window main and WebviewWindow main but not Webview main, while aiming at
  // WebviewWindow main reaches the three of them.
  const Case cases[] = {
      {"Any", EventTarget::Any(), {true, true, true, true, true, true, true, true}},
      {"AnyLabel main",
       EventTarget::AnyLabel("main"),
       {true, false, false, true, true, true, false, false}},
      {"App", EventTarget::App(), {true, false, true, false, false, false, false, false}},
      {"Window main",
       EventTarget::Window("main"),
       {true, false, false, true, false, true, false, false}},
      {"Webview main",
       EventTarget::Webview("main"),
       {true, false, false, false, true, true, false, false}},
      {"WebviewWindow main",
       EventTarget::WebviewWindow("main"),
       {true, false, false, true, true, true, false, false}},
      {"Window other",
       EventTarget::Window("other"),
       {true, false, false, false, false, false, true, false}},
  };
  for (const Case& c : cases) {
    for (std::size_t i = 0; i < std::size(listeners); ++i) {
      SCOPED_TRACE(std::string(c.name) + " → " + EventTargetToJson(listeners[i]).dump());
      EXPECT_EQ(AimReaches(c.aim, listeners[i]), c.reaches[i]);
    }
  }
}

}  // namespace
}  // namespace pavo
