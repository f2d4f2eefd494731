/*
 * Checks how the bus records listeners and hands events to them, both to pages, by evaluating a
 * script in their web view, and to native callbacks. Two recording web views keep the scripts they
 * are given, so the tests compare scripts instead of running a page. Page and native listeners
 * draw their ids from one counter, and a page gets one script per event that lists the ids of its
 * matching listeners. The later tests cover when records end: by unlistening, with a removed web
 * view or with a replaced document. The final one registers and emits from several threads.
 */
#include "bridge/event_bus.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "bridge/event_scripts.h"
#include "recording_webview.h"

namespace pavo {
namespace {

using bridge_test::RecordingWebview;
using nlohmann::json;

// Builds the expected script with the project's own function, so most tests check which ids and
// payload arrive. The literal text is compared once, at the end of the emission test.
std::string Delivery(std::string_view event, std::string_view payload, std::vector<EventId> ids) {
  return EventDeliveryScript(event, payload, ids);
}

// Each test gets a new bus, so its ids start again from zero and can be written as literals.
class EventBusTest : public ::testing::Test {
 protected:
  // Runs after the member initialisers below, so the registry and both web views exist by now. The
  // bus shares the registry and sees them although it was built before they were added.
  EventBusTest() {
    webviews_->Add(main_);
    webviews_->Add(second_);
  }

