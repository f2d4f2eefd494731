// Access with grants, end to end through the authorizer and the built-in
// families: which origin, window and web view reaches which command.
#include <gtest/gtest.h>

#include "../bridge/bridge_test_support.h"
#include "bridge/authorizer.h"
#include "commands/builtin_families.h"
#include "fake_window_control.h"
#include "family_call.h"
#include "support/url_pattern/url_pattern.h"

namespace pavo {
namespace {

using commands_test::Answer;
using nlohmann::json;

// The origin that local grants and denials are matched with in these tests. The classifier is
// built with the Linux facts throughout this suite, and the https origins used beside this one
// count as remote.
constexpr const char* kLocal = "shell://localhost";

// Builds a grant from label patterns. The cases below show how the two lists combine: with both
// empty the entry applies whatever the labels are, but an empty list beside a filled one adds
// nothing. A grant for windows {"main"} and no web views therefore refuses window "second" even
// when the web view is "main".
CommandGrant Grant(GrantContext context, std::initializer_list<std::string_view> windows,
                   std::initializer_list<std::string_view> webviews,
                   std::optional<std::uint64_t> scope = std::nullopt) {
  auto grant = CommandGrant::Make(std::move(context), windows, webviews, scope);
  // This is EXPECT and not ASSERT because a fatal assertion needs a function returning void. The
  // error text is read only when the check fails.
  EXPECT_TRUE(grant.ok()) << grant.error();
  return std::move(grant).value();
}

// Permissions for the origin table. Each entry is there for one or more rows: keys are
// "plugin:family|command", or a bare name such as do_something, which belongs to no family. The
// product pattern needs a label in front of pavo.example, so app.pavo.example and
// deep.sub.pavo.example match while pavo.example itself does not.
std::shared_ptr<PermissionSet> TestGrants() {
  const auto product = GrantContext::Remote("https://*.pavo.example/*");
  PermissionSet::Builder builder;
  // The remote entries below hold URL patterns, so the set needs a matcher to compare them with a
  // page's origin.
  builder.SetUrlPatternMatcher(MakeUrlPatternMatcher())
      .Allow("plugin:app|version", Grant(product, {"main"}, {}))
      .Allow("plugin:app|name", Grant(GrantContext::Local(), {}, {"side-[0-9]"}))
      .Allow("plugin:app|bundle_type",
             Grant(GrantContext::Remote("https://app.pavo.example/*"), {"*"}, {}))
      .Deny("plugin:app|bundle_type",
            Grant(GrantContext::Remote("https://app.pavo.example/private/*"), {}, {}))
      .Allow("plugin:path|join", Grant(product, {"*"}, {}))
      .Deny("plugin:path|join", Grant(GrantContext::Local(), {}, {}))
      .Allow("plugin:window|title", Grant(GrantContext::Local(), {"[!m]*"}, {}))
      .Allow("plugin:window|activity_name", Grant(GrantContext::Local(), {"*"}, {}))
      .Allow("plugin:tray|new", Grant(product, {"main"}, {}))
      .Allow("do_something", Grant(GrantContext::Local(), {"*"}, {}));
  return std::make_shared<PermissionSet>(builder.Build());
}

// Sends requests through a real authorizer to the built-in families, with only the window system
// faked. The permission set is the part that varies from test to test, so a different answer to
// the same request comes from the permissions.
class GrantsTest : public ::testing::Test {
 protected:
  GrantsTest() {
    // Two windows with different titles, so that the title command shows which window it was run
    // for: a page in "other" must get "Other", not "Pavo".
    WindowState main, other;
    main.title = "Pavo";
    other.title = "Other";
    control_->windows = {{"main", main}, {"other", other}};
    // The loop variable is a non-const reference so that each family can be moved out of the
    // temporary list into the registry.
    for (auto& family : MakeBuiltinFamilies({.platform = PlatformFacts::Linux(),
                        .events = std::make_shared<EventBus>(std::make_shared<WebviewRegistry>()),
                        .windows = control_})) {
      families_->Register(std::move(family));
    }
  }

