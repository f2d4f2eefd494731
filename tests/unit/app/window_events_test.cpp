/*
 * Checks how a window's events become shell events with a name, a JSON payload and an aim, which
 * listeners they reach and when a listener holds a close. ShellEventFor is checked alone first;
 * the fixture's tests then send events through EmitWindowEvent and read the scripts recorded by
 * the web view "main". Whether a window counts as a web view window is worked out from the
 * registry, so adding a web view in a test changes where later drags are aimed. The last test goes
 * through the invoke transport, where the compiled permissions refuse to register listeners.
 */
#include "app/window_events.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../bridge/bridge_test_support.h"
#include "../bridge/recording_webview.h"
#include "bridge/channel_family.h"
#include "bridge/event_scripts.h"
#include "bridge/invoke_transport.h"
#include "commands/builtin_families.h"

namespace pavo {
namespace {

using bridge_test::RecordingWebview;
using nlohmann::json;
using Kind = WindowEvent::Kind;

// Fills in the fields of every kind at once, with values that differ from one another, so a
// payload that picks up a wrong or extra field fails the comparison. The negative x also checks
// that the sign is kept.
WindowEvent Event(Kind kind, std::string label = "main") {
  WindowEvent event{kind, std::move(label)};
  event.x = -8;
  event.y = 30;
  event.width = 2560;
  event.height = 1664;
  event.scale_factor = 1.5;
  event.theme = Theme::kDark;
  event.paths = {"/home/u/a.txt", "/home/u/b c.png"};
  event.drag_x = 10.5;
  event.drag_y = 20;
  return event;
}

// Compares name, payload and aim for each row. Only the drag kinds appear with both values of
// `webview_window`: they are aimed at any target labelled "main" in a web view window, and at the
// window alone otherwise.
TEST(WindowEvents, EachKindHasItsNamePayloadAndAim) {
  const json position = {{"x", 10.5}, {"y", 20.0}};
  const json paths = {"/home/u/a.txt", "/home/u/b c.png"};
  const EventTarget window = EventTarget::Window("main");
  const EventTarget any_label = EventTarget::AnyLabel("main");
  struct Case {
    Kind kind;
    bool webview_window;
    const char* name;
    json payload;
    EventTarget aim;
  };
  const Case cases[] = {
      {Kind::kMoved, true, "shell://move", {{"x", -8}, {"y", 30}}, window},
      {Kind::kResized, true, "shell://resize", {{"width", 2560}, {"height", 1664}}, window},
      {Kind::kFocused, true, "shell://focus", nullptr, window},
      {Kind::kBlurred, true, "shell://blur", nullptr, window},
      {Kind::kScaleChanged,
       true,
       "shell://scale-change",
       {{"scaleFactor", 1.5}, {"size", {{"width", 2560}, {"height", 1664}}}},
       window},
      {Kind::kThemeChanged, true, "shell://theme-changed", "dark", window},
      {Kind::kCloseRequested, true, "shell://close-requested", nullptr, window},
      {Kind::kDestroyed, true, "shell://destroyed", nullptr, window},
      {Kind::kDragEntered,
       true,
       "shell://drag-enter",
       {{"paths", paths}, {"position", position}},
       any_label},
      {Kind::kDragOver, true, "shell://drag-over", {{"position", position}}, any_label},
      {Kind::kDropped,
       true,
       "shell://drag-drop",
       {{"paths", paths}, {"position", position}},
       any_label},
      {Kind::kDragLeft, true, "shell://drag-leave", nullptr, any_label},
      {Kind::kDragEntered,
       false,
       "shell://drag-enter",
       {{"paths", paths}, {"position", position}},
       window},
      {Kind::kDragLeft, false, "shell://drag-leave", nullptr, window},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.webview_window ? " (web view window)" : ""));
    const ShellEvent shell = ShellEventFor(Event(c.kind), c.webview_window);
    EXPECT_EQ(shell.name, c.name);
    EXPECT_EQ(shell.payload, c.payload);
    EXPECT_EQ(shell.aim, c.aim);
  }
  // Event() sets the dark theme, so the light name needs a change of its own.
  WindowEvent light = Event(Kind::kThemeChanged);
  light.theme = Theme::kLight;
  EXPECT_EQ(ShellEventFor(light, true).payload, "light");
  // Drag positions keep their fractions; the JSON text shows them as numbers
  // with a fraction part.
  EXPECT_EQ(ShellEventFor(Event(Kind::kDragOver), true).payload.dump(),
            R"({"position":{"x":10.5,"y":20.0}})");
}

