// Many pages at once: invocations from every page (granted event commands,
// refused commands, wrong keys, values nested past the limit) while native
// code emits events and the windows report events, with the event commands
// answering from the task runner. Built and run as an ordinary unit test,
// and meant to run clean under ThreadSanitizer (the linux-tsan preset).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "../bridge/bridge_test_support.h"
#include "../bridge/recording_webview.h"
#include "app/window_events.h"
#include "bridge/answer_scripts.h"
#include "bridge/channel_family.h"
#include "bridge/event_bus.h"
#include "bridge/invoke_transport.h"
#include "bridge/page_json.h"
#include "commands/builtin_families.h"
#include "support/task_runner.h"
#include "support/url_pattern/url_pattern.h"

namespace pavo {
namespace {

using nlohmann::json;

constexpr int kPages = 8;
constexpr int kRoundsPerPage = 60;
// Ids from here up belong to this test's own messages. Smaller numbers, such as the listen
// handlers 0 to 59 or the callback 1 in the deeply nested message, are left out of the count by
// AnsweredCallbacks.
constexpr std::uint32_t kFirstCallback = 100000;
constexpr const char* kOrigin = "https://app.pavo.example/";

// Grants the four event commands to pages of kOrigin. Window commands are left out on purpose of
// the count below: set_title must come back as a refusal.
std::shared_ptr<PermissionSet> EventGrants() {
  auto grant = CommandGrant::Make(GrantContext::Remote("https://app.pavo.example/*"), {"*"}, {});
  EXPECT_TRUE(grant.ok());
  PermissionSet::Builder builder;
  builder.SetUrlPatternMatcher(MakeUrlPatternMatcher());
  for (const char* command : {"plugin:event|listen", "plugin:event|unlisten", "plugin:event|emit",
                              "plugin:event|emit_to"}) {
    builder.Allow(command, *grant);
  }
  return std::make_shared<PermissionSet>(builder.Build());
}

// One id serves as both callback and error, so a result and a refusal both show up as a
// runCallback of the same number and the test can count answers without telling them apart.
std::string Message(std::string_view command, std::uint32_t callback, const json& payload,
                    std::string_view key = bridge_test::TestKey().text()) {
  return json{{"cmd", command},
              {"callback", callback},
              {"error", callback},
              {"payload", payload},
              {"__SHELL_INVOKE_KEY__", key}}
      .dump();
}

// The callback ids answered in `scripts`, each as often as it was answered.
std::map<std::uint32_t, int> AnsweredCallbacks(const std::vector<std::string>& scripts) {
  static const std::regex kCallback(R"(runCallback\((\d+),)");
  std::map<std::uint32_t, int> answered;
  for (const std::string& script : scripts) {
    // Walks every match, since one script may hold more than one call; a second answer to an id
    // raises its count to 2 instead of being lost.
    for (std::sregex_iterator it(script.begin(), script.end(), kCallback), end; it != end; ++it) {
      const auto id = static_cast<std::uint32_t>(std::stoul((*it)[1]));
      if (id >= kFirstCallback) ++answered[id];
    }
  }
  return answered;
}

// Native threads emit without pause while this thread posts six messages per page and round. Four
// of the six must be answered, so each page ends with 4 * 60 = 240 answered ids, each exactly
// once.
TEST(LoadStress, ManyPagesEventsAndWindowEventsAtOnce) {
  auto webviews = std::make_shared<WebviewRegistry>();
  std::vector<std::shared_ptr<bridge_test::RecordingWebview>> pages;
  for (int i = 0; i < kPages; ++i) {
    const std::string label = "page-" + std::to_string(i);
    pages.push_back(std::make_shared<bridge_test::RecordingWebview>(label, label, kOrigin));
    webviews->Add(pages.back());
  }
  auto events = std::make_shared<EventBus>(webviews);
  std::vector<std::uint32_t> expected_answers[kPages];
  {
    // Declared first in the block so that it is destroyed last, after the transport and the local
    // family pointers. The checks after the block rely on its end as the point where no answer is
    // outstanding.
    TaskRunner tasks(4);
    auto families = std::make_shared<FamilyRegistry>();
    for (auto& family : MakeBuiltinFamilies(
             {.platform = PlatformFacts::Linux(), .events = events, .tasks = &tasks})) {
      families->Register(std::move(family));
    }
    auto queue = std::make_shared<ChannelDataQueue>();
    families->Register(std::make_unique<ChannelFamily>(queue));
    InvokeTransport transport(bridge_test::TestKey(), EventGrants(), families, queue, webviews,
                              PlatformFacts::Linux());

    std::atomic<bool> done{false};
    std::vector<std::thread> native;
    for (int emitter = 0; emitter < 2; ++emitter) {
      // The emitter number is copied because the loop variable changes and ends while the thread
      // runs. The rest is captured by reference, which holds because the threads are joined inside
      // this block.
      native.emplace_back([&, emitter] {
        const json payload = {{"from", emitter}, {"text", std::string(100, 'n')}};
        while (!done.load()) events->EmitToAll("load", &payload);
      });
    }
    native.emplace_back([&] {
      int round = 0;
      while (!done.load()) {
        // The label goes round the pages, page-0 to page-7 and then page-0 again, so each window
        // reports resizes.
        const WindowEvent event{.kind = WindowEvent::Kind::kResized,
                                .window_label = "page-" + std::to_string(round++ % kPages),
                                .width = 800,
                                .height = 600};
        EmitWindowEvent(*events, *webviews, event);
      }
    });

    // The transport is called where the hosts call it: one thread for all pages.
    std::string deep = std::string(10000, '[') + std::string(10000, ']');
    std::uint32_t callback = kFirstCallback;
    const json any = {{"kind", "Any"}};
    for (int round = 0; round < kRoundsPerPage; ++round) {
      for (int page = 0; page < kPages; ++page) {
        const std::string label = "page-" + std::to_string(page);
        // The message text is built with the current id before the call, and the id goes up only
        // afterwards. It goes up for unanswered messages too, so an answer to a wrong key would
        // appear as an extra id.
        auto send = [&](const std::string& text, bool answered) {
          transport.HandlePostedMessage(text, label, kOrigin);
          if (answered) expected_answers[page].push_back(callback);
          ++callback;
        };
        send(Message("plugin:event|listen", callback,
                     {{"event", "load"}, {"target", any}, {"handler", round}}),
             true);
        send(Message("plugin:event|emit", callback, {{"event", "load"}, {"payload", round}}), true);
        send(Message("plugin:event|emit_to", callback,
                     {{"event", "shell://resized"}, {"target", any}, {"payload", nullptr}}),
             true);
        // Not granted by EventGrants, yet still answered: a refusal runs the error callback, which
        // has the same id.
        send(Message("plugin:window|set_title", callback, {{"title", "t"}}), true);
        send(Message("plugin:event|emit", callback, {{"event", "load"}}, "wrong-key"), false);
        // The brackets nest 10000 deep. No callback is expected to run; the page gets a console
        // error instead, counted at the end.
        send(R"({"cmd":"x","callback":1,"error":2,"__SHELL_INVOKE_KEY__":"k","payload":)" + deep +
                 "}",
             false);
      }
    }
    // Stop and join come before the block ends, because the threads use its locals and destroying
    // a joinable std::thread would terminate the program.
    done.store(true);
    for (auto& thread : native) thread.join();
  }  // the task runner finishes every queued command before it goes

  for (int page = 0; page < kPages; ++page) {
    SCOPED_TRACE(page);
    const auto scripts = pages[page]->scripts();
    const auto answered = AnsweredCallbacks(scripts);
    // Equal sizes rule out ids that should have had no answer; the loop then finds missing ids and
    // repeated answers.
    EXPECT_EQ(answered.size(), expected_answers[page].size());
    for (std::uint32_t id : expected_answers[page]) {
      auto it = answered.find(id);
      ASSERT_NE(it, answered.end()) << "no answer for " << id;
      EXPECT_EQ(it->second, 1) << "answers for " << id;
    }
    // One nested message went to each page per round, so the same console script must appear 60
    // times.
    const auto refused_deep =
        std::count(scripts.begin(), scripts.end(), ConsoleErrorScript(PageJsonTooDeepMessage()));
    EXPECT_EQ(refused_deep, kRoundsPerPage);
  }
}

}  // namespace
}  // namespace pavo