  // The answer to `command` sent by a page at `origin` in the given web
  // view and window; nothing when there was none.
  std::optional<Answer> Send(const Authorizer& authorizer, const std::string& command, json payload,
                             const std::string& origin, const std::string& window,
                             const std::string& webview) {
    // Filled in by the responder during Handle. The lambda holds a reference to this local, so the
    // answer has to come before Send returns; a command that answered later would write to a
    // variable that no longer exists. A command that stays silent leaves it empty.
    std::optional<Answer> answer;
    // The request carries the text of the same key that MakeAuthorizer passes in, so a refusal in
    // these tests is about permissions and not the key. The origin is dereferenced straight after
    // parsing, so callers must pass a valid URL.
    authorizer.Handle(
        InvokeRequest{command,
                      1,
                      2,
                      *Url::Parse(origin),
                      std::move(payload),
                      {},
                      std::string(bridge_test::TestKey().text())},
        Responder([&](InvokeResponse response) { answer = commands_test::ToAnswer(response); }),
        std::make_shared<bridge_test::RecordingWebview>(webview, window, origin));
    return answer;
  }

  // Pairs the given permissions with the shared registry. Two authorizers made in one test reach
  // the same family objects.
  Authorizer MakeAuthorizer(std::shared_ptr<PermissionSet> permissions) {
    return Authorizer(bridge_test::TestKey(), std::move(permissions), families_,
                      RequestOriginClassifier(PlatformFacts::Linux()));
  }

  // Held here as well as by the families, so that a test can look at the recorded changes after
  // sending commands. Member initializers run before the constructor body, which fills in the
  // windows.
  std::shared_ptr<commands_test::FakeWindowControl> control_ =
      std::make_shared<commands_test::FakeWindowControl>();
  std::shared_ptr<FamilyRegistry> families_ = std::make_shared<FamilyRegistry>();
};

// Each row sends one command from one origin, window and web view and states the exact answer.
// Rows that differ in a single field from a passing one show which part of the grant decides, such
// as https against http for the same host.
TEST_F(GrantsTest, OriginsWindowsAndWebviewsAgainstTheGrants) {
  struct Case {
    const char* command;
    const char* origin;
    const char* window;
    const char* webview;
    bool ok;
    // The result on success, the error text on failure. A successful answer may be null, as
    // bundle_type gives here, so the ok flag has to be checked too.
    json value;
  };
  // The refusal text carries the full command name and reads the same whether no grant matched or
  // a denial did. Errors from behind the gate use the short name, as in "Command activity_name not
  // found", which lets a row tell the two stages apart.
  auto refused = [](const char* command) {
    return json(std::string("Command ") + command + " not allowed by ACL");
  };
  const Case kCases[] = {
      // A remote grant through its URL pattern.
      {"plugin:app|version", "https://app.pavo.example/start", "main", "main", true, "0.1.0"},
      {"plugin:app|version", "https://deep.sub.pavo.example/", "main", "main", true, "0.1.0"},
      {"plugin:app|version", "https://pavo.example/", "main", "main", false,
       refused("plugin:app|version")},
      {"plugin:app|version", "http://app.pavo.example/", "main", "main", false,
       refused("plugin:app|version")},
      {"plugin:app|version", "https://app.pavo.example.evil.test/", "main", "main", false,
       refused("plugin:app|version")},
      {"plugin:app|version", "https://app.pavo.example/", "second", "main", false,
       refused("plugin:app|version")},
      // A remote grant never reaches the local origin.
      {"plugin:app|version", kLocal, "main", "main", false, refused("plugin:app|version")},
      // A local grant by web view, with a character class.
      {"plugin:app|name", kLocal, "main", "side-3", true, "Pavo"},
      {"plugin:app|name", kLocal, "main", "side-x", false, refused("plugin:app|name")},
      {"plugin:app|name", kLocal, "main", "side-33", false, refused("plugin:app|name")},
      {"plugin:app|name", "https://app.pavo.example/", "main", "side-3", false,
       refused("plugin:app|name")},
      // A matching denial wins over a matching grant.
      {"plugin:app|bundle_type", "https://app.pavo.example/home", "any", "any", true, nullptr},
      {"plugin:app|bundle_type", "https://app.pavo.example/private/x", "any", "any", false,
       refused("plugin:app|bundle_type")},
      // A local denial leaves remote pages alone, and the reverse.
      {"plugin:path|join", "https://a.pavo.example/", "w", "v", true, "a/b"},
      {"plugin:path|join", kLocal, "w", "v", false, refused("plugin:path|join")},
      // A negated class of window labels.
      {"plugin:window|title", kLocal, "other", "other", true, "Other"},
      {"plugin:window|title", kLocal, "main", "main", false, refused("plugin:window|title")},
      // Granted, but nothing by that name to run.
      {"plugin:window|activity_name", kLocal, "main", "main", false,
       "Command activity_name not found"},
      {"plugin:tray|new", "https://app.pavo.example/", "main", "main", false,
       "plugin tray not found"},
      {"plugin:tray|new", kLocal, "main", "main", false, refused("plugin:tray|new")},
      {"do_something", kLocal, "main", "main", false, "Command do_something not found"},
      {"do_something", "https://app.pavo.example/", "main", "main", false, refused("do_something")},
  };
  const Authorizer authorizer = MakeAuthorizer(TestGrants());
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.command) + " from " + c.origin + " in " + c.window + "/" +
                 c.webview);
    // One payload serves all rows. The paths are there for join, which turns them into "a/b"; the
    // other commands give their expected answers with the extra key present.
    auto answer =
        Send(authorizer, c.command, {{"paths", {"a", "b"}}}, c.origin, c.window, c.webview);
    // Stops the test before the empty optional would be dereferenced below.
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->ok, c.ok);
    EXPECT_EQ(answer->value, c.value);
  }
}