  std::shared_ptr<WebviewRegistry> webviews_ = std::make_shared<WebviewRegistry>();
  std::shared_ptr<RecordingWebview> main_ = std::make_shared<RecordingWebview>("main", "main");
  std::shared_ptr<RecordingWebview> second_ =
      std::make_shared<RecordingWebview>("second", "second");
  EventBus bus_{webviews_};
};

// The three registrations get 0, 1 and 2 although they come from two pages and native code. The
// registration script goes to the page that called Listen, whatever target it named, and a native
// listener causes none.
TEST_F(EventBusTest, ListenRecordsInThePageAndCountsIdsFromZero) {
  EXPECT_EQ(bus_.Listen(*main_, "shell://move", EventTarget::Window("main"), 42), 0u);
  EXPECT_EQ(bus_.ListenNative("x", EventTarget::Any(), [](const EmittedEvent&) {}), 1u);
  EXPECT_EQ(bus_.Listen(*second_, "shell://move", EventTarget::Any(), 43), 2u);
  EXPECT_EQ(main_->scripts(),
            (std::vector<std::string>{ListenerRegistrationScript(
                "shell://move", 0, {{"kind", "Window"}, {"label", "main"}}, 42)}));
  EXPECT_EQ(second_->scripts(), (std::vector<std::string>{ListenerRegistrationScript(
                                    "shell://move", 2, {{"kind", "Any"}}, 43)}));
}

// All seven listeners live in one page and differ in their target alone. Listeners for Any receive
// every emission here. An emission to an AnyLabel reaches the window, webview and webview-window
// listeners of that label, but a listener registered for an AnyLabel, id 5, is reached just by
// emissions to all or to Any.
TEST_F(EventBusTest, EmissionsReachTheMatchingListenersInRecordOrder) {
  const EventTarget targets[] = {
      EventTarget::Window("main"),         // 0
      EventTarget::Webview("main"),        // 1
      EventTarget::Any(),                  // 2
      EventTarget::WebviewWindow("main"),  // 3
      EventTarget::Window("other"),        // 4
      EventTarget::AnyLabel("main"),       // 5
      EventTarget::App(),                  // 6
  };
  // The ids equal the positions in the array because the counter starts at zero. Inserting a
  // target shifts the ids expected below.
  for (const EventTarget& target : targets) bus_.Listen(*main_, "shell://resize", target, 1);
  // The JSON library sorts object keys, so height comes before width in the delivered text.
  const json payload = {{"width", 800}, {"height", 600}};

  struct Case {
    const char* name;
    // Deferred in a function, so that the emission happens inside the loop, after the scripts of
    // the previous case are cleared.
    std::function<bool()> emit;
    std::vector<EventId> ids;
  };
  const Case cases[] = {
      {"to window main",
       [&] { return bus_.EmitToWindow("main", "shell://resize", &payload); },
       {0, 2, 3}},
      {"to AnyLabel main",
       [&] { return bus_.EmitTo(EventTarget::AnyLabel("main"), "shell://resize", &payload); },
       {0, 1, 2, 3}},
      {"to all", [&] { return bus_.EmitToAll("shell://resize", &payload); }, {0, 1, 2, 3, 4, 5, 6}},
      {"to Any",
       [&] { return bus_.EmitTo(EventTarget::Any(), "shell://resize", &payload); },
       {0, 1, 2, 3, 4, 5, 6}},
      {"to App",
       [&] { return bus_.EmitTo(EventTarget::App(), "shell://resize", &payload); },
       {2, 6}},
      {"to Webview main",
       [&] { return bus_.EmitTo(EventTarget::Webview("main"), "shell://resize", &payload); },
       {1, 2, 3}},
      {"to window other",
       [&] { return bus_.EmitToWindow("other", "shell://resize", &payload); },
       {2, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    main_->Clear();
    ASSERT_TRUE(c.emit());
    EXPECT_EQ(main_->scripts(),
              (std::vector<std::string>{Delivery("shell://resize", payload.dump(), c.ids)}));
    // The second web view has no listener for the event, so it must not be given a script at all.
    EXPECT_TRUE(second_->scripts().empty());
  }
  main_->Clear();
  bus_.EmitToWindow("main", "shell://resize", &payload);
  // Written out in full, since the other checks use the function that builds the script. The guard
  // in front of the call makes the script do nothing in a page that lacks the listener function.
  EXPECT_EQ(main_->scripts().at(0),
            "(function () { const fn = window['__internal_unstable_listeners_function_id__']; "
            "fn && fn({event: 'shell://resize', payload: {\"height\":600,\"width\":800}}, "
            "[0,2,3]) })()");
}

// The bus looks for records of the event name first and for matching targets second. The main page
// has a record for the event but none that matches, so its script carries an empty id list; the
// second page listens to another event and gets nothing.
TEST_F(EventBusTest, WebViewWithRecordsGetsADeliveryEvenWhenNoneMatches) {
  bus_.Listen(*main_, "shell://focus", EventTarget::Window("other"), 1);
  bus_.Listen(*second_, "shell://blur", EventTarget::Any(), 2);
  main_->Clear();
  second_->Clear();
  bus_.EmitToWindow("main", "shell://focus", nullptr);
  EXPECT_EQ(main_->scripts(), (std::vector<std::string>{Delivery("shell://focus", "null", {})}));
  EXPECT_TRUE(second_->scripts().empty());
}

// A null payload pointer becomes the JSON text null for both kinds of listener. The page's script
// names id 0 and leaves out the native listener's id, which goes to its callback instead.
TEST_F(EventBusTest, MissingPayloadIsNullForPagesAndNativeListeners) {
  bus_.Listen(*main_, "ping", EventTarget::Any(), 5);
  std::vector<std::string> seen;
  const EventId native = bus_.ListenNative("ping", EventTarget::Any(), [&](const EmittedEvent& e) {
    seen.push_back(std::string(e.name) + " " + std::string(e.payload_json) + " " +
                   std::to_string(e.id));
  });
  main_->Clear();
  ASSERT_TRUE(bus_.EmitToAll("ping", nullptr));
  EXPECT_EQ(main_->scripts(), (std::vector<std::string>{Delivery("ping", "null", {0})}));
  EXPECT_EQ(seen, (std::vector<std::string>{"ping null " + std::to_string(native)}));
}

// An emission to the window reaches the first listener, one to the label reaches both in the order
// they were registered, and after the first is removed an emission to all reaches the second. The
// listener for the other name stays silent throughout.
TEST_F(EventBusTest, NativeListenersFollowNameTargetAndUnregistration) {
  std::vector<EventId> called;
  auto record = [&](const EmittedEvent& e) { called.push_back(e.id); };
  const EventId window = bus_.ListenNative("shell://move", EventTarget::Window("main"), record);
  const EventId webview = bus_.ListenNative("shell://move", EventTarget::Webview("main"), record);
  const EventId other_name = bus_.ListenNative("shell://resize", EventTarget::Any(), record);
  bus_.EmitToWindow("main", "shell://move", nullptr);
  EXPECT_EQ(called, (std::vector<EventId>{window}));
  called.clear();
  bus_.EmitTo(EventTarget::AnyLabel("main"), "shell://move", nullptr);
  EXPECT_EQ(called, (std::vector<EventId>{window, webview}));
  called.clear();
  bus_.UnlistenNative(window);
  bus_.EmitToAll("shell://move", nullptr);
  EXPECT_EQ(called, (std::vector<EventId>{webview}));
  (void)other_name;
}

TEST_F(EventBusTest, PayloadThatCannotBeSerialisedDropsTheEvent) {
  bus_.Listen(*main_, "shell://drag-drop", EventTarget::Any(), 1);
  bool native_called = false;
  bus_.ListenNative("shell://drag-drop", EventTarget::Any(),
                    [&](const EmittedEvent&) { native_called = true; });
  main_->Clear();
  // A lone 0xE9 byte is not valid UTF-8, so the JSON library refuses to serialise the string. This
  // has to be found before any delivery, or some listeners would get the event and others not.
  const json payload = {{"paths", {std::string("/tmp/caf\xe9")}}};
  EXPECT_FALSE(bus_.EmitToAll("shell://drag-drop", &payload));
  EXPECT_TRUE(main_->scripts().empty());
  EXPECT_FALSE(native_called);
}

// A record is found by web view label, event and id together; if one of them differs, the call
// changes nothing. Once the last record is removed the page gets no script, unlike a page whose
// records merely do not match.
TEST_F(EventBusTest, UnlistenRemovesOnlyThatRecordAndEvaluatesNothing) {
  const EventId first = bus_.Listen(*main_, "e", EventTarget::Any(), 1);
  const EventId second = bus_.Listen(*main_, "e", EventTarget::Any(), 2);
  main_->Clear();
  bus_.Unlisten("main", "e", first);
  bus_.Unlisten("main", "e", 999);       // unknown id
  bus_.Unlisten("second", "e", second);  // another web view's records
  bus_.Unlisten("main", "f", second);    // another event
  EXPECT_TRUE(main_->scripts().empty());
  bus_.EmitToAll("e", nullptr);
  EXPECT_EQ(main_->scripts(), (std::vector<std::string>{Delivery("e", "null", {second})}));
  main_->Clear();
  bus_.Unlisten("main", "e", second);
  bus_.EmitToAll("e", nullptr);
  EXPECT_TRUE(main_->scripts().empty());
}

TEST_F(EventBusTest, DeliveriesSkipWebViewsThatAreGone) {
  bus_.Listen(*second_, "e", EventTarget::Any(), 1);
  webviews_->Remove("second");
  second_->Clear();
  // The result is true although nobody received the event: it tells that the payload could be
  // serialised, not that a listener was reached.
  EXPECT_TRUE(bus_.EmitToAll("e", nullptr));
  EXPECT_TRUE(second_->scripts().empty());
}

// A close is held by Window and WebviewWindow targets with that label. Any does not count here,
// although such a listener does receive events emitted to the window.
TEST_F(EventBusTest, CloseIsHeldOnlyByAWindowTargetOfThatWindow) {
  struct Case {
    const char* name;
    std::string event;
    EventTarget target;
    bool holds;
  };
  const Case cases[] = {
      {"WebviewWindow main", "shell://close-requested", EventTarget::WebviewWindow("main"), true},
      {"Window main", "shell://close-requested", EventTarget::Window("main"), true},
      {"Any", "shell://close-requested", EventTarget::Any(), false},
      {"AnyLabel main", "shell://close-requested", EventTarget::AnyLabel("main"), false},
      {"Webview main", "shell://close-requested", EventTarget::Webview("main"), false},
      {"Window other", "shell://close-requested", EventTarget::Window("other"), false},
      {"another event", "shell://destroyed", EventTarget::Window("main"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A bus of its own for each case, so that a listener from an earlier row cannot hold the
    // close.
    EventBus bus(webviews_);
    // The listener may live in any web view.
    const EventId id = bus.Listen(*second_, c.event, c.target, 1);
    EXPECT_EQ(bus.HasCloseRequestListener("main"), c.holds);
    // Removal names the web view in which the listener lives, not the window it targets.
    bus.Unlisten("second", c.event, id);
    EXPECT_FALSE(bus.HasCloseRequestListener("main"));
  }
}

// Another document takes the web view's place (a navigation, or recovery
// after its web process ended): its predecessor's listeners hold no close
// and get no event, and a late registration of the old document is not
// recorded over the new document's.
TEST_F(EventBusTest, ListenersGoWithTheirDocument) {
  const EventTarget window = EventTarget::Window("main");
  bus_.Listen(*main_, std::string(kCloseRequestedEvent), window, 1);
  bus_.Listen(*main_, "e", EventTarget::Any(), 2);
  ASSERT_TRUE(bus_.HasCloseRequestListener("main"));

  // Carries the same label as main_ but is another object. Adding it takes the label over, so the
  // label alone cannot tell whose records are still valid.
  auto next = std::make_shared<RecordingWebview>("main", "main");
  webviews_->Add(next);
  main_->Clear();
  EXPECT_FALSE(bus_.HasCloseRequestListener("main"));
  EXPECT_TRUE(bus_.EmitToAll("e", nullptr));
  EXPECT_TRUE(main_->scripts().empty());
  EXPECT_TRUE(next->scripts().empty());

  // The old object registers after it was replaced. Recording this by label would let a document
  // that is gone hold the window's close.
  bus_.Listen(*main_, std::string(kCloseRequestedEvent), window, 3);
  EXPECT_FALSE(bus_.HasCloseRequestListener("main"));

  const EventId kept = bus_.Listen(*next, "e", EventTarget::Any(), 4);
  // This late registration must neither join the new document's records nor push them out; the
  // delivery below lists the kept id alone.
  bus_.Listen(*main_, "e", EventTarget::Any(), 5);
  next->Clear();
  bus_.EmitToAll("e", nullptr);
  EXPECT_EQ(next->scripts(), (std::vector<std::string>{Delivery("e", "null", {kept})}));
}

TEST_F(EventBusTest, ConcurrentRegistrationsGetDistinctIds) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 200;
  // Sized in advance, so each thread appends to its own inner list and the outer one never
  // reallocates under them.
  std::vector<std::vector<EventId>> ids(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        ids[t].push_back(bus_.Listen(*main_, "e", EventTarget::Any(), 1));
        // Emitting between registrations makes deliveries read the records while other threads add
        // to them.
        bus_.EmitToAll("e", nullptr);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  std::set<EventId> all;
  for (const auto& list : ids) all.insert(list.begin(), list.end());
  EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kPerThread));
  // Together with the count this leaves no gap: 800 distinct ids with 799 as the largest are
  // exactly 0 to 799.
  EXPECT_EQ(*all.rbegin(), static_cast<EventId>(kThreads * kPerThread - 1));
  main_->Clear();
  bus_.EmitToAll("e", nullptr);
  const std::vector<std::string> scripts = main_->scripts();
  ASSERT_EQ(scripts.size(), 1u);
  const std::string& script = scripts[0];
  // The id list is the last bracketed part of the script and the payload is null, so searching
  // from the end finds it and not the bracket of the function lookup.
  const std::size_t open = script.rfind('[');
  auto delivered = json::parse(script.substr(open, script.rfind(']') - open + 1));
  EXPECT_EQ(delivered.get<std::set<EventId>>(), all);
}

}  // namespace
}  // namespace pavo
