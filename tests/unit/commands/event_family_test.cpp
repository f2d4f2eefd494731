#include "commands/event_family.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../bridge/recording_webview.h"
#include "bridge/event_scripts.h"
#include "bridge/page_json.h"

namespace pavo {
namespace {

using bridge_test::RecordingWebview;
using nlohmann::json;

// What an invocation answered: the success JSON text, or the error value.
struct Answer {
  bool ok;
  json value;
};

Answer ToAnswer(const InvokeResponse& response) {
  if (const auto* ok = std::get_if<InvokeResponse::Ok>(&response.result)) {
    return {true, json::parse(std::get<JsonText>(ok->body).text)};
  }
  return {false, std::get<InvokeResponse::Err>(response.result).value};
}

// `depth` nested arrays around a number, built without recursion.
json Nested(std::size_t depth) {
  json value = 1;
  for (std::size_t i = 0; i < depth; ++i) value = json::array({std::move(value)});
  return value;
}

class EventFamilyTest : public ::testing::Test {
 protected:
  EventFamilyTest() {
    webviews_->Add(main_);
    webviews_->Add(second_);
  }

  Answer Invoke(EventFamily& family, const std::shared_ptr<RecordingWebview>& webview,
                std::string command, InvokeBody payload) {
    std::promise<InvokeResponse> answered;
    Invocation invocation;
    invocation.webview = webview;
    invocation.command = std::move(command);
    invocation.payload = std::move(payload);
    invocation.responder =
        Responder([&](InvokeResponse response) { answered.set_value(std::move(response)); });
    EXPECT_TRUE(family.Accept(invocation));
    return ToAnswer(answered.get_future().get());
  }
  Answer Invoke(std::string command, json payload,
                const std::shared_ptr<RecordingWebview>& webview = nullptr) {
    return Invoke(family_, webview ? webview : main_, std::move(command), std::move(payload));
  }