class WindowEventsTest : public ::testing::Test {
 protected:
  // Registers the page with the registry that the bus delivers through. The body runs after all
  // members are built, so events_ already shares that registry.
  WindowEventsTest() { webviews_->Add(main_); }

  // Registers one listener of the page per target and returns the ids in the order of `targets`,
  // so ids[0] belongs to the first. The recorded scripts are cleared last, which leaves a test
  // with only what its own events cause.
  std::vector<EventId> Listen(std::string_view event, std::vector<EventTarget> targets) {
    std::vector<EventId> ids;
    for (const EventTarget& target : targets) {
      ids.push_back(events_->Listen(*main_, event, target, 1));
    }
    main_->Clear();
    return ids;
  }

  // The order of these members matters: events_ is built from webviews_, and members are
  // initialized in the order they are declared.
  std::shared_ptr<WebviewRegistry> webviews_ = std::make_shared<WebviewRegistry>();
  std::shared_ptr<RecordingWebview> main_ = std::make_shared<RecordingWebview>("main", "main");
  std::shared_ptr<EventBus> events_ = std::make_shared<EventBus>(webviews_);
};

// Three listeners on one page, but only the ids of the Window and Any targets may be in the
// delivery; ids[1], the Webview target, is left out.
TEST_F(WindowEventsTest, ResizeOfMainReachesWindowAndAnyListenersOnly) {
  auto ids = Listen("shell://resize", {EventTarget::Window("main"), EventTarget::Webview("main"),
                                       EventTarget::Any()});
  // An event that is no close request gives kClose even though listeners hear it.
  EXPECT_EQ(EmitWindowEvent(*events_, *webviews_, Event(Kind::kResized)), CloseDecision::kClose);
  // The keys stand in alphabetical order, height before width, because nlohmann's json sorts
  // object keys. One script carries both ids; there is no script per listener.
  EXPECT_EQ(main_->scripts(), (std::vector<std::string>{EventDeliveryScript(
                                  "shell://resize", R"({"height":1664,"width":2560})",
                                  std::vector<EventId>{ids[0], ids[2]})}));
}

TEST_F(WindowEventsTest, DragEventsOfAWebviewWindowReachItsWebviewListener) {
  auto ids = Listen("shell://drag-enter", {EventTarget::Webview("main")});
  EmitWindowEvent(*events_, *webviews_, Event(Kind::kDragEntered));
  ASSERT_EQ(main_->scripts().size(), 1u);
  // Looks for the end of the payload object followed by the list of listener ids, so the match
  // covers who is called and not the whole script.
  EXPECT_NE(main_->scripts()[0].find("}, [" + std::to_string(ids[0]) + "])"), std::string::npos)
      << main_->scripts()[0];

  // A second web view in the window: the window is no longer a web view
  // window, so drags are aimed at the window alone.
  webviews_->Add(std::make_shared<RecordingWebview>("side", "main"));
  // Drops the first drag's script so that the count below is of the second drag alone.
  main_->Clear();
  EmitWindowEvent(*events_, *webviews_, Event(Kind::kDragEntered));
  // The page still gets a script, but with an empty id list: its Webview listener no longer
  // matches the aim.
  ASSERT_EQ(main_->scripts().size(), 1u);
  EXPECT_NE(main_->scripts()[0].find("}, [])"), std::string::npos) << main_->scripts()[0];
}

// Hearing a close request and holding it are separate. WebviewWindow and Window targets do both,
// Any hears without holding, and a Webview target does neither.
TEST_F(WindowEventsTest, CloseListenerOfTheWindowHoldsTheCloseAndBothHearIt) {
  struct Case {
    const char* name;
    EventTarget target;
    CloseDecision decision;
  };
  const Case cases[] = {
      {"WebviewWindow main", EventTarget::WebviewWindow("main"), CloseDecision::kKeepOpen},
      {"Window main", EventTarget::Window("main"), CloseDecision::kKeepOpen},
      {"Any", EventTarget::Any(), CloseDecision::kClose},
      {"Webview main", EventTarget::Webview("main"), CloseDecision::kClose},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EventId id = Listen("shell://close-requested", {c.target})[0];
    // Of the four targets only the Webview one is expected to be missing from the ids in the
    // script.
    const bool hears = c.target.kind != EventTarget::Kind::kWebview;
    EXPECT_EQ(EmitWindowEvent(*events_, *webviews_, Event(Kind::kCloseRequested)), c.decision);
    // A script is expected in every case; for the Webview target its id list is empty.
    EXPECT_EQ(main_->scripts(), (std::vector<std::string>{EventDeliveryScript(
                                    "shell://close-requested", "null",
                                    hears ? std::vector<EventId>{id} : std::vector<EventId>{})}));
    // Without this, the listener of an earlier case would stay registered, and the Any and Webview
    // cases would get kKeepOpen from it.
    events_->Unlisten("main", "shell://close-requested", id);
  }
}