// With the compiled permissions the gate refuses family commands from the local page as well as
// from a remote one. The list includes plugin:tray|new, which has no family registered: it is
// answered as not allowed and not as "plugin tray not found", so the permission check comes first.
TEST_F(GrantsTest, TheCompiledSetLetsNoPageRunAnyFamilyCommand) {
  const Authorizer authorizer = MakeAuthorizer(bridge_test::CompiledPermissions());
  for (const char* command : {"plugin:app|version", "plugin:path|join", "plugin:window|title",
                              "plugin:event|listen", "plugin:menu|new", "plugin:tray|new"}) {
    for (const char* origin : {kLocal, "https://app.pavo.example/"}) {
      SCOPED_TRACE(std::string(command) + " from " + origin);
      auto answer = Send(authorizer, command, json::object(), origin, "main", "main");
      ASSERT_TRUE(answer.has_value());
      EXPECT_EQ(answer->value, std::string("Command ") + command + " not allowed by ACL");
    }
  }
  // The refusals must also have had no effect: nothing reached the window control.
  EXPECT_TRUE(control_->changes.empty());
}

// What each family runs, seen from a page: with a grant, a command the
// family does not have answers "not found" (names left out on purpose
// included), and one it has is run; without a grant, the known command is
// refused at the gate.
TEST_F(GrantsTest, EachFamilyRunsItsCommandsAndNoOthers) {
  struct Case {
    const char* family;
    const char* known;
    std::vector<const char*> unknown;
  };
  // One existing command for each family, with names that it must not answer to.
  const Case kCases[] = {
      {"path", "join", {"no_such_command"}},
      {"event", "listen", {"no_such_command", "emit_all"}},
      {"window",
       "title",
       {"no_such_command", "activity_name", "scene_identifier", "set_badge_label"}},
      {"webview", "webview_position", {"no_such_command", "internal_toggle_devtools"}},
      {"app", "version", {"no_such_command", "register_listener", "remove_listener"}},
      {"resources", "close", {"no_such_command"}},
      {"image", "size", {"no_such_command"}},
      {"menu", "new", {"no_such_command"}},
  };
  // Unknown names are granted as well as known ones. Without that the gate would refuse them and
  // the test would never learn whether the family has them.
  PermissionSet::Builder granted;
  granted.SetUrlPatternMatcher(MakeUrlPatternMatcher());
  for (const Case& c : kCases) {
    granted.Allow(std::string("plugin:") + c.family + "|" + c.known,
                  Grant(GrantContext::Local(), {"*"}, {}));
    for (const char* name : c.unknown) {
      granted.Allow(std::string("plugin:") + c.family + "|" + name,
                    Grant(GrantContext::Local(), {"*"}, {}));
    }
  }
  const Authorizer with_grants = MakeAuthorizer(std::make_shared<PermissionSet>(granted.Build()));
  const Authorizer compiled = MakeAuthorizer(bridge_test::CompiledPermissions());
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.family);
    const std::string known = std::string("plugin:") + c.family + "|" + c.known;
    for (const char* name : c.unknown) {
      auto answer = Send(with_grants, std::string("plugin:") + c.family + "|" + name,
                         json::object(), kLocal, "main", "main");
      ASSERT_TRUE(answer.has_value()) << name;
      EXPECT_EQ(answer->value, std::string("Command ") + name + " not found");
    }
    // Run: whatever it answers (its arguments are missing), it is no
    // "not found" and no refusal.
    auto run = Send(with_grants, known, json::object(), kLocal, "main", "main");
    // Some commands may give no answer at once when called without arguments, so silence is
    // accepted here. If there is an answer, it must be neither of the two errors that mean the
    // command was not run.
    if (run) {
      EXPECT_NE(run->value, std::string("Command ") + c.known + " not found");
      EXPECT_NE(run->value, "Command " + known + " not allowed by ACL");
    }
    // The same request under the compiled set must be refused, which shows that it was the grant
    // that let it through above.
    auto refused = Send(compiled, known, json::object(), kLocal, "main", "main");
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->value, "Command " + known + " not allowed by ACL");
  }
}