  std::shared_ptr<WebviewRegistry> webviews_ = std::make_shared<WebviewRegistry>();
  std::shared_ptr<RecordingWebview> main_ = std::make_shared<RecordingWebview>("main", "main");
  std::shared_ptr<RecordingWebview> second_ =
      std::make_shared<RecordingWebview>("second", "second");
  std::shared_ptr<EventBus> events_ = std::make_shared<EventBus>(webviews_);
  EventFamily family_{PlatformFacts::Linux(), events_, nullptr};
};

TEST_F(EventFamilyTest, ListenRegistersInTheRequestingPageAndAnswersTheId) {
  const json target = {{"kind", "Window"}, {"label", "main"}};
  Answer first =
      Invoke("listen", {{"event", "shell://resize"}, {"target", target}, {"handler", 9}});
  ASSERT_TRUE(first.ok) << first.value;
  EXPECT_EQ(first.value, 0);
  EXPECT_EQ(main_->scripts(),
            (std::vector<std::string>{ListenerRegistrationScript("shell://resize", 0, target, 9)}));
  Answer second =
      Invoke("listen", {{"event", "x"}, {"target", {{"kind", "Any"}}}, {"handler", 1}}, second_);
  EXPECT_EQ(second.value, 1);
  EXPECT_EQ(second_->scripts().size(), 1u);
  // As a page sends it: parsed text, the largest callback id.
  Answer parsed = Invoke(
      "listen", json::parse(R"({"event":"y","target":{"kind":"Any"},"handler":4294967295})"));
  ASSERT_TRUE(parsed.ok) << parsed.value;
  EXPECT_EQ(parsed.value, 2);
}

TEST_F(EventFamilyTest, UnreadableArgumentsAnswerTheArgumentError) {
  const json any = {{"kind", "Any"}};
  struct Case {
    const char* command;
    InvokeBody payload;
    const char* error;
  };
  const Case cases[] = {
      {"listen", json{{"event", "my event"}, {"target", any}, {"handler", 1}},
       "invalid args `event` for command `listen`: Event name must include only alphanumeric "
       "characters, `-`, `/`, `:` and `_`."},
      {"listen", json{{"event", "hi!"}, {"target", any}, {"handler", 1}},
       "invalid args `event` for command `listen`: Event name must include only alphanumeric "
       "characters, `-`, `/`, `:` and `_`."},
      {"listen", json{{"target", any}, {"handler", 1}},
       "invalid args `event` for command `listen`: command listen missing required key event"},
      {"listen", json{{"event", 5}, {"target", any}, {"handler", 1}},
       "invalid args `event` for command `listen`: invalid type: number, expected a string"},
      {"listen", json{{"event", "e"}, {"target", json::object()}, {"handler", 1}},
       "invalid args `target` for command `listen`: missing field `kind`"},
      {"listen", json{{"event", "e"}, {"target", {{"kind", "Webview"}}}, {"handler", 1}},
       "invalid args `target` for command `listen`: missing field `label`"},
      {"listen", json{{"event", "e"}, {"target", any}, {"handler", -1}},
       "invalid args `handler` for command `listen`: invalid value: -1, expected an unsigned "
       "32-bit integer"},
      {"listen", json{{"event", "e"}, {"target", any}, {"handler", 4294967296}},
       "invalid args `handler` for command `listen`: invalid value: 4294967296, expected an "
       "unsigned 32-bit integer"},
      {"listen", json{{"event", "e"}, {"target", any}},
       "invalid args `handler` for command `listen`: command listen missing required key "
       "handler"},
      {"listen", std::vector<std::uint8_t>{1, 2},
       "invalid args `event` for command `listen`: command listen expected a value for key "
       "event but the invocation carried raw bytes"},
      {"unlisten", json{{"event", "a b"}, {"eventId", 0}},
       "invalid args `event` for command `unlisten`: Event name must include only alphanumeric "
       "characters, `-`, `/`, `:` and `_`."},
      {"unlisten", json{{"event", "e"}, {"eventId", "0"}},
       "invalid args `eventId` for command `unlisten`: invalid type: string, expected an "
       "unsigned 32-bit integer"},
      {"emit", json{{"event", "e."}},
       "invalid args `event` for command `emit`: Event name must include only alphanumeric "
       "characters, `-`, `/`, `:` and `_`."},
      {"emit_to", json{{"event", "e"}, {"target", {{"kind", "Nowhere"}}}},
       "invalid args `target` for command `emit_to`: unknown variant `Nowhere`, expected one of "
       "`Any`, `AnyLabel`, `App`, `Window`, `Webview`, `WebviewWindow`"},
      {"emit_to", json{{"target", any}, {"event", "a'b"}},
       "invalid args `event` for command `emit_to`: Event name must include only alphanumeric "
       "characters, `-`, `/`, `:` and `_`."},
      {"emit", json{{"event", "e"}, {"payload", Nested(kPageJsonDepthLimit + 1)}},
       "invalid args `payload` for command `emit`: JSON value nested deeper than 128 levels"},
      {"emit_to", json{{"target", any}, {"event", "e"}, {"payload", Nested(1'000)}},
       "invalid args `payload` for command `emit_to`: JSON value nested deeper than 128 levels"},
  };
  // A listener that would see anything emitted by mistake.
  ASSERT_TRUE(Invoke("listen", {{"event", "e"}, {"target", any}, {"handler", 1}}).ok);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    main_->Clear();
    Answer answer = Invoke(family_, main_, c.command, c.payload);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, c.error);
    EXPECT_TRUE(main_->scripts().empty());
  }
}

TEST_F(EventFamilyTest, EmitDeliversAPayloadNestedToTheLimit) {
  ASSERT_TRUE(
      Invoke("listen", {{"event", "deep"}, {"target", {{"kind", "Any"}}}, {"handler", 1}}).ok);
  main_->Clear();
  const json payload = Nested(kPageJsonDepthLimit);
  EXPECT_TRUE(Invoke("emit", {{"event", "deep"}, {"payload", payload}}).ok);
  const auto scripts = main_->scripts();
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_NE(scripts[0].find(payload.dump()), std::string::npos);
}

TEST_F(EventFamilyTest, EmitDeliversThePayloadOrNull) {
  Invoke("listen", {{"event", "ping"}, {"target", {{"kind", "Any"}}}, {"handler", 4}});
  Invoke("listen", {{"event", "ping"}, {"target", {{"kind", "App"}}}, {"handler", 5}}, second_);
  main_->Clear();
  second_->Clear();
  Answer answer = Invoke("emit", {{"event", "ping"}});
  ASSERT_TRUE(answer.ok);
  EXPECT_EQ(answer.value, nullptr);
  EXPECT_EQ(
      main_->scripts(),
      (std::vector<std::string>{EventDeliveryScript("ping", "null", std::vector<EventId>{0})}));
  EXPECT_EQ(
      second_->scripts(),
      (std::vector<std::string>{EventDeliveryScript("ping", "null", std::vector<EventId>{1})}));
  main_->Clear();
  Invoke("emit", {{"event", "ping"}, {"payload", {{"n", 1}, {"s", "\u00e9"}}}});
  EXPECT_EQ(main_->scripts(), (std::vector<std::string>{EventDeliveryScript(
                                  "ping", "{\"n\":1,\"s\":\"\u00e9\"}", std::vector<EventId>{0})}));
}

TEST_F(EventFamilyTest, EmitToReachesOnlyTheMatchingTarget) {
  Invoke("listen", {{"event", "ping"}, {"target", {{"kind", "Any"}}}, {"handler", 4}});
  Invoke("listen", {{"event", "ping"}, {"target", {{"kind", "App"}}}, {"handler", 5}}, second_);
  main_->Clear();
  second_->Clear();
  Answer answer = Invoke(
      "emit_to",
      {{"target", {{"kind", "Webview"}, {"label", "second"}}}, {"event", "ping"}, {"payload", 3}});
  ASSERT_TRUE(answer.ok);
  EXPECT_EQ(answer.value, nullptr);
  EXPECT_EQ(main_->scripts(),
            (std::vector<std::string>{EventDeliveryScript("ping", "3", std::vector<EventId>{0})}));
  EXPECT_EQ(second_->scripts(),
            (std::vector<std::string>{EventDeliveryScript("ping", "3", std::vector<EventId>{})}));
}

TEST_F(EventFamilyTest, UnlistenDropsTheRecordOfTheRequestingPage) {
  Invoke("listen", {{"event", "ping"}, {"target", {{"kind", "Any"}}}, {"handler", 4}});
  main_->Clear();
  // Another web view cannot drop it.
  EXPECT_TRUE(Invoke("unlisten", {{"event", "ping"}, {"eventId", 0}}, second_).ok);
  Invoke("emit", {{"event", "ping"}});
  EXPECT_EQ(main_->scripts().size(), 1u);
  main_->Clear();
  Answer answer = Invoke("unlisten", {{"event", "ping"}, {"eventId", 0}});
  ASSERT_TRUE(answer.ok);
  EXPECT_EQ(answer.value, nullptr);
  EXPECT_TRUE(Invoke("unlisten", {{"event", "ping"}, {"eventId", 77}}).ok);
  EXPECT_TRUE(main_->scripts().empty());
  Invoke("emit", {{"event", "ping"}});
  EXPECT_TRUE(main_->scripts().empty());
}

TEST_F(EventFamilyTest, CommandsRunOnTheTaskRunner) {
  TaskRunner tasks(1);
  EventFamily family(PlatformFacts::Linux(), events_, &tasks);
  std::promise<std::thread::id> ran_on;
  events_->ListenNative("ping", EventTarget::Any(),
                        [&](const EmittedEvent&) { ran_on.set_value(std::this_thread::get_id()); });
  Answer answer = Invoke(family, main_, "emit", json{{"event", "ping"}});
  EXPECT_TRUE(answer.ok);
  EXPECT_NE(ran_on.get_future().get(), std::this_thread::get_id());
}

}  // namespace
}  // namespace pavo