// Each refusal breaks the rule in its own way: "tools" has one web view but under another label,
// "split" has one with its label but also a second, and "empty" has none. "main" comes from the
// fixture.
TEST_F(WindowEventsTest, WebviewWindowNeedsOneWebviewCarryingItsLabel) {
  webviews_->Add(std::make_shared<RecordingWebview>("tools-view", "tools"));
  webviews_->Add(std::make_shared<RecordingWebview>("split", "split"));
  webviews_->Add(std::make_shared<RecordingWebview>("split-b", "split"));
  EXPECT_TRUE(IsWebviewWindow(*webviews_, "main"));
  EXPECT_FALSE(IsWebviewWindow(*webviews_, "tools"));
  EXPECT_FALSE(IsWebviewWindow(*webviews_, "split"));
  EXPECT_FALSE(IsWebviewWindow(*webviews_, "empty"));
}

// The native listeners are aimed at a window named "elsewhere", which neither event mentions. They
// hear both all the same, which shows that creation events are not narrowed by target.
TEST_F(WindowEventsTest, CreationEventsGoToAllWithTheLabel) {
  std::vector<std::string> seen;
  for (const char* name : {"shell://webview-created", "shell://window-created"}) {
    events_->ListenNative(name, EventTarget::Window("elsewhere"), [&](const EmittedEvent& e) {
      seen.push_back(std::string(e.name) + " " + std::string(e.payload_json));
    });
  }
  EmitWebviewCreated(*events_, "main");
  EmitWindowCreated(*events_, "second");
  EXPECT_EQ(seen, (std::vector<std::string>{R"(shell://webview-created {"label":"main"})",
                                            R"(shell://window-created {"label":"second"})"}));
}

// With the compiled permissions no page can listen, so window events reach
// no page and nothing holds a close.
TEST_F(WindowEventsTest, CompiledPermissionsLeavePagesUntouched) {
  // Outlives the families and the transport declared after it, which matters because the families
  // are given its address.
  TaskRunner tasks(1);
  auto families = std::make_shared<FamilyRegistry>();
  for (auto& family : MakeBuiltinFamilies({PlatformFacts::Linux(), events_, &tasks})) {
    families->Register(std::move(family));
  }
  auto queue = std::make_shared<ChannelDataQueue>();
  families->Register(std::make_unique<ChannelFamily>(queue));
  InvokeTransport transport(bridge_test::TestKey(), bridge_test::CompiledPermissions(), families,
                            queue, webviews_, PlatformFacts::Linux());

  for (const char* event : {"shell://resize", "shell://focus", "shell://close-requested"}) {
    HttpRequest request;
    request.method = "POST";
    // The command is percent-encoded in the path: %3A is ":" and %7C is "|", which gives
    // plugin:event|listen.
    request.url = "ipc://localhost/plugin%3Aevent%7Clisten";
    request.headers.Set("Content-Type", "application/json");
    // The key is the right one, so the refusal checked below comes from the permissions and not
    // from the key.
    request.headers.Set("Shell-Invoke-Key", bridge_test::TestKey().text());
    request.headers.Set("Origin", "https://app.pavo.example");
    request.headers.Set("Shell-Callback", "1");
    request.headers.Set("Shell-Error", "2");
    const std::string body = json{
        {"event", event},
        {"target", {{"kind", "WebviewWindow"}, {"label", "main"}}},
        {"handler", 3}}.dump();
    request.body.assign(body.begin(), body.end());
    std::vector<std::string> answers;
    transport.HandleInvokeRequest(request, "main", [&](HttpResponse response) {
      answers.emplace_back(response.body.begin(), response.body.end());
    });
    // Checked right after the call, so the refusal has to be given before HandleInvokeRequest
    // returns.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], R"("Command plugin:event|listen not allowed by ACL")");
  }

  main_->Clear();
  for (Kind kind : {Kind::kResized, Kind::kFocused, Kind::kCloseRequested}) {
    // The close request is among these kinds: with the listen call refused, nothing is registered
    // that could keep the window open.
    EXPECT_EQ(EmitWindowEvent(*events_, *webviews_, Event(kind)), CloseDecision::kClose);
  }
  // No script at all, unlike the cases above where a listener with another target still led to a
  // script with an empty id list.
  EXPECT_TRUE(main_->scripts().empty());
}

}  // namespace
}  // namespace pavo