// Records the scopes a command was handed.
class ScopeRecorder : public CommandFamily {
 public:
  // Takes the place of the path family, so "plugin:path|join" is routed here.
  std::string_view dispatch_name() const override { return "path"; }
  // Copies the scopes and answers before returning, since Send reads the answer as soon as Handle
  // is done. Returning true marks the command as handled.
  bool Accept(Invocation& invocation) override {
    scopes = invocation.scopes;
    invocation.responder.Respond(InvokeResponse::Json(nullptr));
    return true;
  }
  // Overwritten by each command, so it shows the latest one only.
  CommandScopes scopes;
};

TEST_F(GrantsTest, CommandAndGlobalScopesComeWithTheGrants) {
  // A registry of its own, because the fixture's already holds the built-in path family.
  auto families = std::make_shared<FamilyRegistry>();
  auto recorder = std::make_unique<ScopeRecorder>();
  // Taken before the pointer is moved into the registry, which has to stay alive while the scopes
  // are read through it.
  ScopeRecorder* recorded = recorder.get();
  families->Register(std::move(recorder));
  PermissionSet::Builder builder;
  // A local page in window "main" matches three of the four grants: two name scope 7 and one names
  // none. Scope 7 has two entries, which must both arrive in the order they were added.
  builder.SetUrlPatternMatcher(MakeUrlPatternMatcher())
      .Allow("plugin:path|join", Grant(GrantContext::Local(), {"main"}, {}, 7))
      .Allow("plugin:path|join", Grant(GrantContext::Local(), {"*"}, {}, 7))
      .Allow("plugin:path|join",
             Grant(GrantContext::Remote("https://*.pavo.example/*"), {"*"}, {}, 8))
      .Allow("plugin:path|join", Grant(GrantContext::Local(), {"main"}, {}))
      .AddCommandScope(7, {{"allow", "$HOME/**"}})
      .AddCommandScope(7, {{"deny", "$HOME/.ssh"}})
      .AddCommandScope(8, {{"allow", "/remote"}})
      .AddGlobalScope("core:path", {{"deny", "/etc"}})
      .AddGlobalScope("core:window", {{"deny", "never"}});
  const Authorizer authorizer(bridge_test::TestKey(),
                              std::make_shared<PermissionSet>(builder.Build()), families,
                              RequestOriginClassifier(PlatformFacts::Linux()));
  auto answer = Send(authorizer, "plugin:path|join", json::object(), kLocal, "main", "main");
  ASSERT_TRUE(answer.has_value() && answer->ok);
  // Scope 7 once, though two grants name it; scope 8 is a remote grant's.
  EXPECT_EQ(recorded->scopes.command,
            (std::vector<json>{{{"allow", "$HOME/**"}}, {{"deny", "$HOME/.ssh"}}}));
  // Global scopes are picked by family: the entry under "core:path" arrives and the one under
  // "core:window" does not.
  EXPECT_EQ(recorded->scopes.global, (std::vector<json>{{{"deny", "/etc"}}}));
}

}  // namespace
}  // namespace pavo
